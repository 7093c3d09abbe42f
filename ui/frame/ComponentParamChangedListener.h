#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What a component of the interface reports upward: a value change of one of its parameters,
    the start and end of a slider drag on one, or a text command.

    The source is always the sending component itself, so that a listener hearing several senders
    can tell them apart by comparing it with the children it owns. Values from module panels are
    normalised 0..1; senders of choices carry whole numbers in the float and the receiver decides
    how to read them. Text ids: 0 commands, 6 SysEx template text, 7 VCA output name, 1000 show/hide
    switches.

    Threads: message thread only. A sender calls its listeners synchronously from its own event
    handler (a click, a slider callback, a menu result); nothing on the way takes a lock.
*/
class ComponentParamChangedListener
{
public:
    virtual ~ComponentParamChangedListener();

    virtual void ComponentParamChanged (juce::Component* source, int index, float value) = 0;
    virtual void ComponentParamGestureBegin (juce::Component* source, int index) = 0;
    virtual void ComponentParamGestureEnd (juce::Component* source, int index) = 0;
    // The text is taken by value: every listener gets a copy it may change freely.
    virtual void ComponentTextParamChanged (juce::Component* source, int id, juce::String text) = 0;
};
