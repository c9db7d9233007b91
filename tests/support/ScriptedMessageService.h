#pragma once

#include "platform/MessageService.h"

#include <QList>

#include <functional>

// Answers boxes from a function and keeps every box shown.
class ScriptedMessageService : public MessageService
{
public:
    std::function<Answer(const Box&)> answer; // unset: the box's default answer
    QList<Box> shown;
    Answer show(const Box& box) override
    {
        shown.append(box);
        return answer ? answer(box) : box.defaultAnswer;
    }
};
