#pragma once

#include <functional>

// One message on the wire at a time. Every sender holds the gate while its client's Send runs.
// Send pumps window messages while it waits, so a timer tick or a button click can try to send
// inside another message's Send; such a sender cannot wait where it stands (the outer Send can
// only return after it), so it either defers its message (runWhenFree) or, when it cannot defer,
// is kept from starting: the heartbeat runs no job and takes no inbox mail while busy() is true.
class MailGate
{
public:
    // True while a message is being sent.
    static bool busy();

    // Sends now when the gate is free (true); otherwise the send runs from the event loop right
    // after the message on the wire is done (false).
    static bool runWhenFree(std::function<void()> send);

    // Marks a message on the wire for its lifetime.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };
};
