// The routing view, the MIDI output bar and the oscilloscope inside the real editor: mouse patching
// lands in the routing parameters and the engine's inputs, the bar's choices reach the MIDI output so
// that blocks put out the VCAs' controllers, and the scope draws the processor's rings.

#include "EditorTestSupport.h"
#include "TestDisplay.h"
#include "TestMouse.h"

#include "engine/EnvelopeGenerator.h"
#include "engine/LfoModule.h"
#include "engine/MidiOutManager.h"
#include "engine/VcaModule.h"
#include "ui/panels/UIAuxOutput.h"
#include "ui/panels/UIMidiSelector.h"
#include "ui/panels/UIRoutingProcessor.h"
#include "ui/panels/UIWaveformDisplay.h"

#include <vector>

namespace
{
class EditorPatchingTest : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        OpenEditor();
        Tick(); // the first pass after the panel is built copies everything
    }

    void Tick() { MainPanel().timerCallback(); }

    UIRoutingProcessor& View() { return *dynamic_cast<UIRoutingProcessor*> (PanelChild ("routingView")); }
    UIMidiSelector& Bar() { return *dynamic_cast<UIMidiSelector*> (PanelChild ("midiSelectorPanel")); }
    UIWaveformDisplay& Scope() { return *dynamic_cast<UIWaveformDisplay*> (PanelChild ("scopeDisplay")); }

    // A jack's centre in the editor's coordinates, wherever the editor's scale puts it.
    juce::Point<int> Jack (UIRoutingPinDown* pin)
    {
        EXPECT_NE (pin, nullptr);
        return Editor().getLocalPoint (pin, pin->getLocalBounds().getCentre());
    }
    juce::Point<int> Source (int number) { return Jack (View().FindSourcePin (number)); }
    juce::Point<int> Destination (int route) { return Jack (View().FindDestinationPin (route)); }

    int Route (int r) { return Param ("ROUTE" + juce::String (r)).GetIntegerValue(); }
    std::vector<int> Routes()
    {
        std::vector<int> all;
        for (int r = 0; r < OlvarinAudioProcessor::numRoutes; ++r)
            all.push_back (Route (r));
        return all;
    }

    // What the user's choice in a popup does to a box.
    static void Choose (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }
};
} // namespace

TEST_F (EditorPatchingTest, DraggingCablesSetsTheRoutesTheEngineFollows)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    auto& processor = *host.processor;
    // The default patch shows its one cable: the first LFO into the first VCA.
    ASSERT_EQ (View().GetCables().size(), 1u);
    EXPECT_EQ (View().GetCables()[0].sourcePin->GetPinId(), 11);
    EXPECT_EQ (View().GetCables()[0].destinationPin->GetPinId(), 7);

    testmouse::PeerMouse mouse (Editor());
    ASSERT_TRUE (mouse.IsReady());

    mouse.Drag (Source (13), Destination (10)); // LFO 2 into VCA 2's first source
    EXPECT_EQ (Route (10), 13);
    EXPECT_EQ (processor.vcas[1]->GetSrc1Input(), processor.lfos[1]->GetOutputAddress());

    mouse.Drag (Destination (10), Source (15)); // replaced, dragging upwards
    EXPECT_EQ (Route (10), 15);
    EXPECT_EQ (processor.vcas[1]->GetSrc1Input(), processor.lfos[2]->GetOutputAddress());

    const auto before = Routes();
    mouse.Drag (Source (11), Source (13));            // two outputs
    mouse.Drag (Destination (9), Destination (12));   // two inputs
    mouse.Drag (Source (11), { 420, 430 });           // the empty field
    mouse.Drag (Source (11), { -40, 900 });           // off the editor
    EXPECT_EQ (Routes(), before);
    EXPECT_EQ (View().GetCables().size(), 2u);

    // Double click on a drawn cable takes it away (the routing view is on by default).
    EXPECT_TRUE (View().IsRoutingViewActive());
    Editor().createComponentSnapshot (Editor().getLocalBounds());
    const auto* s = View().FindSourcePin (15);
    const auto* d = View().FindDestinationPin (10);
    const juce::Point<float> p0 (s->getX() + 6.0f, s->getY() + 6.0f), p3 (d->getX() + 6.0f, d->getY() + 6.0f);
    const juce::Point<float> p1 ((float) s->getX(), 105.0f), p2 ((float) d->getX(), 105.0f);
    const auto middle = Editor().getLocalPoint (&View(), ((p0 + p3) * 0.125f + (p1 + p2) * 0.375f).roundToInt());
    mouse.Move (middle);
    mouse.DoubleClick (middle);
    EXPECT_EQ (Route (10), 0);
    EXPECT_EQ (processor.vcas[1]->GetSrc1Input(), nullptr);

    // With the ROUTING button off, cables still connect by dragging.
    auto* routingButton = PanelChild ("routingButton");
    mouse.Click (Editor().getLocalPoint (routingButton, routingButton->getLocalBounds().getCentre()));
    EXPECT_FALSE (View().IsRoutingViewActive());
    mouse.Drag (Source (24), Destination (18));
    EXPECT_EQ (Route (18), 24);
    EXPECT_EQ (Route (7), 11);
}

TEST_F (EditorPatchingTest, AFullRefreshRebuildsTheCablesFromTheRoutes)
{
    auto& processor = *host.processor;
    host.Set ("ROUTE9", Param ("ROUTE9").NormalisedFromInteger (1));   // EG 1 into VCA 1's control
    host.Set ("ROUTE21", Param ("ROUTE21").NormalisedFromInteger (24)); // the crossfader into its own control
    host.Set ("ROUTE8", Param ("ROUTE8").NormalisedFromInteger (2));   // the inverted EG 1: no jack
    host.Set ("ROUTE7", 0.0f);

    Tick(); // not a full refresh: the cables stay as they were
    ASSERT_EQ (View().GetCables().size(), 1u);

    processor.fullRefreshPending = true;
    Tick();

    std::vector<std::pair<int, int>> cables;
    for (const auto& cable : View().GetCables())
        cables.emplace_back (cable.destinationPin->GetPinId(), cable.sourcePin->GetPinId());
    EXPECT_EQ (cables, (std::vector<std::pair<int, int>> { { 9, 1 }, { 21, 24 } }));

    // Stored back unchanged; the route without a jack stays in force.
    EXPECT_EQ (Route (9), 1);
    EXPECT_EQ (Route (21), 24);
    EXPECT_EQ (Route (8), 2);
    EXPECT_EQ (processor.vcas[0]->GetSrc2Input(), processor.envelopes[0]->GetInvertedOutputAddress());
    EXPECT_FALSE (View().FindSourcePin (11)->IsConnected());
}

// A host may restore a state on its own thread while the editor's full refresh rebuilds the cables.
// Here the restore lands at the worst moment, as the view reports the route it has just rebuilt (a
// listener added after the main panel hears each report first): the restored route must stay.
TEST_F (EditorPatchingTest, ARestoreLandingWhileTheCablesAreRebuiltKeepsItsRoutes)
{
    auto& processor = *host.processor;
    host.Set ("ROUTE10", Param ("ROUTE10").NormalisedFromInteger (13));
    juce::MemoryBlock restored;
    processor.getStateInformation (restored);
    host.Set ("ROUTE10", Param ("ROUTE10").NormalisedFromInteger (15));

    struct RestoreOnReport : ComponentParamChangedListener
    {
        std::function<void()> restore;
        void ComponentParamChanged (juce::Component*, int route, float) override
        {
            if (route == 10 && restore != nullptr)
                std::exchange (restore, nullptr)();
        }
        void ComponentParamGestureBegin (juce::Component*, int) override {}
        void ComponentParamGestureEnd (juce::Component*, int) override {}
        void ComponentTextParamChanged (juce::Component*, int, juce::String) override {}
    } hook;

    hook.restore = [&] { processor.setStateInformation (restored.getData(), (int) restored.getSize()); };
    View().AddListener (&hook);
    processor.fullRefreshPending = true;
    Tick();
    ASSERT_EQ (hook.restore, nullptr);
    EXPECT_EQ (Route (10), 13);

    Tick(); // the restore's own full refresh
    EXPECT_EQ (Route (10), 13);
    EXPECT_EQ (processor.vcas[1]->GetSrc1Input(), processor.lfos[1]->GetOutputAddress());
}

TEST_F (EditorPatchingTest, ChoosingTheHostMakesBlocksCarryTheVcaControllers)
{
    auto& manager = *host.processor->midiOutManager;
    const int devices = manager.GetDeviceNames().size();

    auto controllers = [this] (std::vector<int>& positions, int channel)
    {
        positions.clear();
        for (int block = 0; block < 10; ++block)
            for (const auto m : host.Process (480))
                if (m.getMessage().isController() && m.getMessage().getControllerNumber() == 1)
                {
                    EXPECT_EQ (m.getMessage().getChannel(), channel);
                    positions.push_back (block * 480 + m.samplePosition);
                }
        return (int) positions.size();
    };

    // A fresh instance sends nowhere.
    std::vector<int> positions;
    EXPECT_EQ (controllers (positions, 1), 0);

    auto& deviceBox = Bar().GetDeviceBox();
    ASSERT_EQ (deviceBox.getNumItems(), devices + 1);
    EXPECT_EQ (deviceBox.getItemText (devices), "MIDI TO HOST");
    Choose (deviceBox, devices + 1);
    Choose (Bar().GetRateBox(), 10);   // 100 per second: a tick every 480 samples at 48 kHz
    Choose (Bar().GetChannelBox(), 5);
    EXPECT_EQ (manager.GetDeviceName(), MidiOutManager::hostDeviceName);
    EXPECT_EQ (manager.GetMsgRate(), 100);
    EXPECT_EQ (manager.GetChannel(), 5);

    // The first LFO moves the first VCA, whose target sends controller 1 on the ticks where its value
    // has changed.
    ASSERT_GE (controllers (positions, 5), 6);
    for (size_t i = 1; i < positions.size(); ++i)
        EXPECT_EQ ((positions[i] - positions[i - 1]) % 480, 0) << positions[i];

    // Audio CV: no MIDI at all, and the MIDI choices are hidden; back to controllers brings them back.
    Choose (Bar().GetFormatBox(), UIMidiSelector::formatAudioCv);
    EXPECT_TRUE (manager.IsAudioCvMode());
    EXPECT_FALSE (deviceBox.isVisible());
    EXPECT_EQ (controllers (positions, 5), 0);

    Choose (Bar().GetFormatBox(), UIMidiSelector::formatMidiCc);
    EXPECT_EQ (manager.GetOutMode(), MidiOutManager::outController);
    EXPECT_TRUE (deviceBox.isVisible());
    EXPECT_EQ (deviceBox.getSelectedId(), 0); // audio CV closed the output: choose again
    Choose (deviceBox, devices + 1);
    EXPECT_GE (controllers (positions, 5), 6);

    // Choosing a MIDI format turned the gear on, as the main panel opened the VCAs' MIDI settings.
    EXPECT_TRUE (Bar().GetEditButton().getToggleState());
}

TEST_F (EditorPatchingTest, TheGearOpensAndClosesEveryVcaPanelsMidiSettings)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    // Each VCA panel shows its output settings instead of its knobs while they are open.
    auto settingsShown = [this]
    {
        int shown = 0;
        for (int n = 1; n <= 4; ++n)
            for (auto* child : PanelChild ("vcaPanel" + juce::String (n))->getChildren())
                if (dynamic_cast<UIAuxOutput*> (child) != nullptr && child->isVisible())
                    ++shown;
        return shown;
    };

    testmouse::PeerMouse mouse (Editor());
    auto& gear = Bar().GetEditButton();
    const auto point = Editor().getLocalPoint (&gear, gear.getLocalBounds().getCentre());
    const bool wasOpen = gear.getToggleState();

    mouse.Click (point);
    EXPECT_EQ (gear.getToggleState(), ! wasOpen);
    EXPECT_EQ (settingsShown(), wasOpen ? 0 : 4);
    mouse.Click (point);
    EXPECT_EQ (gear.getToggleState(), wasOpen);
    EXPECT_EQ (settingsShown(), wasOpen ? 4 : 0);
}

TEST_F (EditorPatchingTest, TheBarShowsTheManagersSettingsAfterARestore)
{
    auto& manager = *host.processor->midiOutManager;
    manager.SelectDevice (manager.GetDeviceNames().size());
    manager.SetChannel (12);
    manager.SetMsgRate (65);
    manager.SetOutMode (MidiOutManager::outSysEx);
    manager.SelectDevice (manager.GetDeviceNames().size());
    host.processor->fullRefreshPending = true;
    Tick();

    EXPECT_EQ (Bar().GetDeviceBox().getText(), "MIDI TO HOST");
    EXPECT_EQ (Bar().GetChannelBox().getText(), "12");
    EXPECT_EQ (Bar().GetRateBox().getText(), "65");
    EXPECT_EQ (Bar().GetFormatBox().getText(), "MIDI SYSEX");
}

TEST (EditorPatchingVorn, TheMidiEffectBuildNeverOffersAudioCv)
{
    testhome::TempHome home;
    const bool saved = audioCvOutputEnabled.load();
    audioCvOutputEnabled = true;

    for (auto build : { OlvarinAudioProcessor::Build::Instrument, OlvarinAudioProcessor::Build::MidiEffect })
    {
        testhost::Host host (build);
        audioCvOutputEnabled = true; // the settings file of the fresh home said nothing
        host.processor->SetEditorFactory (&OlvarinAudioProcessorEditor::CreateFor);
        std::unique_ptr<juce::AudioProcessorEditor> editor (host.processor->createEditorIfNeeded());
        auto* ours = dynamic_cast<OlvarinAudioProcessorEditor*> (editor.get());
        ASSERT_NE (ours, nullptr);
        auto& panel = *ours->GetMainPanel();
        auto& bar = *dynamic_cast<UIMidiSelector*> (panel.findChildWithID ("midiSelectorPanel"));
        const bool hasBuses = build != OlvarinAudioProcessor::Build::MidiEffect;

        EXPECT_EQ (bar.GetFormatBox().isItemEnabled (UIMidiSelector::formatAudioCv), hasBuses);
        panel.SetAudioCvAvailable (false);
        EXPECT_FALSE (bar.GetFormatBox().isItemEnabled (UIMidiSelector::formatAudioCv));
        panel.SetAudioCvAvailable (true); // "audio_cv_enable" from the settings page
        EXPECT_EQ (bar.GetFormatBox().isItemEnabled (UIMidiSelector::formatAudioCv), hasBuses);
    }

    audioCvOutputEnabled = saved;
}

TEST_F (EditorPatchingTest, TheScopeDrawsTheProcessorsRingsAboutEachInitialGain)
{
    host.Set ("VCA1:InitalGain", 0.25f);
    host.Set ("VCA1:SRCAmount1", 0.0f);
    host.Set ("ViewScope1", 1.0f);
    host.processor->fullRefreshPending = true;
    Tick();
    EXPECT_TRUE (Scope().IsTraceVisible (1));
    EXPECT_FALSE (Scope().IsTraceVisible (2));

    for (int block = 0; block < 400; ++block)
        host.Process (480);
    Tick();

    // The first VCA now sits on its initial gain: the whole trace is its base line at row 128.
    const auto image = Scope().createComponentSnapshot (Scope().getLocalBounds(), false, 1.0f);
    const auto onLine = image.getPixelAt (700, 128), above = image.getPixelAt (700, 124), below = image.getPixelAt (700, 134);
    EXPECT_GT (onLine.getRed(), 0xa0) << onLine.toDisplayString (true);
    EXPECT_GT (onLine.getBlue(), 0xa0);
    EXPECT_EQ (above, below); // the grid behind, with no area on either side
}
