/*
 * Holds one process-wide MessageService pointer, which starts at a static unattended service.
 * setInstance swaps the pointer. The Messages helpers build a Box and pass it to whichever service
 * is current.
 */
#include "platform/MessageService.h"

#include <cstdio>

namespace {
UnattendedMessageService g_unattended;
MessageService* g_service = &g_unattended;
} // namespace

MessageService& MessageService::instance()
{
    return *g_service;
}

void MessageService::setInstance(MessageService* service)
{
    // nullptr falls back to the unattended service, so instance() always has an object to return.
    g_service = service ? service : &g_unattended;
}

MessageService::Answer UnattendedMessageService::show(const Box& box)
{
    std::fprintf(stderr, "[%s] %s\n", qPrintable(box.title), qPrintable(box.text));
    // Nothing waits for input: for askYesNo with defaultYes false the answer is AnswerNo, so it
    // returns false.
    return box.defaultAnswer;
}

namespace Messages {

MessageService::Answer show(const QString& title, const QString& text, MessageService::Icon icon,
                            MessageService::Buttons buttons, MessageService::Answer defaultAnswer)
{
    return MessageService::instance().show({title, text, icon, buttons, defaultAnswer});
}

void inform(const QString& title, const QString& text)
{
    show(title, text, MessageService::Information);
}

bool askYesNo(const QString& title, const QString& text, bool defaultYes)
{
    return show(title, text, MessageService::Question, MessageService::YesNo,
                defaultYes ? MessageService::AnswerYes : MessageService::AnswerNo) ==
           MessageService::AnswerYes;
}

} // namespace Messages
