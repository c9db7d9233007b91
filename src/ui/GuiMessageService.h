#pragma once

#include "platform/MessageService.h"

// Message boxes as real Qt dialogs, for a program with a display.
class GuiMessageService : public MessageService
{
public:
    Answer show(const Box& box) override;
};
