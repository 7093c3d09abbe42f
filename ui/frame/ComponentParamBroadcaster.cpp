#include "ui/frame/ComponentParamBroadcaster.h"

ComponentParamBroadcaster::ComponentParamBroadcaster() = default;
ComponentParamBroadcaster::~ComponentParamBroadcaster() = default;

void ComponentParamBroadcaster::AddListener (ComponentParamChangedListener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void ComponentParamBroadcaster::RemoveListener (ComponentParamChangedListener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

int ComponentParamBroadcaster::GetNumListeners() const
{
    return listeners.size();
}

template <typename Deliver>
void ComponentParamBroadcaster::NotifyLastToFirst (Deliver&& deliver)
{
    // A listener may delete the sender (and with it this list) while it handles the message, as the
    // editor does when an overlay reports "Close"; the weak reference tells us to stop touching it.
    const juce::WeakReference<ComponentParamBroadcaster> self (this);

    int i = listeners.size();

    while (i > 0)
    {
        // Listeners may have gone while the previous one was called: never step past the end.
        const int count = listeners.size();

        if (i > count)
        {
            if (count <= 0)
                return;

            i = count;
        }

        deliver (*listeners.getUnchecked (i - 1));

        if (self == nullptr || i < 2)
            return;

        --i;
    }
}

void ComponentParamBroadcaster::SendParamChanged (juce::Component* source, int index, float value)
{
    NotifyLastToFirst ([&] (ComponentParamChangedListener& l) { l.ComponentParamChanged (source, index, value); });
}

void ComponentParamBroadcaster::SendGestureBegin (juce::Component* source, int index)
{
    NotifyLastToFirst ([&] (ComponentParamChangedListener& l) { l.ComponentParamGestureBegin (source, index); });
}

void ComponentParamBroadcaster::SendGestureEnd (juce::Component* source, int index)
{
    NotifyLastToFirst ([&] (ComponentParamChangedListener& l) { l.ComponentParamGestureEnd (source, index); });
}

void ComponentParamBroadcaster::SendTextParamChanged (juce::Component* source, int id, const juce::String& text)
{
    // Held here because `text` may be a member of the sender that a listener changes or deletes; each
    // listener then receives its own copy (juce::String copies on write), so edits never leak across.
    const juce::String original (text);
    NotifyLastToFirst ([&] (ComponentParamChangedListener& l) { l.ComponentTextParamChanged (source, id, original); });
}
