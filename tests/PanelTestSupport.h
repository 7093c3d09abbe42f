#pragma once

// What the module panel tests share to drive a panel headless as the user and the main panel do: the
// recorder, the message loop, the display and the mouse (pulled into this namespace from their own
// headers), children found by component ID, typing into labels, and the ways a switch can be clicked
// with the check that a radio pair sends once per click. Message thread only.

#include "MessageLoop.h"
#include "ParamRecorder.h"
#include "TestDisplay.h"
#include "TestMouse.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace paneltest
{
using namespace paramtest;
using namespace testdisplay;
using namespace testloop;
using namespace testmouse;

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

inline juce::StringArray ItemTexts (const juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add (box.getItemText (i));
    return texts;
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

// Clicks the switch that way and delivers the notices the click posts.
inline void Click (juce::Button& button, ClickWay way)
{
    auto& component = static_cast<juce::Component&> (button);

    switch (way)
    {
        case ClickWay::mouse:
            ClickAt (component, { 2.0f, 2.0f });
            break;
        case ClickWay::returnKey:
            component.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
            break;
        case ClickWay::triggerClick:
            button.triggerClick();
            break;
    }

    DrainMessages();
}

constexpr ClickWay allClickWays[] = { ClickWay::mouse, ClickWay::returnKey, ClickWay::triggerClick };

// A radio pair (first sends firstValue, second secondValue for parameter index): every click, in
// every way and however fast, sends exactly the clicked switch's value once, the switch already on
// included, and leaves exactly that switch on.
inline void ExpectPairSendsOncePerClick (Recorder& listener, juce::ToggleButton& first, juce::ToggleButton& second,
                                         int index, float firstValue, float secondValue)
{
    for (const auto way : allClickWays)
    {
        SCOPED_TRACE (NameOf (way));
        listener.Take();

        for (auto* clicked : { &first, &second, &second, &first, &first, &second })
        {
            Click (*clicked, way);
            const float value = clicked == &first ? firstValue : secondValue;
            EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (index, value) }) << clicked->getButtonText();
            EXPECT_TRUE (clicked->getToggleState());
            EXPECT_FALSE ((clicked == &first ? second : first).getToggleState());
        }
    }
}

// Values a host may set that lie on or next to the edges between two note values of the synced knobs
// (the edges lie midway between the knobs' steps of 0.04): for a rate (read as it is) and for a time
// (read from the far end, 1 - value), each with the floats on either side.
inline std::vector<float> NoteValueEdges()
{
    std::vector<float> values;

    for (int k = 0; k <= 24; ++k)
    {
        const double edge = 0.02 + 0.04 * k;

        for (const float centre : { (float) edge, 1.0f - (float) edge, (float) (1.0 - edge) })
        {
            values.push_back (centre);
            values.push_back (std::nextafter (centre, 0.0f));
            values.push_back (std::nextafter (centre, 1.0f));
        }
    }

    return values;
}
} // namespace paneltest
