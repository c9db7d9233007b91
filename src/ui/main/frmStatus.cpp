/*
 * Tool window that shows one wrapped status text under a title that can be changed. It is reached
 * through a single instance created on first use. Message replaces the text. showStatus and
 * closeStatus only show and hide the window, so it persists and keeps its text between uses.
 */
#include "ui/main/frmStatus.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kDesignCaption = QStringLiteral("QuilvexMANAGER - Run time ");
constexpr int kMinimumWidth = 320;
} // namespace

frmStatus::frmStatus(QWidget* parent) : QxWidget(parent, QString(), Qt::Tool), m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(kDesignCaption);
    m_status->setObjectName(QStringLiteral("lStatus"));
    m_status->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    setMinimumWidth(kMinimumWidth);
}

void frmStatus::Message(const QString& text)
{
    m_status->setText(text);
}

void frmStatus::LoadCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void frmStatus::showStatus()
{
    show();
}

void frmStatus::closeStatus()
{
    hide();
}

frmStatus& frmStatus::instance()
{
    // Created on the first call with no parent and never deleted here, so every later call returns
    // the same window.
    static frmStatus* window = new frmStatus;
    return *window;
}
