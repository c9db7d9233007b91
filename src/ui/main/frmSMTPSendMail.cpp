/*
 * One progress window for scheduler mail: install() creates it on first call and hands it to
 * MailDispatch, which drives its show, status and close calls; a wrapping label fills it.
 */
#include "ui/main/frmSMTPSendMail.h"

#include <QCoreApplication>
#include <QLabel>

namespace {
frmSMTPSendMail* g_window = nullptr;
constexpr int kWidth = 420;
constexpr int kHeight = 220;
} // namespace

frmSMTPSendMail& frmSMTPSendMail::install()
{
    if (!g_window) {
        g_window = new frmSMTPSendMail;
        MailDispatch::setView(g_window);
    }
    return *g_window;
}

frmSMTPSendMail::frmSMTPSendMail() : m_lStatus(new QLabel(this))
{
    setObjectName(QStringLiteral("frmSMTPSendMail"));
    setWindowTitle(QStringLiteral("SMTP Mail Progress"));
    m_lStatus->setObjectName(QStringLiteral("lStatus"));
    m_lStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lStatus->setWordWrap(true);
    resize(kWidth, kHeight);
}

void frmSMTPSendMail::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout: the label is fitted to the contents area on each resize.
    m_lStatus->setGeometry(contentsRect());
}

void frmSMTPSendMail::showProgress()
{
    show();
    // Paints the window before the caller continues sending; user input stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void frmSMTPSendMail::setStatusText(const QString& text)
{
    m_lStatus->setText(text);
}

void frmSMTPSendMail::closeProgress()
{
    m_lStatus->clear();
    hide();
}
