#pragma once

// What the module panel tests share: a listener that records what a panel reports, the message pump
// for asynchronous notices, synthesised mouse events, and the ways a switch can be clicked.

#include "ui/frame/ComponentParamChangedListener.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <ostream>
#include <vector>

namespace juce
{
// JUCE's own single step of the message loop; modal loops are off in this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace paneltest
{
struct Report
{
    enum Kind { changed, gestureBegin, gestureEnd, text };
    Kind kind;
    int index;
    float value;

    bool operator== (const Report& other) const
    {
        return kind == other.kind && index == other.index && value == other.value;
    }
};

inline Report Changed (int index, float value) { return { Report::changed, index, value }; }
inline Report Begin (int index) { return { Report::gestureBegin, index, 0.0f }; }
inline Report End (int index) { return { Report::gestureEnd, index, 0.0f }; }

inline std::ostream& operator<< (std::ostream& out, const Report& r)
{
    const char* kinds[] = { "changed", "begin", "end", "text" };
    return out << kinds[r.kind] << "(" << r.index << ", " << r.value << ")";
}

// Hears one panel and keeps everything it says, in order.
class RecordingListener : public ComponentParamChangedListener
{
public:
    void ComponentParamChanged (juce::Component* source, int index, float value) override
    {
        Record (source, { Report::changed, index, value });
    }
    void ComponentParamGestureBegin (juce::Component* source, int index) override
    {
        Record (source, { Report::gestureBegin, index, 0.0f });
    }
    void ComponentParamGestureEnd (juce::Component* source, int index) override
    {
        Record (source, { Report::gestureEnd, index, 0.0f });
    }
    void ComponentTextParamChanged (juce::Component* source, int id, juce::String) override
    {
        Record (source, { Report::text, id, 0.0f });
    }

    // Everything heard since the last call.
    std::vector<Report> Take()
    {
        auto taken = std::move (reports);
        reports.clear();
        return taken;
    }

    juce::Component* expectedSource = nullptr;

private:
    void Record (juce::Component* source, Report report)
    {
        if (expectedSource != nullptr)
        {
            EXPECT_EQ (source, expectedSource);
        }
        reports.push_back (report);
    }

    std::vector<Report> reports;
};

// Delivers the asynchronous notices (slider and combo-box change messages, click commands) waiting on
// the message queue.
inline void PumpMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

inline juce::MouseEvent MouseEventOn (juce::Component& component, juce::Point<float> position = {},
                                      juce::Point<float> downPosition = {}, int clicks = 1,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &component, &component, now, downPosition, now, clicks, false);
}

// A drag on a rotary knob: down, a move of dx pixels to the right, up.
inline void DragKnob (juce::Slider& knob, float dx)
{
    const juce::Point<float> start { 10.0f, 10.0f };
    auto& component = static_cast<juce::Component&> (knob);
    component.mouseDown (MouseEventOn (knob, start, start));
    component.mouseDrag (MouseEventOn (knob, start + juce::Point<float> { dx, 0.0f }, start));
    component.mouseUp (MouseEventOn (knob, start + juce::Point<float> { dx, 0.0f }, start));
}

inline void DoubleClick (juce::Slider& knob)
{
    static_cast<juce::Component&> (knob).mouseDoubleClick (MouseEventOn (knob, {}, {}, 2));
}

// The ways a switch can be clicked; none of them leaves the button in the mouse-over state when the
// click reaches the panel. (JUCE's accessibility "press" action is triggerClick itself; its handler
// exists only for a component on the desktop.)
enum class ClickWay { mouse, returnKey, triggerClick };

inline const char* NameOf (ClickWay way)
{
    switch (way)
    {
        case ClickWay::mouse:              return "mouse";
        case ClickWay::returnKey:          return "return key";
        case ClickWay::triggerClick:       return "triggerClick";
    }
    return "?";
}

inline void Click (juce::Button& button, ClickWay way)
{
    auto& component = static_cast<juce::Component&> (button);

    switch (way)
    {
        case ClickWay::mouse:
        {
            const auto event = MouseEventOn (button, { 2.0f, 2.0f }, { 2.0f, 2.0f });
            component.mouseDown (event);
            component.mouseUp (event);
            break;
        }
        case ClickWay::returnKey:
            component.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            break;
        case ClickWay::triggerClick:
            button.triggerClick();
            break;
    }

    PumpMessages();
}

constexpr ClickWay allClickWays[] = { ClickWay::mouse, ClickWay::returnKey, ClickWay::triggerClick };

// A radio pair (first sends firstValue, second secondValue for parameter index): every click, in
// every way and however fast, sends exactly the clicked switch's value once, the switch already on
// included, and leaves exactly that switch on.
inline void ExpectPairSendsOncePerClick (RecordingListener& listener, juce::ToggleButton& first,
                                         juce::ToggleButton& second, int index, float firstValue, float secondValue)
{
    for (const auto way : allClickWays)
    {
        SCOPED_TRACE (NameOf (way));
        listener.Take();

        for (auto* clicked : { &first, &second, &second, &first, &first, &second })
        {
            Click (*clicked, way);
            const float value = clicked == &first ? firstValue : secondValue;
            EXPECT_EQ (listener.Take(), std::vector<Report> { Changed (index, value) }) << clicked->getButtonText();
            EXPECT_TRUE (clicked->getToggleState());
            EXPECT_FALSE ((clicked == &first ? second : first).getToggleState());
        }
    }
}
} // namespace paneltest
