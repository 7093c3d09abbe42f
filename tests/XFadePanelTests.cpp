/*
 * Tests for the cross-fade panel: each test drives the knobs ctrl, mix and out (indices 0, 1 and
 * 2) by value, double-click, drag or hover, and checks the gesture and change messages a recorder
 * listener collects and which value labels show. Knob values run from -1 to 1 and go out
 * normalised as (value + 1) / 2. Refreshes from the processor must move a knob without sending
 * anything.
 */
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "ui/panels/UIXFade.h"

using namespace paneltest;

namespace
{
class XFadePanelTest : public ::testing::Test
{
protected:
    // The recorder is attached before any knob moves, so every message a test provokes lands in
    // it.
    void SetUp() override
    {
        panel.AddListener (&recorder);
        // The panel lays its children out for this size; the label bounds checked below hold only
        // for it.
        panel.setSize (168, 139);
    }

    juce::Slider& Knob (const char* id) { return Child<juce::Slider> (panel, id); }

    // Value labels are told apart from name labels by text made only of digits, points and minus
    // signs.
    std::vector<juce::Label*> VisibleValueLabels()
    {
        std::vector<juce::Label*> shown;
        for (auto* child : panel.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child);
                label != nullptr && label->isVisible() && label->getText().containsOnly ("0123456789.-"))
                shown.push_back (label);
        return shown;
    }

    UIXFade panel;
    Recorder recorder;
};

TEST_F (XFadePanelTest, KnobsSendTheirNormalisedValueByIndex)
{
    const std::pair<const char*, int> knobs[] = { { "ctrl", 0 }, { "mix", 1 }, { "out", 2 } };
    // Each pair is a knob value and what it sends, e.g. 0.5 gives (0.5 + 1) / 2 = 0.75 and -1
    // gives 0.
    const std::pair<double, float> values[] = { { -1.0, 0.0f }, { 0.0, 0.5f }, { 1.0, 1.0f }, { 0.5, 0.75f } };

    for (const auto& [id, index] : knobs)
    {
        for (const auto& [knobValue, sent] : values)
        {
            Knob (id).setValue (knobValue, juce::sendNotificationSync);
            EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, index, sent) })) << id << " " << knobValue;
        }

        // A double-click returns the knob to 0, framed as one gesture: Begin, a single change of
        // 0.5, End.
        DoubleClick (Knob (id));
        EXPECT_EQ (Knob (id).getValue(), 0.0) << id;
        EXPECT_EQ (recorder.Take(), (std::vector<Message> { Begin (&panel, index), Changed (&panel, index, 0.5f),
                                                            End (&panel, index) })) << id;
    }
}

TEST_F (XFadePanelTest, DragsAreFramedByGesturesOfTheKnobsIndex)
{
    const std::pair<const char*, int> knobs[] = { { "ctrl", 0 }, { "mix", 1 }, { "out", 2 } };

    for (const auto& [id, index] : knobs)
    {
        DragKnob (Knob (id), 30.0f);
        const auto messages = recorder.Take();
        ASSERT_GE (messages.size(), 3u) << id;
        EXPECT_EQ (messages.front(), Begin (&panel, index));
        EXPECT_EQ (messages.back(), End (&panel, index));
        // The inner messages may be any number of changes; only their index and kind are checked,
        // not the values a drag produces.
        for (size_t i = 1; i + 1 < messages.size(); ++i)
            EXPECT_EQ (messages[i], Changed (&panel, index, messages[i].value));
    }
}

TEST_F (XFadePanelTest, RefreshSetsTheKnobAndItsTextSilently)
{
    // Index 1 is mix; a normalised 0.75 maps back to a knob value of 0.5.
    panel.SetParamFromProcessor (1, 0.75f);
    EXPECT_EQ (Knob ("mix").getValue(), 0.5);
    // An index no knob has is ignored without a message.
    panel.SetParamFromProcessor (3, 0.1f); // unknown index
    EXPECT_TRUE (recorder.messages.empty());

    Hover (Knob ("mix"), true);
    const auto shown = VisibleValueLabels();
    ASSERT_EQ (shown.size(), 1u);
    // The label shows the knob value, not the normalised one, with two decimals.
    EXPECT_EQ (shown[0]->getText(), "0.50");
    EXPECT_EQ (shown[0]->getBounds(), juce::Rectangle<int> (21, 94, 48, 10));
}

TEST_F (XFadePanelTest, HoverShowsOnlyTheHoveredKnobsValue)
{
    EXPECT_TRUE (VisibleValueLabels().empty());

    Hover (Knob ("out"), true);
    auto shown = VisibleValueLabels();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0]->getBounds(), juce::Rectangle<int> (76, 48, 40, 10));

    // Moving to another knob hides the first label.
    Hover (Knob ("out"), false);
    Hover (Knob ("ctrl"), true);
    shown = VisibleValueLabels();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0]->getBounds(), juce::Rectangle<int> (121, 47, 40, 10));

    Hover (Knob ("ctrl"), false);
    Hover (panel, true); // the panel itself is no knob
    EXPECT_TRUE (VisibleValueLabels().empty());
}
TEST_F (XFadePanelTest, RealMouseHoverAndDragThroughAWindow)
{
    // This one goes through a real window peer, so it needs a display and is skipped without one.
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    PeerMouse mouse (panel);
    mouse.Move (Knob ("mix"));
    auto shown = VisibleValueLabels();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0]->getBounds(), juce::Rectangle<int> (21, 94, 48, 10));

    mouse.DragUp (Knob ("out"), 30);
    const auto messages = recorder.Take();
    ASSERT_GE (messages.size(), 3u);
    EXPECT_EQ (messages.front(), Begin (&panel, 2));
    EXPECT_EQ (messages.back(), End (&panel, 2));
}
} // namespace
