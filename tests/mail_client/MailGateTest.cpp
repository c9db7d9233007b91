/*
 * Tests that MailGate holds back a send that starts while another is on the wire. While a Hold is
 * alive, busy() is true and runWhenFree only queues its callback and returns false. The queued
 * callbacks run later from the event loop, in the order they were queued, after the Hold ends.
 * Once the gate is free, runWhenFree runs its callback at once and returns true.
 */
#include "TestSupport.h"

#include "mail/MailGate.h"

#include <QCoreApplication>

TEST(MailGate, ASendInsideAnotherWaitsUntilItIsDone)
{
    QStringList order;
    {
        MailGate::Hold onTheWire;
        EXPECT_TRUE(MailGate::busy());
        EXPECT_FALSE(MailGate::runWhenFree([&order] { order << "second"; }));
        EXPECT_FALSE(MailGate::runWhenFree([&order] { order << "third"; }));
        order << "first done";
    }
    EXPECT_FALSE(MailGate::busy());
    // Ending the Hold does not run the queued callbacks by itself; they wait for the event loop.
    EXPECT_EQ(order, QStringList{"first done"});
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(order, (QStringList{"first done", "second", "third"}));
    EXPECT_TRUE(MailGate::runWhenFree([&order] { order << "now"; }));
    // When the gate is free, the callback runs before runWhenFree returns.
    EXPECT_EQ(order.last(), QStringLiteral("now"));
}
