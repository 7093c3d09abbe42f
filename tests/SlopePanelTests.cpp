/*
 * Tests for the SlopeGenerator panel: its child layout, how its time knobs, switches and direction
 * box report changes to a Recorder listener, and how processor refreshes set controls without
 * sending anything. A fixture builds one panel with the recorder attached and reaches children by
 * their index in the Child enum. Each test drives controls, then drains the recorder with
 * TakeReports, so every check sees only the reports since the last one. Parameter 0 is the time, 1
 * the direction, 2 the curve and 3 the sync switch, as the reports show.
 */
#include "PanelTestSupport.h"

#include "engine/TempoSync.h"
#include "ui/panels/SlopeGenerator.h"

using namespace paneltest;

namespace
{
// Children in the order the panel makes them (also their stacking order).
enum Child { timeValue, timeCaption, title, syncedTimeKnob, freeTimeKnob, upSwitch, downSwitch, expSwitch, linSwitch,
             // numChildren is the child count that the layout test asserts.
             directionBox, syncSwitch, numChildren };

class SlopePanel : public ::testing::Test
{
protected:
    // Attaching the recorder in the constructor lets every test step, the first included, be
    // recorded; the recorder is also told which panel to expect as the source.
    SlopePanel()
    {
        panel.AddListener (&listener);
        listener.expectedSource = &panel;
    }

    // Indexes follow the Child enum; there is no range check, so the enum must match the panel's
    // creation order.
    juce::Component& Child (int i) { return *panel.getChildComponent (i); }
    // A dynamic_cast on a reference throws std::bad_cast if a child has another type, so a
    // reordered panel fails loudly instead of testing the wrong control.
    juce::Slider& Knob (int i) { return dynamic_cast<juce::Slider&> (Child (i)); }
    juce::ToggleButton& Switch (int i) { return dynamic_cast<juce::ToggleButton&> (Child (i)); }
    juce::Label& Label (int i) { return dynamic_cast<juce::Label&> (Child (i)); }
    juce::ComboBox& Box() { return dynamic_cast<juce::ComboBox&> (Child (directionBox)); }

    // The user turning the free knob to v: the knob snaps v to its interval of the moment.
    float TurnFree (double v)
    {
        // The synchronous notification makes the knob's report arrive before setValue returns, so
        // it can be taken at once.
        Knob (freeTimeKnob).setValue (v, juce::sendNotificationSync);
        const auto reports = listener.TakeReports();
        EXPECT_EQ (reports.size(), 1u) << v;
        EXPECT_EQ (reports.at (0).index, 0);
        // The report must carry the knob's snapped value, not v, which makes the returned value
        // show the snapping.
        EXPECT_EQ (reports.at (0).value, (float) Knob (freeTimeKnob).getValue());
        return reports.at (0).value;
    }

    SlopeGenerator panel;
    Recorder listener;
};
} // namespace

// The two time knobs share one rectangle; only one of them is shown at a time, depending on sync.
TEST_F (SlopePanel, BuildsItsChildrenInOrderAtTheirPlaces)
{
    ASSERT_EQ (panel.getNumChildComponents(), (int) numChildren);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));

    const juce::Rectangle<int> bounds[numChildren] = {
        { 0, 82, 55, 10 },  { 0, 36, 56, 10 },   { -4, 0, 56, 18 },  { 5, 32, 48, 58 },  { 5, 32, 48, 58 },
        { 128, 56, 40, 10 }, { 128, 66, 40, 10 }, { 0, 114, 40, 10 }, { 0, 124, 40, 10 }, { 0, 92, 56, 13 },
        { 0, 20, 48, 10 },
    };
    for (int i = 0; i < numChildren; ++i)
    {
        EXPECT_EQ (Child (i).getBounds(), bounds[i]) << "child " << i;
        // The time readout is the only child that starts hidden; hovering over a time knob shows
        // it.
        EXPECT_EQ (Child (i).isVisible(), i != timeValue) << "child " << i;
    }

    // Group 21 makes up and down exclusive, group 22 does the same for exp and lin.
    EXPECT_EQ (Switch (upSwitch).getRadioGroupId(), 21);
    EXPECT_EQ (Switch (downSwitch).getRadioGroupId(), 21);
    EXPECT_EQ (Switch (expSwitch).getRadioGroupId(), 22);
    EXPECT_EQ (Switch (linSwitch).getRadioGroupId(), 22);
    EXPECT_EQ (Switch (upSwitch).findColour (juce::ToggleButton::textColourId).getARGB(), 0x60ffffffu);
    EXPECT_EQ (Switch (expSwitch).findColour (juce::ToggleButton::textColourId).getARGB(), 0x48ffffffu);
    EXPECT_EQ (Box().getNumItems(), 2);
    EXPECT_EQ (Box().getTextWhenNothingSelected(), "CURVE");

    // Setting the module number appends it to the title, for example 2 gives "SLOPE2", and sends
    // no report.
    panel.SetModuleNumber (2);
    EXPECT_EQ (Label (title).getText(), "SLOPE2");
    EXPECT_TRUE (listener.TakeReports().empty());
}

TEST_F (SlopePanel, FreeTimeIsContinuousBelowOneSecondAndStepsFromThere)
{
    // Sync off, so the free knob is in view. Its readout is the value times 60 seconds: 0.01 gives
    // 600ms and 0.02 gives 1.20s.
    panel.SetParamFromProcessor (3, 0.0f);

    EXPECT_FLOAT_EQ (TurnFree (0.01), 0.01f);
    EXPECT_EQ (Label (timeValue).getText(), "600ms");
    EXPECT_EQ (Knob (freeTimeKnob).getInterval(), 0.0);

    EXPECT_FLOAT_EQ (TurnFree (0.02), 0.02f);
    EXPECT_EQ (Label (timeValue).getText(), "1.20s");
    // The interval of 0.001 and the skew of 0.2 are in place once the time reaches one second, so
    // the next turn is snapped.
    EXPECT_EQ (Knob (freeTimeKnob).getInterval(), 0.001);
    EXPECT_EQ (Knob (freeTimeKnob).getSkewFactor(), 0.2);

    // From one second up the knob moves in steps of 0.001 (0.06 s).
    EXPECT_FLOAT_EQ (TurnFree (0.0234), 0.023f);
    EXPECT_EQ (Label (timeValue).getText(), "1.38s");

    // The refresh snaps to the interval the knob has; the parameter keeps its own value.
    panel.SetParamFromProcessor (0, 0.0106f);
    EXPECT_NEAR (Knob (freeTimeKnob).getValue(), 0.011, 1e-12);
    EXPECT_EQ (Label (timeValue).getText(), "660ms");
    EXPECT_TRUE (listener.TakeReports().empty());

    // Back below one second the knob turns freely again.
    EXPECT_FLOAT_EQ (TurnFree (0.005), 0.005f);
    EXPECT_FLOAT_EQ (TurnFree (0.0054), 0.0054f);
    EXPECT_EQ (Label (timeValue).getText(), "324ms");
}

TEST_F (SlopePanel, SyncedTimeShowsTheNoteValueOfItsFarEnd)
{
    // With sync on, the readout is a note value: 0.04 reads "1/64 t", 0.96, the knob's top, reads
    // "32/1", and 0 reads "0".
    panel.SetParamFromProcessor (3, 1.0f);

    struct Case { double value; const char* text; };
    for (const auto c : { Case { 0.04, "1/64 t" }, Case { 0.96, "32/1" }, Case { 0.0, "0" }, Case { 0.52, "1/4 t" } })
    {
        Knob (syncedTimeKnob).setValue (c.value, juce::sendNotificationSync);
        EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (0, (float) Knob (syncedTimeKnob).getValue()) });
        EXPECT_EQ (Label (timeValue).getText(), c.text);
    }

    // A drag must be framed by Begin and End with at least one change between them, which is why
    // three reports is the minimum.
    DragKnob (Knob (syncedTimeKnob), 50.0f);
    const auto reports = listener.TakeReports();
    ASSERT_GE (reports.size(), 3u);
    EXPECT_EQ (reports.front(), Begin (0));
    EXPECT_EQ (reports.back(), End (0));

    panel.SetParamFromProcessor (3, 0.0f);
    // The free knob reports on the same parameter index 0 as the synced knob.
    DragKnob (Knob (freeTimeKnob), 50.0f);
    EXPECT_EQ (listener.TakeReports().front(), Begin (0));
}

TEST_F (SlopePanel, SwitchPairsSendOncePerClickHoweverClicked)
{
    // Up and down share parameter 1, exp and lin share parameter 2; each click must give one
    // report, whatever way it is made.
    ExpectPairSendsOncePerClick (listener, Switch (upSwitch), Switch (downSwitch), 1, 0.0f, 1.0f);
    ExpectPairSendsOncePerClick (listener, Switch (expSwitch), Switch (linSwitch), 2, 1.0f, 0.0f);
}

TEST_F (SlopePanel, DirectionBoxSendsTheDirection)
{
    // Item id 2 ("DOWN") sends 1.0 and item id 1 ("UP") sends 0.0 on parameter 1.
    Box().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (1, 1.0f) });
    Box().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (1, 0.0f) });
}

TEST_F (SlopePanel, FirstSyncChangeStartsTheNewModeAtZero)
{
    panel.SetParamFromProcessor (3, 0.0f);
    panel.SetParamFromProcessor (0, 0.3f);

    // Turning sync on sends the mode, then time 0 for the new mode, then the synced knob's own
    // notice of 0.
    Click (Switch (syncSwitch), ClickWay::mouse);
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (3, 1.0f), Changed (0, 0.0f),
                                                       Changed (0, 0.0f) }));  // the last: the knob's own notice
    EXPECT_EQ (Label (timeValue).getText(), "0");
    EXPECT_TRUE (Knob (syncedTimeKnob).isVisible());
    EXPECT_FALSE (Knob (freeTimeKnob).isVisible());

    // Off again: the free knob's 0.3 comes back.
    Click (Switch (syncSwitch), ClickWay::returnKey);
    // Turning sync off sends the free knob's kept 0.3, which reads as 0.3 × 60 = 18.00s.
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (3, 0.0f), Changed (0, (float) Knob (freeTimeKnob).getValue()) }));
    EXPECT_NEAR (Knob (freeTimeKnob).getValue(), 0.3, 1e-6);
    EXPECT_EQ (Label (timeValue).getText(), "18.00s");

    // From a fresh panel the first change to free sends 0 as well.
    SlopeGenerator fresh;
    Recorder heard;
    fresh.AddListener (&heard);
    fresh.SetParamFromProcessor (3, 1.0f);
    auto& freshSync = dynamic_cast<juce::ToggleButton&> (*fresh.getChildComponent (syncSwitch));
    Click (freshSync, ClickWay::triggerClick);
    // Only two reports here: unlike the sync-on click above, no third knob notice follows.
    EXPECT_EQ (heard.TakeReports(), (std::vector<Report> { Changed (3, 0.0f), Changed (0, 0.0f) }));
    EXPECT_EQ (dynamic_cast<juce::Label&> (*fresh.getChildComponent (timeValue)).getText(), "0ms");
}

// SYNC clicked on and off again before the first click's knob notice arrives (a quick double click
// while the message thread is busy): the notice of the synced knob, now out of view, sends nothing,
// so the slope keeps the free time its knob shows.
TEST_F (SlopePanel, LateNoticeOfTheKnobOutOfViewSendsNothing)
{
    panel.SetParamFromProcessor (3, 0.0f);
    panel.SetParamFromProcessor (0, 0.3f);

    ClickAt (Switch (syncSwitch), { 2.0f, 2.0f });
    ClickAt (Switch (syncSwitch), { 2.0f, 2.0f });
    DrainMessages();

    // No Changed (0, 0.0f) follows the last report, so the synced knob's late notice was dropped.
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (3, 1.0f), Changed (0, 0.0f), Changed (3, 0.0f),
                                                       Changed (0, (float) Knob (freeTimeKnob).getValue()) }));
    EXPECT_NEAR (Knob (freeTimeKnob).getValue(), 0.3, 1e-6);
    EXPECT_EQ (Label (timeValue).getText(), "18.00s");
}

TEST_F (SlopePanel, RefreshSetsEveryControlSilently)
{
    // A direction of 1.0 selects DOWN and 0.2 selects UP, on the box and the switches alike.
    panel.SetParamFromProcessor (1, 1.0f);
    EXPECT_EQ (Box().getText(), "DOWN");
    EXPECT_TRUE (Switch (downSwitch).getToggleState());
    EXPECT_FALSE (Switch (upSwitch).getToggleState());
    panel.SetParamFromProcessor (1, 0.2f);
    EXPECT_EQ (Box().getText(), "UP");
    EXPECT_TRUE (Switch (upSwitch).getToggleState());

    struct CurveCase { float value; bool exp; };
    // Exactly 0.5 counts as linear and the next float above it as exponential, so exp needs a
    // value strictly above 0.5.
    for (const auto c : { CurveCase { 0.5f, false }, CurveCase { 0.50000006f, true }, CurveCase { 0.49f, false },
                          CurveCase { 1.0f, true } })
    {
        panel.SetParamFromProcessor (2, c.value);
        EXPECT_EQ (Switch (expSwitch).getToggleState(), c.exp);
        EXPECT_EQ (Switch (linSwitch).getToggleState(), ! c.exp);
    }

    panel.SetParamFromProcessor (3, 1.0f);
    EXPECT_TRUE (Switch (syncSwitch).getToggleState());
    EXPECT_TRUE (Knob (syncedTimeKnob).isVisible());
    EXPECT_FALSE (Knob (freeTimeKnob).isVisible());
    panel.SetParamFromProcessor (0, 1.0f);
    // A host value of 1.0 is clamped to the synced knob's top, 0.96, which reads "32/1".
    EXPECT_EQ (Knob (syncedTimeKnob).getValue(), 0.96);
    EXPECT_EQ (Label (timeValue).getText(), "32/1");

    panel.SetParamFromProcessor (3, 0.0f);
    // The free side reads the time of 1.0 as 60.00s, that is 1.0 × 60.
    EXPECT_EQ (Label (timeValue).getText(), "60.00s");
    panel.SetParamFromProcessor (4, 1.0f);

    // Draining the message queue brings out any asynchronous knob notice, so an empty report list
    // shows that the refreshes sent nothing.
    DrainMessages();
    EXPECT_TRUE (listener.TakeReports().empty());
    EXPECT_FALSE (Label (timeValue).isVisible());
}

// A synced time that a host sets on the edge between two note values: the readout shows the note value
// the engine plays for it (the engine reads the time from the far end, 1 - value).
TEST_F (SlopePanel, SyncedTimeFromTheHostShowsTheNoteValueThatPlays)
{
    panel.SetParamFromProcessor (3, 1.0f);

    for (const float time : NoteValueEdges())
    {
        // Edges above 0.96 are skipped because the synced knob cannot reach them.
        if (time > 0.96f)
            continue;

        panel.SetParamFromProcessor (0, time);
        EXPECT_EQ (Label (timeValue).getText(), TempoSync::NoteValueText (1.0f - time)) << time;
    }

    DrainMessages();
    EXPECT_TRUE (listener.TakeReports().empty());
}

TEST_F (SlopePanel, HoverShowsTheTimeReadout)
{
    // Entering either time knob shows the readout and leaving it hides it again.
    for (const int knob : { syncedTimeKnob, freeTimeKnob })
    {
        panel.mouseEnter (MouseEventOn (Knob (knob)));
        EXPECT_TRUE (Label (timeValue).isVisible());
        panel.mouseExit (MouseEventOn (Knob (knob)));
        EXPECT_FALSE (Label (timeValue).isVisible());
    }
    // The direction box is not a time control, so hovering over it leaves the readout hidden.
    panel.mouseEnter (MouseEventOn (Box()));
    EXPECT_FALSE (Label (timeValue).isVisible());
}
