/*
 * Tests the VCA panel against a real processor and its MIDI-out manager. Each knob and button
 * reports an index and value to a recording listener. A settings button swaps the knobs for a
 * UIAuxOutput panel whose edits are written straight into the manager's target for this VCA,
 * without any message to the listener. SetOutputFormat writes that target only when its reason is
 * a user's choice, never on a refresh. Asynchronous notifications need DrainMessages before
 * anything is checked. The last test drives processBlock to show that a controller number chosen
 * on the panel changes the MIDI stream.
 */
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "TestHost.h"
#include "engine/MidiOutManager.h"
#include "ui/frame/QV_LookAndFeel_V1.h"
#include "ui/panels/UIAuxOutput.h"
#include "ui/panels/UIVca.h"

using namespace paneltest;

namespace
{
// Each test gets a fresh host and a panel numbered 2, whose output settings live in the manager's
// target 1; target 0 is a neighbour that the panel must leave alone.
class VcaPanelTest : public ::testing::Test
{
protected:
    // Queued messages are delivered before the recorder is added, so each test starts with an
    // empty record.
    void SetUp() override
    {
        DrainMessages();
        panel.AddListener (&recorder);
        panel.SetModuleNumber (2);
        panel.setSize (168, 139);
    }

    MidiOutManager& Manager() { return *host.processor->midiOutManager; }
    UIAuxOutput& Aux() { return OnlyChildOfType<UIAuxOutput> (panel); }
    juce::Slider& Knob (const char* id) { return Child<juce::Slider> (panel, id); }
    juce::ShapeButton& Button (const char* id) { return Child<juce::ShapeButton> (panel, id); }
    juce::ComboBox& AuxBox (const char* id) { return Child<juce::ComboBox> (Aux(), id); }

    void Click (const char* id)
    {
        Button (id).triggerClick();
        DrainMessages();
    }

    // Combo box ids start at 1, so controller number 20 is selected as id 21; the notification is
    // asynchronous, so it is drained right away.
    void Pick (const char* id, int number)
    {
        AuxBox (id).setSelectedId (number + 1, juce::sendNotificationAsync);
        DrainMessages();
    }

    // Types into the editable text of the combo box, the way the range boxes take numbers.
    void TypeInto (const char* id, const juce::String& text)
    {
        Type (ComboText (AuxBox (id)), text);
        DrainMessages();
    }

    // What the main panel's refresh pass does with a VCA panel while the full-refresh flag is set.
    void FullRefresh()
    {
        auto& manager = Manager();
        const int target = 1;
        host.processor->fullRefreshPending = true;
        // All six parameters are applied first; index 5 is then applied again from the manager's
        // active flag, so the power button ends up showing the target's state.
        for (int i = 0; i < 6; ++i)
            panel.SetParamFromProcessor (i, host.processor->GetParameter (OlvarinAudioProcessor::vca2Slots + i)->getValue());
        panel.SetParamFromProcessor (5, manager.GetTargetActive (target));
        panel.SetAuxMidiMapping (manager.GetTargetCcMsb (target), manager.GetTargetCcLsb (target), manager.GetTargetSysEx (target));
        panel.SetOutputName (manager.GetTargetName (target));
        // The refresh reason together with the raised flag must leave the stored target exactly as
        // it is; the FullRefresh test checks that.
        panel.SetOutputFormat (manager.GetOutMode(), UIVca::FormatChange::refresh);
        host.processor->fullRefreshPending = false;
        DrainMessages();
    }

    // A snapshot of one manager target for whole-value comparison; an lsb below 0 goes with HI RES
    // off, as the full-refresh test checks against the toggle.
    struct TargetState
    {
        int msb, lsb, min, max;
        juce::String sysEx, name;
        bool operator== (const TargetState& o) const
        {
            return msb == o.msb && lsb == o.lsb && min == o.min && max == o.max && sysEx == o.sysEx && name == o.name;
        }
    };

    // Target 1 by default, the target of the panel numbered 2.
    TargetState Target (int target = 1)
    {
        auto& m = Manager();
        return { m.GetTargetCcMsb (target), m.GetTargetCcLsb (target), m.GetTargetRangeMin (target),
                 m.GetTargetRangeMax (target), m.GetTargetSysEx (target), m.GetTargetName (target) };
    }

    // The host is declared before the panel, so the processor already exists when the panel is
    // built with it.
    testhost::Host host;
    UIVca panel { host.processor.get() };
    Recorder recorder;
};

TEST_F (VcaPanelTest, KnobsReportTheirIndexAndValueAndShowTheirValueText)
{
    struct Case
    {
        const char* knob;
        double value;
        int index;
        float sent;
        const char* text;
    };
    // The ctrl knob runs from -1 to 1 but reports (v + 1) / 2: -0.25 gives 0.375, while the other
    // knobs report their value unchanged. Every value text has two decimals.
    const Case cases[] = {
        { "gain", 0.25, 0, 0.25f, "0.25" },
        { "ctrl", -1.0, 1, 0.0f, "-1.00" },
        { "ctrl", 0.0, 1, 0.5f, "0.00" },
        { "ctrl", 1.0, 1, 1.0f, "1.00" },
        { "ctrl", -0.25, 1, 0.375f, "-0.25" },
        { "src1", 0.7, 2, 0.7f, "0.70" },
        { "src2", 0.3, 3, 0.3f, "0.30" },
    };

    for (const auto& c : cases)
    {
        Knob (c.knob).setValue (c.value, juce::sendNotificationSync);
        const auto messages = recorder.Take();
        ASSERT_EQ (messages.size(), 1u) << c.knob;
        EXPECT_EQ (messages[0].index, c.index) << c.knob;
        EXPECT_FLOAT_EQ (messages[0].value, c.sent) << c.knob;

        Hover (Knob (c.knob), true);
        // Counts visible labels showing exactly the expected text, so a second copy of the value
        // or a missing one both fail.
        const auto values = [&] { juce::StringArray shown; for (auto* child : panel.getChildren())
                                      if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && l->isVisible() && l->getText() == c.text)
                                          shown.add (l->getText());
                                  return shown; }();
        EXPECT_EQ (values.size(), 1) << c.knob << " shows " << c.text;
        Hover (Knob (c.knob), false);
    }
}

TEST_F (VcaPanelTest, DoubleClickReturnsKnobsToTheirCentres)
{
    for (const char* id : { "gain", "src1", "src2" })
    {
        Knob (id).setValue (0.9, juce::dontSendNotification);
        DoubleClick (Knob (id));
        EXPECT_EQ (Knob (id).getValue(), 0.5) << id;
    }

    // The ctrl knob's centre is 0, not 0.5, and its double-click is reported as the normalised
    // 0.5.
    Knob ("ctrl").setValue (0.9, juce::dontSendNotification);
    // Clears what the double-clicks above already reported, so only the ctrl knob's message is
    // compared.
    recorder.Take();
    DoubleClick (Knob ("ctrl"));
    EXPECT_EQ (Knob ("ctrl").getValue(), 0.0);
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, 1, 0.5f) }));
}

TEST_F (VcaPanelTest, OnlyTheGainKnobSendsGestures)
{
    DragKnob (Knob ("gain"), 40.0f);
    auto messages = recorder.Take();
    ASSERT_GE (messages.size(), 3u);
    EXPECT_EQ (messages.front(), Begin (&panel, 0));
    EXPECT_EQ (messages.back(), End (&panel, 0));
    // Between the begin and end gestures only change messages may appear.
    for (size_t i = 1; i + 1 < messages.size(); ++i)
        EXPECT_EQ (messages[i].kind, Message::changed);
    EXPECT_GT (Knob ("gain").getValue(), 0.0);

    // Dragging a source knob gives change messages for index 2 with no begin or end around them.
    DragKnob (Knob ("src1"), 40.0f);
    messages = recorder.Take();
    ASSERT_FALSE (messages.empty());
    for (const auto& m : messages)
        EXPECT_EQ (m, Changed (&panel, 2, m.value));
}

TEST_F (VcaPanelTest, RefreshSetsControlsSilently)
{
    // Processor values arrive normalised: 0.25 sets the bipolar ctrl knob to 2 × 0.25 − 1 = -0.5,
    // and its value label follows.
    panel.SetParamFromProcessor (1, 0.25f);
    EXPECT_EQ (Knob ("ctrl").getValue(), -0.5);
    ASSERT_NE (LabelWithText (panel, "-0.50"), nullptr);

    panel.SetParamFromProcessor (0, 0.8f);
    panel.SetParamFromProcessor (5, 1.0f);
    EXPECT_TRUE (Button ("power").getToggleState());
    panel.SetParamFromProcessor (5, 0.2f);
    EXPECT_FALSE (Button ("power").getToggleState());

    // GainOutMode has no control here, and unknown indices are ignored.
    panel.SetParamFromProcessor (4, 1.0f);
    panel.SetParamFromProcessor (17, 1.0f);
    EXPECT_EQ (Knob ("gain").getValue(), 0.8);

    // The scope button state can also be set from outside, and like every call above it must
    // report nothing.
    panel.SetScopeButtonState (true);
    EXPECT_TRUE (Button ("scope").getToggleState());

    DrainMessages();
    EXPECT_TRUE (recorder.messages.empty());
}

TEST_F (VcaPanelTest, ButtonsToggleAndReport)
{
    Click ("power");
    EXPECT_TRUE (Button ("power").getToggleState());
    Click ("power");
    Click ("scope");
    Click ("scope");
    // Power reports as parameter 5 with 1 or 0; the scope button sends text commands under index
    // 1000 instead of a value.
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, 5, 1.0f), Changed (&panel, 5, 0.0f),
                                                        Text (&panel, 1000, "ShowOscilloscope"),
                                                        Text (&panel, 1000, "HideOscilloscope") }));
}

TEST_F (VcaPanelTest, PowerButtonIsDrawnInTheAccentColourWhileOn)
{
    QV_LookAndFeel_V1 lookAndFeel;
    panel.setLookAndFeel (&lookAndFeel);
    // Pixels of the icon drawn mostly opaque in the accent's blue (the off colours are translucent white).
    const auto accentPixels = [&] {
        // A snapshot of the part of the panel where the power icon sits, drawn with the
        // look-and-feel.
        const auto image = panel.createComponentSnapshot ({ 8, 104, 14, 14 }, true, 1.0f);
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (const auto c = image.getPixelAt (x, y); c.getAlpha() > 0xc0 && c.getBlue() > c.getRed() + 100)
                    ++count;
        return count;
    };

    // With power off no pixel may pass the test; after one click more than ten must.
    EXPECT_EQ (accentPixels(), 0);
    Click ("power");
    EXPECT_GT (accentPixels(), 10);
    // Detached before the local look-and-feel goes out of scope, so the panel does not keep
    // pointing at a destroyed object.
    panel.setLookAndFeel (nullptr);
}

TEST_F (VcaPanelTest, SettingsViewSwapsKnobsForTheOutputSettings)
{
    // Hovering first puts a value label on screen, so the check at the end proves the view change
    // hides it.
    Hover (Knob ("gain"), true);
    Click ("settings");

    EXPECT_TRUE (Button ("settings").getToggleState());
    EXPECT_TRUE (Aux().isVisible());
    for (const char* id : { "gain", "ctrl", "src1", "src2" })
        EXPECT_FALSE (Knob (id).isVisible()) << id;
    EXPECT_FALSE (LabelWithText (panel, "GAIN")->isVisible());
    // The knob captions stay in place but fade to half opacity while the settings are shown.
    for (const char* caption : { "OUT\n", "CTRL\n", "1  SRC  2\n\n" })
        EXPECT_NEAR (LabelWithText (panel, caption)->getAlpha(), 0.5f, 0.01f) << caption;
    EXPECT_TRUE (Button ("power").isVisible());
    EXPECT_TRUE (Child<juce::Label> (panel, "title").isVisible());

    // A second click returns to the knobs with their captions fully opaque.
    Click ("settings");
    EXPECT_FALSE (Aux().isVisible());
    EXPECT_TRUE (Knob ("gain").isVisible());
    EXPECT_EQ (LabelWithText (panel, "OUT\n")->getAlpha(), 1.0f);

    // No value label survives the view change until the next hover.
    for (auto* child : panel.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
        {
            EXPECT_FALSE (label->getText().containsOnly ("0123456789.-")) << label->getText();
        }
    EXPECT_TRUE (recorder.messages.empty());
}

TEST_F (VcaPanelTest, TitleCarriesTheOutputName)
{
    auto& title = Child<juce::Label> (panel, "title");
    // With no output name the title shows only the module's prefix.
    EXPECT_EQ (title.getText(), "VCA2 > ");

    // Typed text reaches the listener upper-cased at index 7, while the label keeps the text as
    // typed.
    Type (title, "lead filter");
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Text (&panel, 7, "LEAD FILTER") }));
    EXPECT_EQ (title.getText(), "lead filter");

    // An empty name leaves the title as it is; setting a name from outside sends no message.
    panel.SetOutputName ({});
    EXPECT_EQ (title.getText(), "lead filter");
    panel.SetOutputName ("CUTOFF");
    EXPECT_EQ (title.getText(), "CUTOFF");
    EXPECT_TRUE (recorder.messages.empty());
}

TEST_F (VcaPanelTest, OutputSettingsGoStraightIntoThisVcasTarget)
{
    // Puts the settings panel into format 0, the controller format, before editing it.
    panel.SetOutputFormat (0, UIVca::FormatChange::refresh);
    const auto untouched = Target (0);

    Pick ("ccMsb", 20);
    EXPECT_EQ (Target().msb, 20);

    Child<juce::ToggleButton> (Aux(), "hiRes").triggerClick();
    DrainMessages();
    // With HI RES on, the LSB controller is the MSB plus 32, as in MIDI's 14-bit controller pairs
    // (20 gives 52), and the range maximum becomes 16383, the largest 14-bit value.
    EXPECT_EQ (Target().lsb, 52);
    EXPECT_EQ (Target().max, 16383);

    TypeInto ("rangeMin", "300");
    TypeInto ("rangeMax", "9000");
    EXPECT_EQ (Target().min, 300);
    EXPECT_EQ (Target().max, 9000);

    Type (Child<juce::Label> (Aux(), "sysExField"), "f0 43 xx f7");
    EXPECT_EQ (Target().sysEx, "f0 43 xx f7");
    // A SysEx string without its closing f7 is stored as empty.
    Type (Child<juce::Label> (Aux(), "sysExField"), "f0 43 xx");
    EXPECT_EQ (Target().sysEx, "");

    // The neighbouring target 0 must be exactly as it was before any of these edits.
    EXPECT_EQ (Target (0), untouched); // only this VCA's target
    EXPECT_TRUE (recorder.messages.empty()); // nothing of this reaches the main panel
}

TEST_F (VcaPanelTest, ControllerNumberChangeUnderHiResKeepsTheEngineRangeAsShown)
{
    panel.SetOutputFormat (0, UIVca::FormatChange::refresh);
    Child<juce::ToggleButton> (Aux(), "hiRes").triggerClick();
    DrainMessages();
    TypeInto ("rangeMin", "100");
    TypeInto ("rangeMax", "9000");

    // Under HI RES a new MSB moves the LSB with it (9 gives 41) but keeps the range the user
    // typed, in the engine and in the boxes alike.
    Pick ("ccMsb", 9);
    EXPECT_EQ (Target().msb, 9);
    EXPECT_EQ (Target().lsb, 41);
    EXPECT_EQ (Target().min, 100);
    EXPECT_EQ (Target().max, 9000);
    EXPECT_EQ (AuxBox ("rangeMin").getText(), "100");
    EXPECT_EQ (AuxBox ("rangeMax").getText(), "9000");
}

TEST_F (VcaPanelTest, CvRangeCommandsBecomeGainOutMode)
{
    auto& cvRange = AuxBox ("cvRange");
    for (int id = 1; id <= 3; ++id)
    {
        cvRange.setSelectedId (id, juce::sendNotificationAsync);
        DrainMessages();
        // Each cvRange entry is reported as parameter 4 with the entry's id as its value (1, 2 or
        // 3), not a normalised value.
        EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, 4, (float) id) }));
    }
}

TEST_F (VcaPanelTest, UnnumberedPanelWritesNoTarget)
{
    // Without SetModuleNumber the panel has no target, so its edits must leave target 0 as it was.
    UIVca unnumbered (host.processor.get());
    const auto before = Target (0);
    auto& aux = OnlyChildOfType<UIAuxOutput> (unnumbered);
    Child<juce::ComboBox> (aux, "ccMsb").setSelectedId (50, juce::sendNotificationAsync);
    Type (Child<juce::Label> (aux, "sysExField"), "f0 01 f7");
    DrainMessages();
    EXPECT_EQ (Target (0), before);

    // Without a processor the panel still works as a display.
    UIVca detached (nullptr);
    // These calls must run without a processor behind the panel.
    detached.SetModuleNumber (1);
    detached.SetOutputFormat (1, UIVca::FormatChange::chosenByUser);
    detached.SetParamFromProcessor (0, 0.3f);
}

TEST_F (VcaPanelTest, FullRefreshShowsTheTargetAndWritesNothing)
{
    struct Case
    {
        int outMode;
        TargetState stored;
    };
    // Stored values come back as they are, whatever the format: an inverted range, an lsb of -1
    // with HI RES off, and a 14-bit range shown while HI RES is on.
    const Case cases[] = {
        { 0, { 5, 37, 10, 100, "f0 41 xx f7", "CUTOFF" } },
        { 0, { 64, -1, 100, 10, "", "" } },           // an inverted 7-bit range
        { 1, { 5, -1, 10, 100, "f0 41 xx f7", "SYX" } },
        { 1, { 5, 37, 20, 9000, "f0 41 xx f7", "" } }, // as stored, even beyond 7 bits
        { 2, { 7, -1, 3, 4, "", "CV" } },
    };

    for (const auto& c : cases)
    {
        auto& m = Manager();
        m.SetOutMode (c.outMode);
        m.SetTargetCcMsb (c.stored.msb, 1);
        m.SetTargetCcLsb (c.stored.lsb, 1);
        m.SetTargetRangeMin (c.stored.min, 1);
        m.SetTargetRangeMax (c.stored.max, 1);
        m.SetTargetSysEx (c.stored.sysEx, 1);
        m.SetTargetName (c.stored.name, 1);

        // Does what the main panel does; afterwards the target must be unchanged, nothing
        // reported, and the aux panel must show the stored range, HI RES state and format.
        FullRefresh();

        EXPECT_EQ (Target(), c.stored) << c.outMode;
        EXPECT_TRUE (recorder.Take().empty()) << c.outMode;
        EXPECT_EQ (AuxBox ("rangeMin").getText(), juce::String (c.stored.min)) << c.outMode;
        EXPECT_EQ (AuxBox ("rangeMax").getText(), juce::String (c.stored.max)) << c.outMode;
        EXPECT_EQ (Child<juce::ToggleButton> (Aux(), "hiRes").getToggleState(), c.stored.lsb >= 0);
        EXPECT_EQ (Aux().GetOutputFormat(), c.outMode);
    }
}

TEST_F (VcaPanelTest, RefreshKeepsTheTargetEvenWhenTheFlagIsAlreadyCleared)
{
    // The main panel may take the full-refresh flag at the start of its pass; re-applying the manager's
    // own format is still a refresh.
    Manager().SetTargetRangeMin (10, 1);
    Manager().SetTargetRangeMax (100, 1);
    host.processor->fullRefreshPending = false;

    // A refresh reason alone, with the flag already cleared, must still keep 10 and 100 in the
    // target and in the boxes.
    panel.SetOutputFormat (Manager().GetOutMode(), UIVca::FormatChange::refresh);
    DrainMessages();
    EXPECT_EQ (Target().min, 10);
    EXPECT_EQ (Target().max, 100);
    EXPECT_EQ (AuxBox ("rangeMin").getText(), "10");
}

TEST_F (VcaPanelTest, ChoosingAnotherFormatStartsTheTargetOnItsFullRange)
{
    panel.SetOutputFormat (0, UIVca::FormatChange::refresh);
    Child<juce::ToggleButton> (Aux(), "hiRes").triggerClick();
    DrainMessages();
    ASSERT_EQ (Target().max, 16383);

    // As the main panel does: the VCA panels first, then the manager.
    panel.SetOutputFormat (1, UIVca::FormatChange::chosenByUser);
    // Choosing format 1 resets the target to its full 7-bit range of 0 to 127, which replaces the
    // 14-bit maximum set above.
    Manager().SetOutMode (1);
    EXPECT_EQ (Target().min, 0);
    EXPECT_EQ (Target().max, 127);

    panel.SetOutputFormat (0, UIVca::FormatChange::chosenByUser);
    Manager().SetOutMode (0);
    // Returning to format 0 by choice gives 16383 again, because the target still has an LSB.
    EXPECT_EQ (Target().max, 16383); // HI RES is still on in the controller format
}

TEST_F (VcaPanelTest, TheReasonGivenNotTheManagersModeDecidesWhetherTheTargetIsWritten)
{
    // The main panel may tell the manager before or after its VCA panels: a refresh never writes the
    // target, and a user's choice starts it on the full range, the same format chosen again included.
    using Change = UIVca::FormatChange;
    struct Case
    {
        bool managerFirst;
        Change change;
        int from, to;
    };
    // Each case starts from a target range of 10 to 100; a refresh must keep it in either order of
    // calls, and a choice must reset it to 0 to 127, even when the format chosen is the one
    // already set.
    const Case cases[] = {
        { true, Change::refresh, 0, 1 },       { false, Change::refresh, 0, 1 },
        { true, Change::refresh, 1, 0 },       { false, Change::refresh, 1, 0 },
        { true, Change::refresh, 1, 1 },       { false, Change::refresh, 0, 0 },
        { true, Change::chosenByUser, 0, 1 },  { false, Change::chosenByUser, 0, 1 },
        { true, Change::chosenByUser, 1, 1 },  { false, Change::chosenByUser, 0, 0 },
    };

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.managerFirst ? "manager first " : "panels first ") + juce::String (c.from)
                          + " > " + juce::String (c.to) + (c.change == Change::refresh ? " refresh" : " chosen");
        Manager().SetOutMode (c.from);
        Manager().SetTargetRangeMin (10, 1);
        Manager().SetTargetRangeMax (100, 1);
        // Puts the panel into the starting format without writing the target.
        panel.SetOutputFormat (c.from, Change::refresh);

        if (c.managerFirst)
            Manager().SetOutMode (c.to);
        panel.SetOutputFormat (c.to, c.change);
        if (! c.managerFirst)
            Manager().SetOutMode (c.to);
        DrainMessages();

        const bool refresh = c.change == Change::refresh;
        EXPECT_EQ (Target().min, refresh ? 10 : 0) << name;
        EXPECT_EQ (Target().max, refresh ? 100 : 127) << name;
        EXPECT_EQ (AuxBox ("rangeMin").getText(), refresh ? "10" : "0") << name;
        EXPECT_EQ (AuxBox ("rangeMax").getText(), refresh ? "100" : "127") << name;
        EXPECT_EQ (Aux().GetOutputFormat(), c.to) << name;
    }

    EXPECT_TRUE (recorder.messages.empty());
}

TEST_F (VcaPanelTest, RealMouseHoverDragAndClickThroughAWindow)
{
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    // Value labels are picked out by their height of 10 and their numeric text; the x position
    // tells which knob's value is showing.
    const auto visibleValues = [this] {
        juce::StringArray shown;
        for (auto* child : panel.getChildren())
            if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && l->isVisible() && l->getBounds().getHeight() == 10
                                                              && l->getText().containsOnly ("0123456789.-"))
                shown.add (juce::String (l->getX()));
        return shown;
    };

    PeerMouse mouse (panel);
    mouse.Move (Knob ("gain"));
    EXPECT_EQ (visibleValues(), juce::StringArray ("82"));
    mouse.Move (Knob ("ctrl"));
    EXPECT_EQ (visibleValues(), juce::StringArray ("121"));

    recorder.Take();
    // A real drag through the window must send gestures for gain as a direct drag does, and plain
    // changes for src2 at index 3.
    mouse.DragUp (Knob ("gain"), 30);
    auto messages = recorder.Take();
    ASSERT_GE (messages.size(), 3u);
    EXPECT_EQ (messages.front(), Begin (&panel, 0));
    EXPECT_EQ (messages.back(), End (&panel, 0));

    mouse.DragUp (Knob ("src2"), 30);
    messages = recorder.Take();
    ASSERT_FALSE (messages.empty());
    for (const auto& m : messages)
        EXPECT_EQ (m, Changed (&panel, 3, m.value));

    mouse.Click (Button ("power"));
    DrainMessages();
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, 5, 1.0f) }));
}

//==============================================================================
// Through the processor as a host runs it: the panel's settings change what processBlock sends.
TEST (VcaPanelStream, ControllerNumberChosenOnThePanelChangesTheStream)
{
    testhost::Host host;
    auto& manager = *host.processor->midiOutManager;
    // An index one past the last device name selects the host as the output.
    manager.SelectDevice (manager.GetDeviceNames().size()); // to the host

    UIVca panel (host.processor.get());
    panel.SetModuleNumber (1);
    auto& aux = OnlyChildOfType<UIAuxOutput> (panel);

    host.Set ("VCA1:InitalGain", 0.5f);
    auto sent = testhost::ControllersOfAPeriod (host);
    ASSERT_FALSE (sent.empty());
    // Before any choice on the panel the gain leaves on controller 1.
    EXPECT_EQ (sent.back().getControllerNumber(), 1);

    // Selects controller 7: the id is the controller number plus 1.
    Child<juce::ComboBox> (aux, "ccMsb").setSelectedId (7 + 1, juce::sendNotificationAsync);
    DrainMessages();
    host.Set ("VCA1:InitalGain", 0.1f);
    sent = testhost::ControllersOfAPeriod (host);
    ASSERT_FALSE (sent.empty());
    for (const auto& m : sent)
        EXPECT_EQ (m.getControllerNumber(), 7);

    // HI RES: every value leaves as an MSB/LSB pair on 7 and 39.
    Child<juce::ToggleButton> (aux, "hiRes").triggerClick();
    DrainMessages();
    host.Set ("VCA1:InitalGain", 0.6f);
    sent = testhost::ControllersOfAPeriod (host);
    ASSERT_FALSE (sent.empty());
    // Messages come in pairs, so an odd count already means a lost half.
    ASSERT_EQ (sent.size() % 2, 0u);
    for (size_t i = 0; i < sent.size(); i += 2)
    {
        EXPECT_EQ (sent[i].getControllerNumber(), 7);
        EXPECT_EQ (sent[i + 1].getControllerNumber(), 39);
    }
}
} // namespace
