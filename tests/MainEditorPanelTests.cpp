// The main panel between the module panels and the processor: each panel's report lands on the right
// host parameter (with the host's gestures where they belong), MIDI settings reach the MIDI objects,
// the view buttons switch views and store them, and the refresh pass brings a restored state back.

#include "EditorTestSupport.h"
#include "MessageLoop.h"
#include "ParamRecorder.h"

#include "engine/MidiInModule.h"
#include "engine/MidiOutManager.h"
#include "engine/OlvarinAudioProcessor.h"
#include "ui/frame/UIBackgroundGrid.h"

#include <map>
#include <vector>

namespace
{
// What the host hears of its parameters: value changes and gestures, by parameter name.
struct HostEar : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float value) override
    {
        // The index is resolved through the processor's own parameter list, and values are
        // appended in arrival order so a test can compare the whole sequence the host saw for one
        // parameter.
        values[p->getParameters()[index]->getName (100)].push_back (value);
    }
    // Structural changes are ignored; only parameter values and gestures are recorded.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Begins and ends share one list with a prefix, so a test can check their order as well as
    // their count.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        gestures.push_back ("begin " + p->getParameters()[index]->getName (100));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        gestures.push_back ("end " + p->getParameters()[index]->getName (100));
    }

    std::map<juce::String, std::vector<float>> values;
    std::vector<juce::String> gestures;
};

class MainPanelFixture : public editortest::EditorFixture
{
protected:
    // The ear is attached only after the editor is open, so whatever opening the editor sends to
    // the processor is not recorded.
    void SetUp() override
    {
        OpenEditor();
        host.processor->addListener (&ear);
    }

    // The ear is detached before the base teardown runs, so nothing that teardown does reaches it.
    void TearDown() override
    {
        host.processor->removeListener (&ear);
        EditorFixture::TearDown();
    }

    // The message is made to look as if it came from the panel child with that ID, which is how
    // the main panel tells its senders apart.
    void Send (const juce::String& panel, int index, float value)
    {
        MainPanel().ComponentParamChanged (PanelChild (panel), index, value);
    }

    juce::Button& Button (const juce::String& id) { return *dynamic_cast<juce::Button*> (PanelChild (id)); }
    UIBackgroundGrid& Grid() { return *dynamic_cast<UIBackgroundGrid*> (PanelChild ("backgroundGrid")); }

    // A click as the mouse makes it: through the button's own click path and the message loop.
    void Click (const juce::String& id)
    {
        auto& button = Button (id);
        int calls = 0;
        button.onClick = [&calls] { ++calls; };
        button.triggerClick();
        testloop::PumpUntil ([&calls] { return calls != 0; }, 1000);

        button.onClick = nullptr;
        // Being in a helper, a failed ASSERT ends only this helper; the calling test goes on.
        ASSERT_EQ (calls, 1) << id;
    }

    HostEar ear;
};
} // namespace

TEST_F (MainPanelFixture, KnobsOfModulePanelsSetTheirModulesParametersWithGestures)
{
    struct Case { const char* panel; int index; const char* parameter; };
    const Case cases[] = {
        { "lfoPanel1", 0, "LFO1:Rate" },          { "lfoPanel3", 3, "LFO3:FmAmount" },
        { "egPanel2", 0, "EG2:Attack" },          { "egPanel4", 3, "EG4:Release" },
        { "slopePanel2", 0, "DelaySlope2:Time" }, { "vcaPanel1", 0, "VCA1:InitalGain" },
        { "vcaPanel4", 3, "VCA4:SRCAmount2" },
    };

    for (const auto& c : cases)
    {
        // The ear is reset for each case, so the expectations see only that case's traffic.
        ear = {};
        auto& panel = MainPanel();
        panel.ComponentParamGestureBegin (PanelChild (c.panel), c.index);
        Send (c.panel, c.index, 0.25f);
        Send (c.panel, c.index, 0.75f);
        panel.ComponentParamGestureEnd (PanelChild (c.panel), c.index);

        // getValue is the normalised value, so it shows the last of the two sends.
        EXPECT_FLOAT_EQ (Param (c.parameter).getValue(), 0.75f) << c.parameter;
        EXPECT_EQ (ear.values[c.parameter], (std::vector<float> { 0.25f, 0.75f })) << c.parameter;
        // There is exactly one begin and one end, and the values were sent between them.
        EXPECT_EQ (ear.gestures, (std::vector<juce::String> { juce::String ("begin ") + c.parameter,
                                                              juce::String ("end ") + c.parameter })) << c.parameter;
    }
}

TEST_F (MainPanelFixture, ChoicesAreStoredByKindWithoutTellingTheHost)
{
    struct Case { const char* panel; int index; float sent; const char* parameter; float realValue; };
    const Case cases[] = {
        { "lfoPanel2", 1, 3.0f, "LFO2:Waveform", 3.0f },       // choice
        { "lfoPanel2", 1, 3.9f, "LFO2:Waveform", 3.0f },       // truncated, not rounded
        { "lfoPanel1", 7, 16.0f, "LFO1:RatioNum", 16.0f },     // a real value within the range
        { "vcaPanel3", 4, 5.0f, "VCA3:GainOutMode", 3.0f },    // clamped to the top of the range
        { "egPanel1", 5, 0.7f, "EG1:Synced", 0.0f },           // a 0..1 choice, truncated too
        { "routingView", 5, -1.0f, "ROUTE5", 0.0f },           // a route below the first source
        { "routingView", 21, 29.0f, "ROUTE21", 29.0f },
        { "routingView", 2, 1.0e30f, "ROUTE2", 29.0f },        // nonsense from a panel stays in range
        { "waveformController", 0, 4.0f, "WaveeditorWindowSelected", 4.0f },
    };

    for (const auto& c : cases)
    {
        ear = {};
        Send (c.panel, c.index, c.sent);
        auto& p = Param (c.parameter);
        // Ranged parameters are compared by real value, the others by integer. For example, 3.9
        // sent to LFO2:Waveform reads back as 3, and 5 sent to VCA3:GainOutMode reads back as the
        // top value, 3.
        const float actual = p.kind == GenericParameter::kindRanged ? p.GetRealValue() : (float) p.GetIntegerValue();
        EXPECT_FLOAT_EQ (actual, c.realValue) << c.parameter << " from " << c.sent;
        // None of these choices reaches the host as a parameter change.
        EXPECT_TRUE (ear.values.empty()) << c.parameter;
    }

    // Indices beyond a module's parameters and messages from unknown senders change nothing.
    juce::MemoryBlock before, after;
    // The whole saved state is compared, so any parameter touched by a stray message would show.
    // ROUTE21 is the last route and index 22 lies past it; the last two messages come from the
    // main panel itself and from no sender at all.
    host.processor->getStateInformation (before);
    Send ("routingView", 22, 3.0f);
    Send ("waveformController", 11, 1.0f);
    Send ("lfoPanel1", -1, 1.0f);
    MainPanel().ComponentParamChanged (&MainPanel(), 0, 1.0f);
    MainPanel().ComponentParamChanged (nullptr, 0, 1.0f);
    host.processor->getStateInformation (after);
    EXPECT_EQ (before, after);
}

TEST_F (MainPanelFixture, OnlyAutomatableKnobsOfTheFourModuleKindsMakeHostGestures)
{
    auto& panel = MainPanel();
    // The crossfader is not among the four module kinds, and LFO1's index 1 is the Waveform
    // choice.
    panel.ComponentParamGestureBegin (PanelChild ("xfadePanel"), 1);
    panel.ComponentParamGestureEnd (PanelChild ("xfadePanel"), 1);
    panel.ComponentParamGestureBegin (PanelChild ("lfoPanel1"), 1);     // Waveform is not automatable
    panel.ComponentParamGestureEnd (PanelChild ("lfoPanel1"), 1);
    // The routing view is not a module panel, and a begin with no end still produces nothing.
    panel.ComponentParamGestureBegin (PanelChild ("routingView"), 0);
    EXPECT_TRUE (ear.gestures.empty());

    // The crossfader's values still reach the host.
    Send ("xfadePanel", 1, 0.4f);
    // Only the gestures are withheld; the value still reaches the host.
    EXPECT_EQ (ear.values["XFADE1:SRCMix"], std::vector<float> { 0.4f });
}

TEST_F (MainPanelFixture, MidiSettingsReachTheMidiObjects)
{
    auto& out = *host.processor->midiOutManager;
    // This collects GainOutMode from all four VCAs, so a test can check that one MIDI setting
    // rewrites each of them.
    auto gainOutModes = [this]
    {
        std::vector<int> modes;
        for (int n = 1; n <= 4; ++n)
            modes.push_back (Param ("VCA" + juce::String (n) + ":GainOutMode").GetIntegerValue());
        return modes;
    };

    // Out mode 2 sets every VCA's gain output mode to 1, and out mode 0 sets each one to 2.
    Send ("midiSelectorPanel", 2, 2.0f);
    EXPECT_EQ (out.GetOutMode(), 2);
    EXPECT_EQ (gainOutModes(), (std::vector<int> { 1, 1, 1, 1 }));

    Send ("midiSelectorPanel", 2, 0.0f);
    EXPECT_EQ (out.GetOutMode(), 0);
    EXPECT_EQ (gainOutModes(), (std::vector<int> { 2, 2, 2, 2 }));

    // The out-of-range mode 7 leaves the manager at mode 0.
    Send ("midiSelectorPanel", 2, 7.0f);
    EXPECT_EQ (out.GetOutMode(), 0);

    Send ("midiSelectorPanel", 1, 9.0f);
    EXPECT_EQ (out.GetChannel(), 9);
    Send ("midiSelectorPanel", 3, 64.0f);
    EXPECT_EQ (out.GetMsgRate(), 64);

    // Index 1 of the MIDI-in panel sets the CC number of slot 1. Index 2 leaves slot 0 at its
    // value of 1.
    Send ("midiInPanel", 1, 74.0f);
    EXPECT_EQ (host.processor->midiIn->GetCcNumber (1), 74);
    Send ("midiInPanel", 2, 11.0f);
    EXPECT_EQ (host.processor->midiIn->GetCcNumber (0), 1);

    // Text index 7 from vcaPanel2 names MIDI target 1, one below the panel's number.
    MainPanel().ComponentTextParamChanged (PanelChild ("vcaPanel2"), 7, "Cutoff");
    EXPECT_EQ (out.GetTargetName (1), "Cutoff");
}

TEST_F (MainPanelFixture, TextCommandsSwitchScopesAndClimbToTheEditor)
{
    auto& panel = MainPanel();
    // Scope commands travel on index 1000; the same text on index 0 is ignored.
    panel.ComponentTextParamChanged (PanelChild ("vcaPanel3"), 1000, "ShowOscilloscope");
    EXPECT_EQ (Param ("ViewScope3").GetIntegerValue(), 1);
    panel.ComponentTextParamChanged (PanelChild ("vcaPanel3"), 1000, "HideOscilloscope");
    EXPECT_EQ (Param ("ViewScope3").GetIntegerValue(), 0);
    panel.ComponentTextParamChanged (PanelChild ("vcaPanel3"), 0, "ShowOscilloscope");
    EXPECT_EQ (Param ("ViewScope3").GetIntegerValue(), 0);

    // With every trace hidden and the waveform editor off the grid shows nothing; one trace brings
    // the scope grid back.
    Editor().timerCallback();
    for (const char* vca : { "vcaPanel1", "vcaPanel2", "vcaPanel3", "vcaPanel4" })
        panel.ComponentTextParamChanged (PanelChild (vca), 1000, "HideOscilloscope");
    EXPECT_FALSE (Grid().IsScopeGridOn());
    EXPECT_FALSE (Grid().IsWaveEditorGridOn());
    panel.ComponentTextParamChanged (PanelChild ("vcaPanel3"), 1000, "ShowOscilloscope");
    EXPECT_TRUE (Grid().IsScopeGridOn());

    paramtest::Recorder editorSide;
    panel.AddListener (&editorSide);
    // Text from the sequencer's panel is passed on to the main panel's own listeners, with the
    // main panel as its source. The same text from a VCA panel is not passed on.
    panel.ComponentTextParamChanged (PanelChild ("caldrinModulePanel"), 0, "LoadVX8");
    panel.ComponentTextParamChanged (PanelChild ("vcaPanel1"), 0, "LoadVX8");
    const auto heard = editorSide.TextMessages();
    ASSERT_EQ (heard.size(), 1u);
    EXPECT_EQ (heard[0].source, &panel);
    EXPECT_EQ (heard[0].index, 0);
    EXPECT_EQ (heard[0].text, "LoadVX8");
}

TEST_F (MainPanelFixture, ViewButtonsSwitchBetweenWaveEditorAndRouting)
{
    auto* waveEditor = PanelChild ("waveformController");
    // A tick first, so the views start from the stored parameters.
    Editor().timerCallback();

    Click ("waveEditorButton");
    EXPECT_TRUE (waveEditor->isVisible());
    EXPECT_TRUE (Button ("waveEditorButton").getToggleState());
    EXPECT_TRUE (Grid().IsWaveEditorGridOn());
    EXPECT_EQ (Param ("ViewWaveEditor").GetIntegerValue(), 1);

    Click ("waveEditorButton");
    EXPECT_FALSE (waveEditor->isVisible());
    EXPECT_FALSE (Button ("waveEditorButton").getToggleState());
    // Hiding the wave editor with its own button leaves ViewWaveEditor at 1; only switching to
    // routing later clears it.
    EXPECT_EQ (Param ("ViewWaveEditor").GetIntegerValue(), 1);
    EXPECT_EQ (Param ("ViewRouting").GetIntegerValue(), 0);
    EXPECT_FALSE (Grid().IsWaveEditorGridOn());
    EXPECT_TRUE (Grid().IsScopeGridOn()); // the first VCA's trace is shown by default

    Click ("waveEditorButton");
    // The wave editor is opened again first, so the routing button must also turn it off.
    Click ("routingButton");
    EXPECT_FALSE (waveEditor->isVisible());
    EXPECT_TRUE (Button ("routingButton").getToggleState());
    EXPECT_FALSE (Button ("waveEditorButton").getToggleState());
    EXPECT_EQ (Param ("ViewRouting").GetIntegerValue(), 1);
    EXPECT_EQ (Param ("ViewWaveEditor").GetIntegerValue(), 0);
}

TEST_F (MainPanelFixture, TheLayoutIsFixedWhateverThePanelsSize)
{
    struct Case { const char* id; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { "backgroundGrid", { 0, 340, 840, 176 } }, { "lfoPanel1", { 104, 8, 80, 328 } },
        { "egPanel4", { 680, 8, 56, 328 } },        { "slopePanel2", { 392, 168, 56, 152 } },
        { "vcaPanel1", { 0, 533, 168, 139 } },      { "xfadePanel", { 672, 533, 168, 139 } },
        { "routingView", { 0, 326, 841, 210 } },    { "waveformController", { 91, 340, 749, 176 } },
        { "seqOutLabel4", { 817, 314, 24, 10 } },   { "outLabel7", { 146, 314, 39, 10 } },
    };

    // Both sizes give the same child bounds, so no child follows the panel's size.
    for (const auto size : { juce::Point<int> { 600, 400 }, juce::Point<int> { 840, 696 } })
    {
        MainPanel().setSize (size.x, size.y);

        for (const auto& c : cases)
            EXPECT_EQ (PanelChild (c.id)->getBounds(), c.bounds) << c.id;
    }

    // After the last resize, the panel sits 24 pixels down in the editor.
    EXPECT_EQ (MainPanel().getBounds(), juce::Rectangle<int> (0, 24, 840, 696).withSize (840, 696));
}

TEST_F (MainPanelFixture, AStateRestoredWhileTheEditorIsOpenShowsAfterOneTick)
{
    auto& processor = *host.processor;
    // The first tick consumes any refresh that opening the editor left pending.
    Editor().timerCallback();
    EXPECT_FALSE (processor.fullRefreshPending.load());
    EXPECT_FALSE (PanelChild ("waveformController")->isVisible());   // the stored view: neither

    // A state that asks for both views at once, restored as a host does on its own thread.
    host.Set ("ViewRouting", 1.0f);
    host.Set ("ViewWaveEditor", 1.0f);
    juce::MemoryBlock bothViews;
    processor.getStateInformation (bothViews);
    host.Set ("ViewRouting", 0.0f);
    host.Set ("ViewWaveEditor", 0.0f);
    Editor().timerCallback();

    // A restore on another thread does not touch the UI; it only raises fullRefreshPending for the
    // editor's timer.
    std::thread hostThread ([&] { processor.setStateInformation (bothViews.getData(), (int) bothViews.getSize()); });
    hostThread.join();
    EXPECT_TRUE (processor.fullRefreshPending.load());

    // One tick handles the pending refresh. Of the two views asked for, the wave editor is the one
    // shown.
    Editor().timerCallback();
    EXPECT_FALSE (processor.fullRefreshPending.load());
    EXPECT_TRUE (PanelChild ("waveformController")->isVisible());
    EXPECT_TRUE (Button ("waveEditorButton").getToggleState());
    EXPECT_TRUE (Grid().IsWaveEditorGridOn());
}

TEST_F (MainPanelFixture, OpeningTheEditorLeavesTheMidiTargetsAsStored)
{
    auto& out = *host.processor->midiOutManager;
    // The targets are set while no editor exists, so opening one afterwards is the only thing that
    // could overwrite them.
    CloseEditor();

    for (int t = 0; t < 4; ++t)
    {
        // Each target gets its own values, so settings that land on the wrong target would show.
        out.SetTargetRangeMin (10 + t, t);
        out.SetTargetRangeMax (100 + t, t);
        out.SetTargetCcMsb (20 + t, t);
    }

    out.SetTargetSysEx ("f0 7d 01 xx f7", 2);

    OpenEditor();
    // Two ticks, so any refresh pass queued by opening the editor has run.
    Editor().timerCallback();
    Editor().timerCallback();

    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ (out.GetTargetRangeMin (t), 10 + t);
        EXPECT_EQ (out.GetTargetRangeMax (t), 100 + t);
        EXPECT_EQ (out.GetTargetCcMsb (t), 20 + t);
    }

    EXPECT_EQ (out.GetTargetSysEx (2), "f0 7d 01 xx f7");
}

TEST_F (MainPanelFixture, HostAutomationShowsOnTheNextTickAndOtherValuesOnTheNextFullRefresh)
{
    auto& processor = *host.processor;
    Editor().timerCallback();

    // The gain knob is found by its component ID inside the panel.
    auto* gainKnob = dynamic_cast<juce::Slider*> (PanelChild ("vcaPanel2")->findChildWithID ("gain"));
    ASSERT_NE (gainKnob, nullptr);

    // The LFO's frequency mode box: the one that offers FREE among its items.
    juce::ComboBox* modeBox = nullptr;
    // If several boxes offer FREE, the last one found is used.
    for (auto* child : PanelChild ("lfoPanel1")->getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            for (int i = 0; i < box->getNumItems(); ++i)
                if (box->getItemText (i) == "FREE")
                    modeBox = box;
    ASSERT_NE (modeBox, nullptr);
    const auto modeBefore = modeBox->getText();

    // The host automates the gain and changes the mode from its own thread.
    auto& mode = Param ("LFO1:Mode");
    // The new mode is always different from the current one: 0 becomes 2, and any other value
    // becomes 0.
    const float otherMode = mode.NormalisedFromInteger (mode.GetIntegerValue() == 0 ? 2 : 0);
    std::thread hostThread ([&]
    {
        // Gain is set with host notification, like automation, while the mode is set without it.
        Param ("VCA2:InitalGain").setValueNotifyingHost (0.8f);
        mode.setValue (otherMode);
    });
    hostThread.join();

    // A plain tick shows the automated gain but leaves the mode box unchanged.
    Editor().timerCallback();
    EXPECT_NEAR (gainKnob->getValue(), 0.8, 1e-6);
    EXPECT_EQ (modeBox->getText(), modeBefore);

    // Forcing the full-refresh flag makes the next tick bring the mode box up to date.
    processor.fullRefreshPending = true;
    Editor().timerCallback();
    EXPECT_NE (modeBox->getText(), modeBefore);
}
