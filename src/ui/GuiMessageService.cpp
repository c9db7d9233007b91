/*
 * Shows a Box as a modal QMessageBox: its icon and button set are mapped to Qt's, and its default
 * answer picks the default button. The button that closes the box is then mapped back to an
 * Answer.
 */
#include "ui/GuiMessageService.h"

#include <QMessageBox>

namespace {
// Maps each Answer to the standard button of the same name; a value outside the enum falls to Ok.
QMessageBox::StandardButton toButton(MessageService::Answer a)
{
    switch (a) {
    case MessageService::AnswerOk:
        return QMessageBox::Ok;
    case MessageService::AnswerCancel:
        return QMessageBox::Cancel;
    case MessageService::AnswerAbort:
        return QMessageBox::Abort;
    case MessageService::AnswerRetry:
        return QMessageBox::Retry;
    case MessageService::AnswerIgnore:
        return QMessageBox::Ignore;
    case MessageService::AnswerYes:
        return QMessageBox::Yes;
    case MessageService::AnswerNo:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

// Any result not listed, Ok among them, comes back as AnswerOk.
MessageService::Answer fromButton(int b)
{
    switch (b) {
    case QMessageBox::Cancel:
        return MessageService::AnswerCancel;
    case QMessageBox::Abort:
        return MessageService::AnswerAbort;
    case QMessageBox::Retry:
        return MessageService::AnswerRetry;
    case QMessageBox::Ignore:
        return MessageService::AnswerIgnore;
    case QMessageBox::Yes:
        return MessageService::AnswerYes;
    case QMessageBox::No:
        return MessageService::AnswerNo;
    default:
        return MessageService::AnswerOk;
    }
}
} // namespace

MessageService::Answer GuiMessageService::show(const Box& box)
{
    QMessageBox mb;
    mb.setWindowTitle(box.title);
    mb.setText(box.text);
    // NoIcon leaves the box without an icon.
    switch (box.icon) {
    case Information:
        mb.setIcon(QMessageBox::Information);
        break;
    case Question:
        mb.setIcon(QMessageBox::Question);
        break;
    case Warning:
        mb.setIcon(QMessageBox::Warning);
        break;
    case Critical:
        mb.setIcon(QMessageBox::Critical);
        break;
    case NoIcon:
        break;
    }
    QMessageBox::StandardButtons buttons;
    // Each button set becomes a flag combination; YesNoCancel, for example, sets Yes, No and
    // Cancel.
    switch (box.buttons) {
    case Ok:
        buttons = QMessageBox::Ok;
        break;
    case OkCancel:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case YesNo:
        buttons = QMessageBox::Yes | QMessageBox::No;
        break;
    case YesNoCancel:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    case RetryCancel:
        buttons = QMessageBox::Retry | QMessageBox::Cancel;
        break;
    case AbortRetryIgnore:
        buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
        break;
    }
    mb.setStandardButtons(buttons);
    mb.setDefaultButton(toButton(box.defaultAnswer));
    // exec blocks until the box closes and returns the standard button that closed it.
    return fromButton(mb.exec());
}
