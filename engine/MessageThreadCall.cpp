/*
 * Run and RunWithin both go through Call, which runs the function on the spot when MayRunHere
 * allows. Otherwise Call posts the function and blocks on an event until the message thread has
 * run it, forever for -1 or up to the given milliseconds. Post makes the same test but never
 * waits.
 */
#include "engine/MessageThreadCall.h"

#include <juce_events/juce_events.h>
#include <memory>
#include <utility>

bool MessageThreadCall::Run (std::function<void()> function)
{
    return Call (std::move (function), -1);
}

bool MessageThreadCall::RunWithin (std::function<void()> function, int timeoutMs)
{
    // A negative timeout becomes 0, which only checks whether the function has already run,
    // instead of -1, which would wait forever.
    return Call (std::move (function), juce::jmax (0, timeoutMs));
}

bool MessageThreadCall::Post (std::function<void()> function)
{
    if (MayRunHere())
    {
        function();
        return true;
    }

    return juce::MessageManager::callAsync (std::move (function));
}

bool MessageThreadCall::MayRunHere()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager();
}

bool MessageThreadCall::Call (std::function<void()> function, int timeoutMs)
{
    if (MayRunHere())
    {
        function();
        return true;
    }

    // Shared with the posted message, which may outlive a caller that stopped waiting.
    struct PendingCall
    {
        std::function<void()> function;
        juce::WaitableEvent finished { true };
    };

    // The posted lambda holds its own reference, so a caller that returns on timeout leaves the
    // function and the event alive until the function has run.
    auto call = std::make_shared<PendingCall>();
    call->function = std::move (function);

    if (! juce::MessageManager::callAsync ([call]
                                           {
                                               call->function();
                                               call->finished.signal();
                                           }))
        return false;

    return call->finished.wait (timeoutMs);
}
