#pragma once

#include <functional>

// "Run this on the message thread and wait" (or "... and don't wait"), in one place.
//
// Threads: any. The function runs directly on the calling thread when that thread may already do
// message-thread work: it is the message thread, it holds the message manager's lock (waiting for
// the message thread from there would never return), or no message manager exists at all. Anywhere
// else it is posted to the message thread and the caller waits for it.
class MessageThreadCall
{
public:
    // Waits as long as it takes. False when the function could not be posted (the message loop is
    // shutting down); it then never runs.
    static bool Run (std::function<void()> function);

    // Waits at most timeoutMs. False when the function has not run by then; it may still run later
    // on the message thread, so it must own (or guard the lifetime of) everything it touches.
    static bool RunWithin (std::function<void()> function, int timeoutMs);

    // Runs it here when this thread may, otherwise posts it and returns at once. False when it could
    // not be posted; a posted function must own (or guard the lifetime of) everything it touches.
    static bool Post (std::function<void()> function);

    // Whether this thread may do message-thread work itself (see above).
    static bool MayRunHere();

private:
    static bool Call (std::function<void()> function, int timeoutMs);
};
