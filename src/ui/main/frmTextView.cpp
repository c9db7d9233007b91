#include "ui/main/frmTextView.h"

#include "platform/MessageService.h"
#include "ui/WindowSupport.h"
#include "ui/main/RtfText.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTextEdit>

namespace {
constexpr int kTwipsPerPixel = 15;
const QString kGeometrySection = QStringLiteral("TextView");

// The open viewer; cleared as soon as it closes (its deletion comes later), so a viewer closed
// for another file is never shown again.
QPointer<frmTextView>& openViewer()
{
    static QPointer<frmTextView> viewer;
    return viewer;
}
} // namespace

frmTextView* frmTextView::current()
{
    return openViewer().data();
}

frmTextView& frmTextView::open(const QString& file, Qt::WindowState state, bool setState)
{
    QPointer<frmTextView>& viewer = openViewer();
    if (viewer && viewer->EditFile != file)
        viewer->close(); // asks about its own file; only a failed save keeps it open
    if (!viewer) {
        viewer = new frmTextView(file);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (setState)
        viewer->setWindowState(state);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return *viewer;
}

frmTextView::frmTextView(const QString& editFile, QWidget* parent)
    : QWidget(parent, Qt::Window), EditFile(editFile), m_TextFrm(new QTextEdit(this))
{
    setObjectName(QStringLiteral("frmTextView"));
    setWindowTitle(QStringLiteral("Text View"));
    m_TextFrm->setObjectName(QStringLiteral("TextFrm"));
    m_TextFrm->setAcceptRichText(false);
    // No layout: a layout would make the box's size the window's minimum, and the window could
    // not be made smaller again; resizeEvent places the box.
    resize(640, 420);
    WindowSupport::restoreGeometry(*this, kGeometrySection);
    Form_Load();
    connect(m_TextFrm, &QTextEdit::textChanged, this, [this] { bChanged = true; });
}

void frmTextView::Form_Load()
{
    QString caption = EditFile + QStringLiteral(" (Text)");
    const QFileInfo info(EditFile);
    if (EditFile.isEmpty() || !info.exists()) {
        caption += QStringLiteral("  (New)");
    } else {
        QFile file(EditFile);
        if (!file.open(QIODevice::ReadOnly)) {
            // Shown empty and never saved over: the file is not ours to overwrite blind.
            m_readFailed = true;
            m_TextFrm->setReadOnly(true);
            Messages::show(QLatin1String(kTitle), QStringLiteral("Cannot read ") + EditFile +
                                                      QStringLiteral(": ") + file.errorString());
        } else {
            const QByteArray bytes = file.readAll();
            m_rich = RtfText::isRtf(bytes);
            m_TextFrm->setPlainText(m_rich ? RtfText::toPlainText(bytes) : QString::fromUtf8(bytes));
        }
    }
    setWindowTitle(caption);
    bChanged = false;
}

bool frmTextView::saveFile()
{
    QSaveFile file(EditFile);
    const QString text = m_TextFrm->toPlainText();
    const QByteArray bytes = m_rich ? RtfText::fromPlainText(text) : text.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Messages::show(QLatin1String(kTitle),
                       QStringLiteral("Cannot save ") + EditFile + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

void frmTextView::closeEvent(QCloseEvent* event)
{
    if (bChanged && !m_readFailed &&
        Messages::show(QLatin1String(kTitle), QStringLiteral("Save changes"), MessageService::NoIcon,
                       MessageService::OkCancel) == MessageService::AnswerOk &&
        !saveFile()) {
        // The text stays on screen rather than being lost with a write that failed.
        event->ignore();
        return;
    }
    WindowSupport::saveGeometry(*this, kGeometrySection);
    if (openViewer() == this)
        openViewer().clear();
    event->accept();
}

void frmTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Below this size the box keeps its last size rather than shrinking with the window, which
    // still shrinks (the box is cut at its edge).
    const QSize outer = frameGeometry().size();
    const bool bigEnough = outer.width() * kTwipsPerPixel >= kMinResizeWidthTwips &&
                           outer.height() * kTwipsPerPixel >= kMinResizeHeightTwips;
    if (bigEnough || m_TextFrm->size().isEmpty())
        m_TextFrm->setGeometry(rect());
}
