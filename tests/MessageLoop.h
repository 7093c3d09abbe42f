#pragma once

// The message loop turned by hand: modal loops are off in this build, so a test (or a benchmark) that
// needs JUCE's asynchronous messages, timers or a plug-in's message-thread work delivers them itself
// with these. Message thread only.

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// JUCE's own single step of the Linux message loop (what its dispatch loops call), not declared in a
// public header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testloop
{
// Called before every turn of the loop (a hosted plug-in's X error handler to undo, for one).
using EachTurn = std::function<void()>;

// Delivers the messages already waiting (slider and combo-box notices, click commands), bounded
// against a loop that keeps posting.
inline void DrainMessages (const EachTurn& eachTurn = {})
{
    for (int i = 0; i < 10000; ++i)
    {
        if (eachTurn)
            eachTurn();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            return;
    }
}

// Runs the message loop for the given time, resting a millisecond whenever nothing is waiting.
inline void PumpMessages (int milliseconds, const EachTurn& eachTurn = {})
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (eachTurn)
            eachTurn();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
}

// Runs the message loop until done() holds or the limit passes (a bound against a hang, not a
// timing); says whether done() came to hold.
template <typename Predicate>
bool PumpUntil (Predicate done, int limitMs = 30000, const EachTurn& eachTurn = {})
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        if (eachTurn)
            eachTurn();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}
} // namespace testloop
