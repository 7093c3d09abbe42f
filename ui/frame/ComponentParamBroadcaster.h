#pragma once

#include "ui/frame/ComponentParamChangedListener.h"

/** The listener list that every sending component of the interface keeps.

    Listeners are not owned. They hear each message from the last registered to the first; the
    count is re-read before every delivery, so a listener that removes itself (or is deleted together
    with the sender) while a message is delivered is never called afterwards, and a listener added
    during a delivery does not hear that message. Message thread only: no lock is taken.

    A sending component holds one as a member, forwards its own AddListener to it and passes
    itself as the source: `broadcaster.SendParamChanged (this, index, value)`.
*/
class ComponentParamBroadcaster
{
public:
    ComponentParamBroadcaster();
    ~ComponentParamBroadcaster();

    /** Appends the listener; a null pointer or one that is already registered is ignored. */
    void AddListener (ComponentParamChangedListener* listener);
    /** Forgets the listener; safe to call from inside a delivery. */
    void RemoveListener (ComponentParamChangedListener* listener);
    int GetNumListeners() const;

    void SendParamChanged (juce::Component* source, int index, float value);
    void SendGestureBegin (juce::Component* source, int index);
    void SendGestureEnd (juce::Component* source, int index);
    void SendTextParamChanged (juce::Component* source, int id, const juce::String& text);

private:
    template <typename Deliver>
    void NotifyLastToFirst (Deliver&& deliver);

    juce::Array<ComponentParamChangedListener*> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ComponentParamBroadcaster)
    JUCE_DECLARE_NON_COPYABLE (ComponentParamBroadcaster)
};
