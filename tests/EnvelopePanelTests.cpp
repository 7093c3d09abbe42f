/*
 * Tests of the envelope panel on its own, without an editor or processor. The fixture builds one
 * panel, registers a Recorder as its listener and reaches each child by its position in the Child
 * enum, cast to slider, toggle or label. Each test moves knobs, clicks switches or calls
 * SetParamFromProcessor (the refresh path), then takes the recorded Changed, Begin and End reports
 * and compares them with an expected list, and checks the readout texts and visibility. The
 * indices used are 0 attack, 1 decay, 2 sustain, 3 release, 4 curve and 5 sync.
 */
#include "PanelTestSupport.h"

#include "engine/TempoSync.h"
#include "ui/panels/UIEnvelopeGenerator.h"

using namespace paneltest;

namespace
{
// Children in the order the panel makes them (also their stacking order).
enum Child { decayCaption, decayValue, releaseCaption, sustainCaption, attackCaption, releaseValue, sustainValue,
             // The values are positions for getChildComponent, so if the panel creates its
             // children in another order every test reaches the wrong control; numChildren, the
             // last entry, counts them (19).
             attackValue, title, syncedReleaseKnob, syncedAttackKnob, expSwitch, linSwitch, syncSwitch, freeDecayKnob,
             freeAttackKnob, sustainKnob, freeReleaseKnob, syncedDecayKnob, numChildren };

class EnvelopePanel : public ::testing::Test
{
protected:
    // The listener is registered and given the panel as its expected source before any test acts,
    // so construction itself leaves no reports (BuildsItsChildrenInOrderAtTheirPlaces checks
    // this).
    EnvelopePanel()
    {
        panel.AddListener (&listener);
        listener.expectedSource = &panel;
    }

    // Child does not check the index, and the reference casts below throw std::bad_cast when the
    // child at an index is of another type, so a reordered panel fails loudly rather than testing
    // the wrong control.
    juce::Component& Child (int i) { return *panel.getChildComponent (i); }
    juce::Slider& Knob (int i) { return dynamic_cast<juce::Slider&> (Child (i)); }
    juce::ToggleButton& Switch (int i) { return dynamic_cast<juce::ToggleButton&> (Child (i)); }
    juce::Label& Label (int i) { return dynamic_cast<juce::Label&> (Child (i)); }

    UIEnvelopeGenerator panel;
    Recorder listener;
};

// Each time parameter: its index, its two knobs and its readout.
struct TimeControls { int index, synced, free, readout; };
// Sustain (index 2) has one knob and no synced twin, so it is not in this table; the indices run
// 0, 1, 3.
constexpr TimeControls timeControls[] = { { 0, syncedAttackKnob, freeAttackKnob, attackValue },
                                          { 1, syncedDecayKnob, freeDecayKnob, decayValue },
                                          { 3, syncedReleaseKnob, freeReleaseKnob, releaseValue } };
} // namespace

TEST_F (EnvelopePanel, BuildsItsChildrenInOrderAtTheirPlaces)
{
    // The bounds below hold only while this count matches, which is why it is an ASSERT.
    ASSERT_EQ (panel.getNumChildComponents(), (int) numChildren);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 600, 400));

    const juce::Rectangle<int> bounds[numChildren] = {
        { 0, 96, 56, 10 },  { 0, 142, 55, 10 }, { 0, 216, 56, 10 }, { 0, 156, 56, 10 }, { 0, 36, 56, 10 },
        { 0, 262, 55, 10 }, { 0, 202, 55, 10 }, { 0, 82, 55, 10 },  { -4, 0, 56, 18 },  { 5, 212, 48, 58 },
        { 5, 32, 48, 58 },  { 0, 274, 32, 10 }, { 0, 284, 32, 10 }, { 0, 20, 48, 10 },  { 5, 92, 48, 58 },
        { 5, 32, 48, 58 },  { 5, 152, 48, 58 }, { 5, 212, 48, 58 }, { 5, 92, 48, 58 },
    };
    for (int i = 0; i < numChildren; ++i)
    {
        EXPECT_EQ (Child (i).getBounds(), bounds[i]) << "child " << i;
        // The four readouts start hidden; they show only while the pointer rests on their knob.
        const bool readout = i == decayValue || i == releaseValue || i == sustainValue || i == attackValue;
        EXPECT_EQ (Child (i).isVisible(), ! readout) << "child " << i;
    }

    EXPECT_EQ (Switch (expSwitch).getRadioGroupId(), 41);
    EXPECT_EQ (Switch (linSwitch).getRadioGroupId(), 41);
    EXPECT_EQ (Switch (syncSwitch).getRadioGroupId(), 0);
    // After construction neither curve switch nor SYNC is on.
    EXPECT_FALSE (Switch (expSwitch).getToggleState() || Switch (linSwitch).getToggleState()
                  || Switch (syncSwitch).getToggleState());
    EXPECT_EQ (Knob (syncedAttackKnob).getMaximum(), 0.96);
    EXPECT_EQ (Knob (syncedAttackKnob).getInterval(), 0.04);
    EXPECT_EQ (Knob (freeAttackKnob).getSkewFactor(), 0.2);
    EXPECT_EQ (Knob (sustainKnob).getInterval(), 0.01);
    EXPECT_EQ (Label (title).getFont().getTypefaceName(), "Bitstream_Mono");

    // The title is "EG" followed by the module number, and setting it sends nothing to the
    // listener.
    panel.SetModuleNumber (3);
    EXPECT_EQ (Label (title).getText(), "EG3");
    EXPECT_TRUE (listener.TakeReports().empty());
}

TEST_F (EnvelopePanel, KnobsReportTheirIndexAndValueAndShowTheirText)
{
    struct Case { int knob; double value; int index; int readout; const char* text; };
    const Case freeCases[] = {
        { freeAttackKnob, 0.5, 0, attackValue, "30.00s" },   { freeAttackKnob, 0.01, 0, attackValue, "600ms" },
        { freeDecayKnob, 1.0, 1, decayValue, "60.00s" },     { freeReleaseKnob, 0.0, 3, releaseValue, "0ms" },
        { freeReleaseKnob, 0.25, 3, releaseValue, "15.00s" }, { sustainKnob, 0.5, 2, sustainValue, "0.50" },
    };
    const Case syncedCases[] = {
        { syncedAttackKnob, 0.52, 0, attackValue, "1/4 t" }, { syncedAttackKnob, 0.04, 0, attackValue, "1/64 t" },
        { syncedAttackKnob, 0.96, 0, attackValue, "32/1" },  { syncedDecayKnob, 0.0, 1, decayValue, "0" },
        { syncedReleaseKnob, 0.36, 3, releaseValue, "1/16 d" },
    };

    const auto check = [this] (const Case& c)
    {
        Knob (c.knob).setValue (c.value > 0.5 ? 0.0 : 0.8, juce::dontSendNotification);  // so that c.value is a change
        // A slider notifies only when its value changes, which the silent preset above guarantees;
        // e.g. for 0.01 it first sits at 0.8.
        Knob (c.knob).setValue (c.value, juce::sendNotificationSync);
        // The expected report uses the knob's own value after the interval snaps it, then the next
        // line checks that snapping left c.value within 1e-9.
        EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (c.index, (float) Knob (c.knob).getValue()) }) << c.text;
        EXPECT_NEAR (Knob (c.knob).getValue(), c.value, 1e-9) << c.text;
        EXPECT_EQ (Label (c.readout).getText(), c.text);
    };

    // SYNC off shows the free knobs, whose time is value × 60 s in ms below a second: 0.01 gives
    // 600ms, 0.25 gives 15.00s.
    panel.SetParamFromProcessor (5, 0.0f);
    for (const auto& c : freeCases)
        check (c);
    // SYNC on shows the synced knobs, whose readout is a note value, e.g. 0.04 gives "1/64 t" and
    // 0.96 gives "32/1".
    panel.SetParamFromProcessor (5, 1.0f);
    for (const auto& c : syncedCases)
        check (c);
}

TEST_F (EnvelopePanel, DragsAreFramedByGesturesOfTheParameter)
{
    struct Case { int knob; int index; };
    for (const auto c : { Case { freeAttackKnob, 0 }, Case { syncedAttackKnob, 0 }, Case { freeDecayKnob, 1 },
                          Case { syncedDecayKnob, 1 }, Case { sustainKnob, 2 }, Case { freeReleaseKnob, 3 },
                          Case { syncedReleaseKnob, 3 } })
    {
        // A 40-pixel drag gives Begin, at least one Changed and End, hence the bound of three
        // reports.
        DragKnob (Knob (c.knob), 40.0f);
        const auto reports = listener.TakeReports();
        ASSERT_GE (reports.size(), 3u) << c.knob;
        EXPECT_EQ (reports.front(), Begin (c.index));
        EXPECT_EQ (reports[1].index, c.index);
        EXPECT_EQ (reports.back(), End (c.index));
    }
}

TEST_F (EnvelopePanel, CurveSwitchesSendOncePerClickHoweverClicked)
{
    // Exp sends 1.0 and lin 0.0 on index 4; the two form radio group 41.
    ExpectPairSendsOncePerClick (listener, Switch (expSwitch), Switch (linSwitch), 4, 1.0f, 0.0f);
}

TEST_F (EnvelopePanel, SyncSwitchSendsOnEveryClickHoweverClicked)
{
    for (const auto way : allClickWays)
    {
        SCOPED_TRACE (NameOf (way));
        for (const bool on : { true, false, true, false })
        {
            Click (Switch (syncSwitch), way);
            const auto reports = listener.TakeReports();
            // Each SYNC click sends four reports, the switch itself and then attack, decay and
            // release, as the next test spells out; only the first is checked here.
            ASSERT_EQ (reports.size(), 4u);
            EXPECT_EQ (reports[0], Changed (5, on ? 1.0f : 0.0f));
            EXPECT_EQ (Switch (syncSwitch).getToggleState(), on);
        }
    }
}

TEST_F (EnvelopePanel, SyncSwitchBringsBackTheOtherModesTimes)
{
    // The refresh put 0.52 on both knobs of the attack; the first SYNC change sets the synced knobs to
    // 0 (nothing was remembered yet) and sends Synced and the three times.
    panel.SetParamFromProcessor (5, 0.0f);
    // SYNC is off, so this refresh sets both attack knobs to 0.52 without remembering a synced
    // time.
    panel.SetParamFromProcessor (0, 0.52f);
    Click (Switch (syncSwitch), ClickWay::mouse);
    auto reports = listener.TakeReports();
    EXPECT_EQ (reports, (std::vector<Report> { Changed (5, 1.0f), Changed (0, 0.0f), Changed (1, 0.0f),
                                               Changed (3, 0.0f), Changed (0, 0.0f) }));  // the last: the knob's own notice
    for (const auto& t : timeControls)
    {
        EXPECT_TRUE (Knob (t.synced).isVisible());
        EXPECT_FALSE (Knob (t.free).isVisible());
        EXPECT_EQ (Label (t.readout).getText(), "0");
    }

    // The synced times the user sets now come back after a round trip through the free mode, and
    // the free attack of 0.52 comes back when SYNC goes off.
    Knob (syncedDecayKnob).setValue (0.6, juce::sendNotificationSync);
    // The report of the decay change is dropped so that the next list holds only the switch's.
    listener.TakeReports();
    Click (Switch (syncSwitch), ClickWay::mouse);
    // Going off restores the free knobs: attack 0.52 from the refresh, decay and release 0 as they
    // were never set.
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (5, 0.0f), Changed (0, 0.52f), Changed (1, 0.0f),
                                                       Changed (3, 0.0f) }));
    // 0.52 × 60 s = 31.20 s.
    EXPECT_EQ (Label (attackValue).getText(), "31.20s");
    EXPECT_EQ (Label (decayValue).getText(), "0ms");

    Click (Switch (syncSwitch), ClickWay::mouse);
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (5, 1.0f), Changed (0, 0.0f),
                                                       Changed (1, (float) Knob (syncedDecayKnob).getValue()),
                                                       Changed (3, 0.0f) }));
    EXPECT_NEAR (Knob (syncedDecayKnob).getValue(), 0.6, 1e-9);
    EXPECT_EQ (Label (decayValue).getText(), "1/4 d");  // 1 - 0.6
}

// SYNC clicked on and off again before the first click's knob notices arrive (a quick double click
// while the message thread is busy): the notices of the knobs now out of view send nothing, so the
// free times the envelope is left with are the ones the free knobs show.
TEST_F (EnvelopePanel, LateNoticesOfKnobsOutOfViewSendNothing)
{
    panel.SetParamFromProcessor (5, 0.0f);
    for (const auto& t : timeControls)
        panel.SetParamFromProcessor (t.index, 0.52f);

    // Each ClickAt toggles SYNC; the knob notices of the first click are still queued when the
    // second arrives.
    ClickAt (Switch (syncSwitch), { 2.0f, 2.0f });  // on: the synced knobs go to 0, their notices posted
    ClickAt (Switch (syncSwitch), { 2.0f, 2.0f });  // off before they are delivered
    DrainMessages();

    // Eight reports, four per click, and none from the late notices of the synced knobs that the
    // second click hid.
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (5, 1.0f), Changed (0, 0.0f), Changed (1, 0.0f),
                                                       Changed (3, 0.0f), Changed (5, 0.0f), Changed (0, 0.52f),
                                                       Changed (1, 0.52f), Changed (3, 0.52f) }));
    for (const auto& t : timeControls)
        EXPECT_EQ (Label (t.readout).getText(), "31.20s");
}

TEST_F (EnvelopePanel, RefreshSetsEveryControlSilently)
{
    struct CurveCase { float value; bool exp; };
    // Only a value above 0.5 picks exp: 0.5 gives lin, 0.50000006, the next float above 0.5, gives
    // exp.
    for (const auto c : { CurveCase { 0.4f, false }, CurveCase { 0.5f, false }, CurveCase { 0.50000006f, true },
                          CurveCase { 0.0f, false }, CurveCase { 1.0f, true } })
    {
        panel.SetParamFromProcessor (4, c.value);
        EXPECT_EQ (Switch (expSwitch).getToggleState(), c.exp) << c.value;
        EXPECT_EQ (Switch (linSwitch).getToggleState(), ! c.exp) << c.value;
    }

    panel.SetParamFromProcessor (5, 1.0f);
    EXPECT_TRUE (Switch (syncSwitch).getToggleState());
    for (const auto& t : timeControls)
    {
        EXPECT_TRUE (Knob (t.synced).isVisible());
        EXPECT_FALSE (Knob (t.free).isVisible());
    }

    // Automation beyond the synced knob's range: the knob stops at 0.96 and shows its note value.
    panel.SetParamFromProcessor (0, 1.0f);
    // The synced knob clamps at its maximum of 0.96 while the free knob of the same parameter
    // takes the full 1.0.
    EXPECT_EQ (Knob (syncedAttackKnob).getValue(), 0.96);
    EXPECT_EQ (Knob (freeAttackKnob).getValue(), 1.0);
    EXPECT_EQ (Label (attackValue).getText(), "32/1");

    panel.SetParamFromProcessor (2, 0.25f);
    EXPECT_EQ (Label (sustainValue).getText(), "0.25");

    panel.SetParamFromProcessor (5, 0.0f);
    EXPECT_FALSE (Switch (syncSwitch).getToggleState());
    EXPECT_TRUE (Knob (freeAttackKnob).isVisible());
    // The free attack knob kept the 1.0 from the refresh above, so 1.0 × 60 s shows "60.00s".
    EXPECT_EQ (Label (attackValue).getText(), "60.00s");

    // Indices outside 0 to 5 must be ignored: no report, no crash, no change.
    panel.SetParamFromProcessor (6, 1.0f);
    panel.SetParamFromProcessor (-1, 1.0f);

    DrainMessages();
    EXPECT_TRUE (listener.TakeReports().empty());
    // Refreshing sets readout texts but never makes a readout visible.
    for (const int readout : { attackValue, decayValue, sustainValue, releaseValue })
        EXPECT_FALSE (Label (readout).isVisible());
}

// A synced time that a host sets on the edge between two note values: the readout shows the note value
// the engine plays for it (the engine reads a time from the far end, 1 - value).
TEST_F (EnvelopePanel, SyncedTimesFromTheHostShowTheNoteValueThatPlays)
{
    panel.SetParamFromProcessor (5, 1.0f);

    for (const auto& t : timeControls)
        for (const float time : NoteValueEdges())
        {
            // Edges above 0.96 are skipped because the synced knob would clamp them and show a
            // different note value.
            if (time > 0.96f)
                continue;

            panel.SetParamFromProcessor (t.index, time);
            // The expected text comes from the engine's own TempoSync::NoteValueText on 1 - time,
            // so the panel and the engine must agree at every edge.
            EXPECT_EQ (Label (t.readout).getText(), TempoSync::NoteValueText (1.0f - time)) << t.index << " " << time;
        }

    DrainMessages();
    EXPECT_TRUE (listener.TakeReports().empty());
}

TEST_F (EnvelopePanel, HoverShowsTheReadoutOfTheKnobUnderThePointer)
{
    struct Case { int knob; int readout; };
    const Case cases[] = { { syncedAttackKnob, attackValue }, { freeAttackKnob, attackValue },
                           { freeDecayKnob, decayValue },     { sustainKnob, sustainValue },
                           { syncedReleaseKnob, releaseValue } };

    for (const auto& c : cases)
    {
        // The panel hears the enter and exit events of its knobs; only the readout of the knob
        // under the pointer shows, and leaving hides it again.
        panel.mouseEnter (MouseEventOn (Knob (c.knob)));
        for (const int readout : { attackValue, decayValue, sustainValue, releaseValue })
            EXPECT_EQ (Label (readout).isVisible(), readout == c.readout) << c.knob;
        panel.mouseExit (MouseEventOn (Knob (c.knob)));
        EXPECT_FALSE (Label (c.readout).isVisible());
    }

    // Entering a control without a readout, here the SYNC switch, shows none of the four.
    panel.mouseEnter (MouseEventOn (Switch (syncSwitch)));
    for (const int readout : { attackValue, decayValue, sustainValue, releaseValue })
        EXPECT_FALSE (Label (readout).isVisible());
}
