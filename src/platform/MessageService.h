#pragma once

#include <QString>

// Every message box of the program goes through here, so tests can answer them and a program
// without a display never waits for a click.
class MessageService
{
public:
    enum Icon { NoIcon, Information, Question, Warning, Critical };
    enum Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
    enum Answer {
        AnswerOk = 1,
        AnswerCancel = 2,
        AnswerAbort = 3,
        AnswerRetry = 4,
        AnswerIgnore = 5,
        AnswerYes = 6,
        AnswerNo = 7
    };

    struct Box
    {
        QString title;
        QString text;
        Icon icon = NoIcon;
        Buttons buttons = Ok;
        Answer defaultAnswer = AnswerOk; // what Enter (or an unattended program) answers
    };

    virtual ~MessageService() = default;
    virtual Answer show(const Box& box) = 0;

    static MessageService& instance();
    // Replaces the process-wide service (nullptr restores the unattended one). Not owned.
    static void setInstance(MessageService* service);
};

// Convenience wrappers over MessageService::instance().
namespace Messages {
MessageService::Answer show(const QString& title, const QString& text,
                            MessageService::Icon icon = MessageService::NoIcon,
                            MessageService::Buttons buttons = MessageService::Ok,
                            MessageService::Answer defaultAnswer = MessageService::AnswerOk);
void inform(const QString& title, const QString& text);
bool askYesNo(const QString& title, const QString& text, bool defaultYes = true);
} // namespace Messages

// No one to click: the box's title and text go to standard error and its default answer is taken.
class UnattendedMessageService : public MessageService
{
public:
    Answer show(const Box& box) override;
};
