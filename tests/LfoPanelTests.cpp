#include "PanelTestSupport.h"

#include "engine/TempoSync.h"
#include "ui/panels/UILfo.h"

using namespace paneltest;

namespace
{
// Children in the order the panel makes them (also their stacking order).
enum Child { phaseValue, fmValue, rateValue, syncedRateKnob, freeRateKnob, rateCaption, cycleNoteBox, fmKnob,
             phaseKnob, phaseCaption, fmCaption, waveformBox, title, retriggerBox, frequencyModeBox, ratioNumBox,
             ratioDenumBox, ratioCaption, numChildren };

enum FrequencyModeId { syncId = 1, ratioId = 2, freeId = 3 };
enum RetriggerId { noRetriggerId = 1, noteRetriggerId = 2, cycleRetriggerId = 3 };

class LfoPanel : public ::testing::Test
{
protected:
    LfoPanel()
    {
        panel.AddListener (&listener);
        listener.expectedSource = &panel;
    }

    juce::Component& Child (int i) { return *panel.getChildComponent (i); }
    juce::Slider& Knob (int i) { return dynamic_cast<juce::Slider&> (Child (i)); }
    juce::ComboBox& Box (int i) { return dynamic_cast<juce::ComboBox&> (Child (i)); }
    juce::Label& Label (int i) { return dynamic_cast<juce::Label&> (Child (i)); }

    // A user's choice in a box: the box reports its change at once, as a pick from its menu does.
    void Choose (int box, int id) { Box (box).setSelectedId (id, juce::sendNotificationSync); }

    UILfo panel;
    Recorder listener;
};
} // namespace

TEST_F (LfoPanel, BuildsItsChildrenInOrderAtTheirPlaces)
{
    ASSERT_EQ (panel.getNumChildComponents(), (int) numChildren);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 200, 100));

    struct Expected { int x, y, w, h; bool visible; };
    const Expected expected[numChildren] = {
        { 40, 268, 40, 10, false }, { 0, 306, 40, 10, false }, { 0, 170, 80, 10, false }, { 0, 84, 80, 90, false },
        { 0, 84, 80, 90, true },    { 0, 77, 80, 10, true },   { 0, 52, 80, 13, false },  { 0, 264, 40, 50, true },
        { 40, 226, 40, 50, true },  { 40, 221, 40, 10, true }, { 0, 259, 40, 10, true },  { 0, 192, 80, 13, true },
        { -4, 0, 80, 18, true },    { 0, 36, 80, 13, true },   { 0, 20, 80, 13, true },   { 8, 104, 64, 13, false },
        { 8, 136, 64, 13, false },  { 0, 122, 80, 10, false },
    };
    for (int i = 0; i < numChildren; ++i)
    {
        const auto& e = expected[i];
        EXPECT_EQ (Child (i).getBounds(), juce::Rectangle<int> (e.x, e.y, e.w, e.h)) << "child " << i;
        EXPECT_EQ (Child (i).isVisible(), e.visible) << "child " << i;
    }

    EXPECT_EQ (Label (title).getText(), "lfo");
    EXPECT_EQ (Label (title).getFont().getTypefaceName(), "Bitstream_Mono");
    EXPECT_EQ (Label (rateCaption).getFont().getTypefaceName(), "Bitstream_Mono");
    EXPECT_EQ (Box (waveformBox).getNumItems(), 17);
    EXPECT_EQ (Box (ratioNumBox).getNumItems(), 32);
    EXPECT_TRUE (Box (ratioNumBox).isTextEditable());
    EXPECT_FALSE (Box (waveformBox).isTextEditable());
    EXPECT_EQ (Knob (phaseKnob).getInterval(), 0.00555556);
    EXPECT_EQ (Knob (syncedRateKnob).getMinimum(), 0.04);
    EXPECT_EQ (Knob (freeRateKnob).getMinimum(), 0.0001);

    panel.SetModuleNumber (2);
    EXPECT_EQ (Label (title).getText(), "LFO2");
    EXPECT_TRUE (listener.TakeReports().empty());
}

// The engine runs the cycle retrigger for "32/1" to "1/32 t" only (RetriggRate 0..20); the box offers
// exactly those, so every value it can send is one the engine plays as the box shows it.
TEST_F (LfoPanel, CycleNoteBoxOffersOnlyTheNoteValuesTheEngineRuns)
{
    auto& box = Box (cycleNoteBox);
    ASSERT_EQ (box.getNumItems(), UILfo::numCycleNoteValues);
    EXPECT_EQ (box.getItemText (0), "32/1");
    EXPECT_EQ (box.getItemText (5), "1/1");
    EXPECT_EQ (box.getItemText (6), "1/2 d");
    EXPECT_EQ (box.getItemText (20), "1/32 t");

    for (int id = 1; id <= box.getNumItems(); ++id)
    {
        Choose (cycleNoteBox, id);
        EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (6, (float) (id - 1)) });
    }

    panel.SetParamFromProcessor (6, 20);
    EXPECT_EQ (box.getText(), "1/32 t");
}

TEST_F (LfoPanel, KnobsReportTheirIndexAndValueAndShowTheirText)
{
    panel.SetParamFromProcessor (2, 0);  // FREE
    panel.SetParamFromProcessor (2, 2);  // SYNC, so both rate knobs have been on show
    panel.SetParamFromProcessor (2, 0);
    listener.TakeReports();

    struct Case { int knob; double value; Report report; int label; const char* text; };
    const Case cases[] = {
        { freeRateKnob, 0.44, Changed (0, 0.44f), rateValue, "8.800Hz" },
        { freeRateKnob, 1.0, Changed (0, 1.0f), rateValue, "20.00Hz" },
        { fmKnob, -0.5, Changed (3, 0.25f), fmValue, "-0.50" },
        { fmKnob, 0.0, Changed (3, 0.5f), fmValue, "0.00" },
        { fmKnob, 1.0, Changed (3, 1.0f), fmValue, "1.00" },
        { phaseKnob, 0.5, Changed (4, (float) Knob (phaseKnob).snapValue (0.5, juce::Slider::notDragging)), phaseValue, "180" },
    };
    for (const auto& c : cases)
    {
        Knob (c.knob).setValue (c.value, juce::sendNotificationSync);
        auto reports = listener.TakeReports();
        ASSERT_EQ (reports.size(), 1u) << c.text;
        EXPECT_EQ (reports[0].index, c.report.index);
        EXPECT_NEAR (reports[0].value, c.report.value, 1e-6f) << c.text;
        EXPECT_EQ (Label (c.label).getText(), c.text);
    }

    // In SYNC the synced knob reports and shows note values.
    panel.SetParamFromProcessor (2, 2);
    Knob (syncedRateKnob).setValue (0.52, juce::sendNotificationSync);
    EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (0, (float) Knob (syncedRateKnob).getValue()) });
    EXPECT_EQ (Label (rateValue).getText(), "1/8 d");
}

TEST_F (LfoPanel, DragsAreFramedByGesturesAndDoubleClicksReturnToZero)
{
    struct Case { int knob; int index; };
    for (const auto c : { Case { freeRateKnob, 0 }, Case { fmKnob, 3 }, Case { phaseKnob, 4 } })
    {
        DragKnob (Knob (c.knob), 30.0f);
        const auto reports = listener.TakeReports();
        ASSERT_GE (reports.size(), 3u) << c.index;
        EXPECT_EQ (reports.front(), Begin (c.index));
        EXPECT_EQ (reports.back(), End (c.index));
        for (size_t i = 1; i + 1 < reports.size(); ++i)
            EXPECT_EQ (reports[i].kind, Report::changed);
        EXPECT_GT (Knob (c.knob).getValue(), Knob (c.knob).getMinimum() + 0.01) << c.index;
    }

    DoubleClick (Knob (fmKnob));
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Begin (3), Changed (3, 0.5f), End (3) }));
    DoubleClick (Knob (phaseKnob));
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Begin (4), Changed (4, 0.0f), End (4) }));
}

TEST_F (LfoPanel, FrequencyModesSwitchRateControlsAndRetrigger)
{
    Choose (waveformBox, 2);
    EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (1, 1.0f) });

    // FREE with "NO RETRIG." sends the free form of "none".
    panel.SetParamFromProcessor (5, 0);
    Choose (frequencyModeBox, freeId);
    const float freeRate = (float) Knob (freeRateKnob).getValue();
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (5, 3.0f), Changed (2, 0.0f), Changed (0, freeRate) }));
    EXPECT_TRUE (Box (retriggerBox).isItemEnabled (cycleRetriggerId));
    EXPECT_TRUE (Label (rateValue).isVisible());

    Choose (retriggerBox, cycleRetriggerId);
    DrainMessages();
    listener.TakeReports();
    EXPECT_TRUE (Box (cycleNoteBox).isVisible());

    // SYNC: retrigger "none" in its locked form, the synced knob's rate, cycle retrigger unavailable;
    // the box's own notice of the change to "NO RETRIG." follows and says none once more.
    Choose (frequencyModeBox, syncId);
    const float syncedRate = (float) Knob (syncedRateKnob).getValue();
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (5, 0.0f), Changed (2, 2.0f), Changed (0, syncedRate) }));
    DrainMessages();
    EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (5, 0.0f) });
    EXPECT_EQ (Box (retriggerBox).getText(), "NO RETRIG.");
    EXPECT_FALSE (Box (cycleNoteBox).isVisible());
    EXPECT_FALSE (Box (retriggerBox).isItemEnabled (cycleRetriggerId));
    EXPECT_TRUE (Knob (syncedRateKnob).isVisible());
    EXPECT_FALSE (Knob (freeRateKnob).isVisible());
    EXPECT_EQ (Label (rateValue).getText(), "32/1");

    // RATIO with 3 / 4: the two numbers follow the mode; no single rate to show.
    panel.SetParamFromProcessor (7, 3.0f);
    panel.SetParamFromProcessor (8, 4.0f);
    Choose (frequencyModeBox, ratioId);
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (5, 0.0f), Changed (2, 1.0f), Changed (7, 3.0f),
                                                       Changed (8, 4.0f) }));
    DrainMessages();
    listener.TakeReports();
    EXPECT_FALSE (Label (rateValue).isVisible());
    EXPECT_TRUE (Box (ratioNumBox).isVisible());
    EXPECT_FALSE (Knob (syncedRateKnob).isVisible());
    EXPECT_FALSE (Knob (freeRateKnob).isVisible());

    // Note retrigger survives a change to a locked mode.
    Choose (retriggerBox, noteRetriggerId);
    EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (5, 1.0f) });
    Choose (frequencyModeBox, syncId);
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (2, 2.0f), Changed (0, syncedRate) }));
    DrainMessages();
    EXPECT_TRUE (listener.TakeReports().empty());
}

TEST_F (LfoPanel, FirstCycleRetriggerPicksTheLongestNoteValue)
{
    panel.SetParamFromProcessor (2, 0);
    Choose (retriggerBox, cycleRetriggerId);
    EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (5, 2.0f), Changed (6, 0.0f) }));
    EXPECT_TRUE (Box (cycleNoteBox).isVisible());
    EXPECT_EQ (Box (cycleNoteBox).getText(), "32/1");
    DrainMessages();
    EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (6, 0.0f) });

    Choose (retriggerBox, noRetriggerId);
    EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (5, 3.0f) });
    EXPECT_FALSE (Box (cycleNoteBox).isVisible());
}

TEST_F (LfoPanel, TypedRatiosAreLimitedToWhatTheEngineTakes)
{
    // A number too long for an int is still above 64: it must not wrap round to a small ratio or a
    // negative one.
    struct Case { const char* typed; float sent; const char* shown; };
    const Case cases[] = { { "100", 64.0f, "64" }, { "word", 1.0f, "1" }, { "", 1.0f, "1" }, { "0", 1.0f, "1" },
                           { "-7", 1.0f, "1" },   { "40", 40.0f, "40" }, { "12", 12.0f, "12" },
                           { " 12x", 12.0f, "12" }, { "4294967300", 64.0f, "64" }, { "2147483648", 64.0f, "64" },
                           { "99999999999999999999", 64.0f, "64" } };

    for (const int box : { ratioNumBox, ratioDenumBox })
        for (const auto& c : cases)
        {
            Box (box).setText ("x", juce::dontSendNotification);  // so that every typed text is a change
            Box (box).setText (c.typed, juce::sendNotificationSync);
            EXPECT_EQ (listener.TakeReports(), std::vector<Report> { Changed (box == ratioNumBox ? 7 : 8, c.sent) }) << c.typed;
            EXPECT_EQ (Box (box).getText(), c.shown) << c.typed;
        }
}

// The ratio list ends at 32 while the engine takes up to 64: a larger stored ratio is shown as its
// number and is what the box sends when the ratio mode is chosen again, not 1.
TEST_F (LfoPanel, StoredRatiosAboveTheListShowAndStay)
{
    struct Case { float stored; const char* shown; float sentInRatioMode; };
    const Case cases[] = { { 33.0f, "33", 33.0f }, { 40.0f, "40", 40.0f }, { 64.0f, "64", 64.0f },
                           { 32.0f, "32", 32.0f }, { 1.0f, "1", 1.0f }, { 12.9f, "12", 12.0f } };

    for (const auto& c : cases)
    {
        panel.SetParamFromProcessor (2, 2);
        panel.SetParamFromProcessor (7, c.stored);
        panel.SetParamFromProcessor (8, c.stored);
        EXPECT_EQ (Box (ratioNumBox).getText(), c.shown);
        EXPECT_EQ (Box (ratioDenumBox).getText(), c.shown);
        EXPECT_TRUE (listener.TakeReports().empty());

        Choose (frequencyModeBox, ratioId);
        EXPECT_EQ (listener.TakeReports(), (std::vector<Report> { Changed (5, 0.0f), Changed (2, 1.0f),
                                                           Changed (7, c.sentInRatioMode),
                                                           Changed (8, c.sentInRatioMode) }))
            << c.stored;
        DrainMessages();
        listener.TakeReports();
        EXPECT_EQ (Box (ratioNumBox).getText(), c.shown);
    }

    // A number outside what the parameter holds selects nothing.
    panel.SetParamFromProcessor (7, 65.0f);
    EXPECT_EQ (Box (ratioNumBox).getText(), "");
    panel.SetParamFromProcessor (7, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (Box (ratioNumBox).getText(), "");
}

TEST_F (LfoPanel, RefreshSetsEveryControlSilently)
{
    // Integer parameters.
    panel.SetParamFromProcessor (1, 3);
    EXPECT_EQ (Box (waveformBox).getText(), "SAW DOWN");
    panel.SetParamFromProcessor (1, 17);
    EXPECT_EQ (Box (waveformBox).getSelectedId(), 0);

    panel.SetParamFromProcessor (2, 1);
    EXPECT_EQ (Box (frequencyModeBox).getText(), "RATIO");
    EXPECT_TRUE (Box (ratioNumBox).isVisible() && Box (ratioDenumBox).isVisible() && Label (ratioCaption).isVisible());
    EXPECT_FALSE (Knob (freeRateKnob).isVisible() || Knob (syncedRateKnob).isVisible() || Label (rateValue).isVisible());
    EXPECT_FALSE (Box (retriggerBox).isItemEnabled (cycleRetriggerId));

    panel.SetParamFromProcessor (5, 2);
    EXPECT_EQ (Box (retriggerBox).getText(), "CYCLE RETRIG.");
    EXPECT_TRUE (Box (cycleNoteBox).isVisible());
    panel.SetParamFromProcessor (5, 0);
    EXPECT_EQ (Box (retriggerBox).getText(), "NO RETRIG.");
    EXPECT_FALSE (Box (cycleNoteBox).isVisible());
    panel.SetParamFromProcessor (5, 3);
    EXPECT_EQ (Box (retriggerBox).getText(), "NO RETRIG.");

    panel.SetParamFromProcessor (6, 12);
    EXPECT_EQ (Box (cycleNoteBox).getText(), "1/8 d");

    // The rate goes to the knob on show; the hidden one keeps its own.
    panel.SetParamFromProcessor (2, 0);
    EXPECT_TRUE (Box (retriggerBox).isItemEnabled (cycleRetriggerId));
    panel.SetParamFromProcessor (0, 0.0f);
    EXPECT_EQ (Knob (freeRateKnob).getValue(), 0.0001);
    EXPECT_EQ (Label (rateValue).getText(), "0.002Hz");
    EXPECT_TRUE (Label (rateValue).isVisible());

    panel.SetParamFromProcessor (2, 2);
    struct Case { float rate; const char* text; };
    for (const auto c : { Case { 0.01f, "32/1" }, Case { 0.99f, "1/64 t" }, Case { 0.28f, "1/2 d" } })
    {
        panel.SetParamFromProcessor (0, c.rate);
        EXPECT_EQ (Label (rateValue).getText(), c.text);
    }
    EXPECT_EQ (Knob (freeRateKnob).getValue(), 0.0001);

    panel.SetParamFromProcessor (3, 0.5f);
    EXPECT_EQ (Knob (fmKnob).getValue(), 0.0);
    EXPECT_EQ (Label (fmValue).getText(), "0.00");
    panel.SetParamFromProcessor (3, 0.125f);
    EXPECT_EQ (Label (fmValue).getText(), "-0.75");
    panel.SetParamFromProcessor (4, 0.5f);
    EXPECT_EQ (Label (phaseValue).getText(), "180");

    // Indices an overload does not know are ignored.
    panel.SetParamFromProcessor (0, 5);
    panel.SetParamFromProcessor (1, 0.5f);
    panel.SetParamFromProcessor (9, 0.5f);
    EXPECT_EQ (Box (waveformBox).getSelectedId(), 0);

    DrainMessages();
    EXPECT_TRUE (listener.TakeReports().empty());
    EXPECT_FALSE (Label (fmValue).isVisible());
    EXPECT_FALSE (Label (phaseValue).isVisible());
}

// A synced rate that a host sets on the edge between two note values: the knob and its readout show
// the note value the engine plays for it (the engine reads the rate itself on the note-value scale).
TEST_F (LfoPanel, SyncedRateFromTheHostShowsTheNoteValueThatPlays)
{
    panel.SetParamFromProcessor (2, 2);

    for (const float rate : NoteValueEdges())
    {
        // Beyond its ends the knob shows its end (above).
        if (rate < 0.04f || rate > 0.96f)
            continue;

        panel.SetParamFromProcessor (0, rate);
        EXPECT_EQ (Label (rateValue).getText(), TempoSync::NoteValueText (rate)) << rate;
        EXPECT_EQ (TempoSync::NoteValueText ((float) Knob (syncedRateKnob).getValue()), TempoSync::NoteValueText (rate));
    }

    DrainMessages();
    EXPECT_TRUE (listener.TakeReports().empty());
}

TEST_F (LfoPanel, HoverShowsTheReadoutOfTheKnobUnderThePointer)
{
    panel.mouseEnter (MouseEventOn (Knob (phaseKnob)));
    EXPECT_TRUE (Label (phaseValue).isVisible());

    // From the phase knob to the FM knob.
    panel.mouseExit (MouseEventOn (Knob (phaseKnob)));
    panel.mouseEnter (MouseEventOn (Knob (fmKnob)));
    EXPECT_FALSE (Label (phaseValue).isVisible());
    EXPECT_TRUE (Label (fmValue).isVisible());
    panel.mouseExit (MouseEventOn (Knob (fmKnob)));
    EXPECT_FALSE (Label (fmValue).isVisible());

    panel.mouseEnter (MouseEventOn (Knob (freeRateKnob)));
    EXPECT_TRUE (Label (rateValue).isVisible());
    panel.mouseExit (MouseEventOn (Knob (freeRateKnob)));
    EXPECT_FALSE (Label (rateValue).isVisible());

    // Other components are not knobs.
    panel.mouseEnter (MouseEventOn (Box (waveformBox)));
    panel.mouseEnter (MouseEventOn (panel));
    EXPECT_FALSE (Label (phaseValue).isVisible() || Label (fmValue).isVisible() || Label (rateValue).isVisible());
}
