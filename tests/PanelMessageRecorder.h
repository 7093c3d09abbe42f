#pragma once

// What the module panels' tests need to drive a panel headless as the user and the main panel do:
// a listener that records every message, the message loop for JUCE's asynchronous combo box
// notifications, children found by component ID, and synthesised mouse events.

#include "ui/frame/ComponentParamChangedListener.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace paneltest
{
struct Message
{
    enum Kind { changed, gestureBegin, gestureEnd, textCommand };

    Kind kind;
    juce::Component* source;
    int index;
    float value;
    juce::String text;

    bool operator== (const Message& other) const
    {
        return kind == other.kind && source == other.source && index == other.index && value == other.value
            && text == other.text;
    }
};

inline std::ostream& operator<< (std::ostream& out, const Message& m)
{
    static const char* const kinds[] = { "changed", "begin", "end", "text" };
    return out << kinds[m.kind] << "(" << m.index << ", " << m.value << ", \"" << m.text << "\")";
}

inline Message Changed (juce::Component* source, int index, float value) { return { Message::changed, source, index, value, {} }; }
inline Message Begin (juce::Component* source, int index) { return { Message::gestureBegin, source, index, 0.0f, {} }; }
inline Message End (juce::Component* source, int index) { return { Message::gestureEnd, source, index, 0.0f, {} }; }
inline Message Text (juce::Component* source, int id, const juce::String& text) { return { Message::textCommand, source, id, 0.0f, text }; }

class Recorder : public ComponentParamChangedListener
{
public:
    void ComponentParamChanged (juce::Component* source, int index, float value) override
    {
        messages.push_back (Changed (source, index, value));
    }

    void ComponentParamGestureBegin (juce::Component* source, int index) override
    {
        messages.push_back (Begin (source, index));
    }

    void ComponentParamGestureEnd (juce::Component* source, int index) override
    {
        messages.push_back (End (source, index));
    }

    void ComponentTextParamChanged (juce::Component* source, int id, juce::String text) override
    {
        messages.push_back (Text (source, id, text));
    }

    // The messages so far, forgetting them.
    std::vector<Message> Take()
    {
        auto taken = std::move (messages);
        messages.clear();
        return taken;
    }

    std::vector<Message> messages;
};

// Runs the message loop until nothing is pending: delivers JUCE's asynchronous notifications.
inline void Pump()
{
    for (int i = 0; i < 10000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

template <typename ComponentType>
ComponentType& Child (juce::Component& parent, const juce::String& id)
{
    auto* child = dynamic_cast<ComponentType*> (parent.findChildWithID (id));

    if (child == nullptr)
        throw std::runtime_error (("no child " + id).toStdString());

    return *child;
}

template <typename ComponentType>
ComponentType& OnlyChildOfType (juce::Component& parent)
{
    ComponentType* found = nullptr;

    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<ComponentType*> (child))
        {
            if (found != nullptr)
                throw std::runtime_error ("more than one child of the type");
            found = typed;
        }

    if (found == nullptr)
        throw std::runtime_error ("no child of the type");

    return *found;
}

// The label child showing exactly this text (captions and titles have no ID).
inline juce::Label* LabelWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
            return label;

    return nullptr;
}

// A left-button mouse event at position (in the component's coordinates), pressed at downPosition.
inline juce::MouseEvent MouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::Point<float> downPosition, bool dragged, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &component, &component, now, downPosition, now, clicks, dragged);
}

// Hover events as the component under the pointer sends them to its mouse listeners.
inline void Hover (juce::Component& component, bool enter)
{
    const auto e = MouseAt (component, { 1.0f, 1.0f }, { 1.0f, 1.0f }, false, 0)
                       .withNewPosition (juce::Point<float> (1.0f, 1.0f));

    if (enter)
    {
        component.mouseEnter (e);
        for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
            parent->mouseEnter (e);
    }
    else
    {
        component.mouseExit (e);
        for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
            parent->mouseExit (e);
    }
}

// A mouse drag across a knob: press, move up by pixels in steps, release.
inline void DragKnob (juce::Slider& knob, float pixelsUp)
{
    const juce::Point<float> start (knob.getWidth() * 0.5f, knob.getHeight() * 0.5f);
    knob.mouseDown (MouseAt (knob, start, start, false));

    for (int step = 1; step <= 4; ++step)
        knob.mouseDrag (MouseAt (knob, start.translated (0.0f, -pixelsUp * (float) step / 4.0f), start, true));

    knob.mouseUp (MouseAt (knob, start.translated (0.0f, -pixelsUp), start, true));
}

inline void DoubleClick (juce::Component& component)
{
    const juce::Point<float> centre (component.getWidth() * 0.5f, component.getHeight() * 0.5f);
    component.mouseDoubleClick (MouseAt (component, centre, centre, false, 2));
}

// What the user does when typing into an editable label or combo box text and pressing return.
inline void Type (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::sendNotificationSync);
}

// The text label inside an editable combo box, where the user types.
inline juce::Label& ComboText (juce::ComboBox& box)
{
    return OnlyChildOfType<juce::Label> (box);
}

// Xvfb runs no window manager, so Xlib's default error handler would end the program over missing
// window-manager properties; as a host would, the tests ignore such errors.
inline int IgnoreXError (void*, void*)
{
    return 0;
}

inline bool HasDisplay()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<void* (*) (int (*) (void*, void*))> (dlsym (x11, "XSetErrorHandler")))
            setHandler (IgnoreXError);

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Mouse events through a window's peer and JUCE's own dispatch (needs an X display).
class WindowMouse
{
public:
    explicit WindowMouse (juce::Component& c) : component (c)
    {
        component.addToDesktop (0);
        component.setVisible (true);
    }

    ~WindowMouse() { component.removeFromDesktop(); }

    void Send (juce::Point<float> at, bool buttonDown, int gapMs = 20)
    {
        time += gapMs;
        if (auto* peer = component.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                    buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
    }

    void MoveTo (juce::Component& target) { Send (CentreOf (target), false); }

    void Click (juce::Component& target)
    {
        const auto at = CentreOf (target);
        Send (at, false);
        Send (at, true);
        Send (at, false);
    }

    void DragUp (juce::Component& target, float pixels)
    {
        const auto at = CentreOf (target);
        Send (at, false, 400); // far from any earlier click, so not a double click
        Send (at, true);
        for (int step = 1; step <= 4; ++step)
            Send (at.translated (0.0f, -pixels * (float) step / 4.0f), true);
        Send (at.translated (0.0f, -pixels), false);
    }

private:
    juce::Point<float> CentreOf (juce::Component& target) const
    {
        return component.getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
    }

    juce::Component& component;
    juce::int64 time = juce::Time::currentTimeMillis();
};

inline juce::StringArray ItemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
}
} // namespace paneltest
