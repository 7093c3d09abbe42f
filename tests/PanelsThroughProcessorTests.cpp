// The LFO, envelope and delay-slope panels inside the real main panel on a processor driven as a host
// drives it: what the user does on a panel lands on the module's parameter and changes what
// processBlock puts out, and the refresh pass brings stored values back into the panels.

#include "PanelTestSupport.h"
#include "TestHost.h"

#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/MidiOutManager.h"
#include "engine/OlvarinAudioProcessor.h"
#include "ui/frame/MainEditorPanel.h"
#include "ui/panels/SlopeGenerator.h"
#include "ui/panels/UIEnvelopeGenerator.h"
#include "ui/panels/UILfo.h"

#include <cmath>
#include <numeric>

using namespace paneltest;

namespace
{
// Children of the panels by their place in the order of creation.
enum LfoChild { lfoSyncedRateKnob = 3, lfoFreeRateKnob = 4, lfoCycleNoteBox = 6, lfoFmKnob = 7, lfoPhaseKnob = 8,
                lfoWaveformBox = 11, lfoRetriggerBox = 13, lfoModeBox = 14, lfoRatioNumBox = 15, lfoRatioDenumBox = 16 };
enum EnvelopeChild { egSyncedAttackKnob = 10, egExpSwitch = 11, egLinSwitch = 12, egSyncSwitch = 13,
                     egFreeAttackKnob = 15, egSustainKnob = 16 };
enum SlopeChild { slopeFreeTimeKnob = 4, slopeExpSwitch = 7, slopeLinSwitch = 8, slopeDirectionBox = 9,
                  slopeSyncSwitch = 10 };

class PanelsThroughProcessor : public ::testing::Test
{
protected:
    PanelsThroughProcessor()
    {
        auto& manager = *host.processor->midiOutManager;
        manager.SelectDevice (manager.GetDeviceNames().size());  // controllers go to the host
        OpenMainPanel();
    }

    // As the editor does when it opens: the panel is built and its first tick copies everything.
    void OpenMainPanel()
    {
        mainPanel.reset();
        mainPanel = std::make_unique<MainEditorPanel> (host.processor.get());
        mainPanel->timerCallback();
    }

    template <typename Panel>
    Panel& Find (const juce::String& id)
    {
        auto* panel = dynamic_cast<Panel*> (mainPanel->findChildWithID (id));
        EXPECT_NE (panel, nullptr) << id;
        return *panel;
    }

    template <typename Child>
    static Child& ChildOf (juce::Component& panel, int index)
    {
        return dynamic_cast<Child&> (*panel.getChildComponent (index));
    }

    const GenericParameter& Param (const juce::String& name) const
    {
        auto* p = host.processor->FindParameter (name);
        if (p == nullptr)
            for (auto* slot : host.processor->paramSlots)
                if (slot != nullptr && slot->name == name)
                    p = slot;
        EXPECT_NE (p, nullptr) << name;
        return *p;
    }

    // The mean time between rising passes of controller 1 through its middle, over `seconds` of playing.
    double ControllerPeriodSeconds (double seconds)
    {
        std::vector<long> risings;
        long sample = 0;
        int last = -1;
        const int blocks = (int) (seconds * host.sampleRate / 512.0);

        for (int b = 0; b < blocks; ++b, sample += 512)
        {
            std::vector<int> positions;
            const auto out = testhost::Messages (host.Process (512), &positions);
            for (size_t m = 0; m < out.size(); ++m)
                if (out[m].isControllerOfType (1))
                {
                    const int value = out[m].getControllerValue();
                    if (last >= 0 && last < 64 && value >= 64)
                        risings.push_back (sample + positions[m]);
                    last = value;
                }
        }

        if (risings.size() < 3)
        {
            ADD_FAILURE() << "only " << risings.size() << " cycles";
            return 0.0;
        }
        return (double) (risings.back() - risings.front()) / (double) (risings.size() - 1) / host.sampleRate;
    }

    testhost::Host host;
    std::unique_ptr<MainEditorPanel> mainPanel;
};
} // namespace

TEST_F (PanelsThroughProcessor, LfoRateKnobsChangeTheControllerStreamsPeriod)
{
    // LFO 1 feeds VCA 1, whose controller goes to the host; it starts synced at 120 bpm in 4/4.
    auto& lfo = Find<UILfo> ("lfoPanel1");
    auto& synced = ChildOf<juce::Slider> (lfo, lfoSyncedRateKnob);
    auto& free = ChildOf<juce::Slider> (lfo, lfoFreeRateKnob);
    ASSERT_TRUE (synced.isVisible());

    synced.setValue (0.44, juce::sendNotificationSync);  // "1/4": half a second at 120 bpm
    EXPECT_NEAR (ControllerPeriodSeconds (4.0), 0.5, 0.02);
    synced.setValue (0.32, juce::sendNotificationSync);  // "1/2"
    EXPECT_NEAR (ControllerPeriodSeconds (6.0), 1.0, 0.03);

    // Free running: value x 20 Hz.
    ChildOf<juce::ComboBox> (lfo, lfoModeBox).setSelectedId (3, juce::sendNotificationSync);
    free.setValue (0.05, juce::sendNotificationSync);
    EXPECT_NEAR (ControllerPeriodSeconds (6.0), 1.0, 0.03);
    free.setValue (0.125, juce::sendNotificationSync);
    EXPECT_NEAR (ControllerPeriodSeconds (4.0), 0.4, 0.02);
    EXPECT_FLOAT_EQ (Param ("LFO1:Rate").getValue(), 0.125f);
}

TEST_F (PanelsThroughProcessor, EachControlChangesItsModulesParameter)
{
    auto& lfo = Find<UILfo> ("lfoPanel2");
    auto& eg = Find<UIEnvelopeGenerator> ("egPanel3");
    auto& slope = Find<SlopeGenerator> ("slopePanel2");

    ChildOf<juce::ComboBox> (lfo, lfoWaveformBox).setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (Param ("LFO2:Waveform").GetIntegerValue(), 1);
    ChildOf<juce::Slider> (lfo, lfoFmKnob).setValue (-0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (Param ("LFO2:FmAmount").getValue(), 0.25f);
    ChildOf<juce::Slider> (lfo, lfoPhaseKnob).setValue (0.5, juce::sendNotificationSync);
    EXPECT_NEAR (Param ("LFO2:StartAngle").getValue(), 0.5f, 0.003f);

    // Every cycle note value the box offers is stored as it is, none clamped to another.
    ChildOf<juce::ComboBox> (lfo, lfoModeBox).setSelectedId (3, juce::sendNotificationSync);
    ChildOf<juce::ComboBox> (lfo, lfoRetriggerBox).setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (Param ("LFO2:RetriggMode").GetIntegerValue(), 2);
    auto& cycleBox = ChildOf<juce::ComboBox> (lfo, lfoCycleNoteBox);
    for (int id = 1; id <= cycleBox.getNumItems(); ++id)
    {
        cycleBox.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (Param ("LFO2:RetriggRate").GetIntegerValue(), id - 1);
    }
    mainPanel->timerCallback();
    EXPECT_EQ (cycleBox.getText(), "1/32 t");

    ChildOf<juce::ComboBox> (lfo, lfoRatioNumBox).setText ("40", juce::sendNotificationSync);
    ChildOf<juce::ComboBox> (lfo, lfoRatioDenumBox).setText ("3", juce::sendNotificationSync);
    ChildOf<juce::ComboBox> (lfo, lfoModeBox).setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (Param ("LFO2:Mode").GetIntegerValue(), 1);
    EXPECT_EQ (Param ("LFO2:RatioNum").GetRealValue(), 40.0f);
    EXPECT_EQ (Param ("LFO2:RatioDenum").GetRealValue(), 3.0f);

    // Envelope 3.
    Click (ChildOf<juce::ToggleButton> (eg, egLinSwitch), ClickWay::mouse);
    EXPECT_EQ (Param ("EG3:Curve").GetIntegerValue(), 0);
    Click (ChildOf<juce::ToggleButton> (eg, egExpSwitch), ClickWay::returnKey);
    EXPECT_EQ (Param ("EG3:Curve").GetIntegerValue(), 1);
    ChildOf<juce::Slider> (eg, egSustainKnob).setValue (0.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (Param ("EG3:Sustain").getValue(), 0.3f);
    ChildOf<juce::Slider> (eg, egFreeAttackKnob).setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (Param ("EG3:Attack").getValue(), 0.25f);
    Click (ChildOf<juce::ToggleButton> (eg, egSyncSwitch), ClickWay::mouse);
    DrainMessages();
    EXPECT_EQ (Param ("EG3:Synced").GetIntegerValue(), 1);
    EXPECT_FLOAT_EQ (Param ("EG3:Attack").getValue(), 0.0f);
    ChildOf<juce::Slider> (eg, egSyncedAttackKnob).setValue (0.52, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (Param ("EG3:Attack").getValue(), 0.52f);

    // Delay slope 2.
    ChildOf<juce::ComboBox> (slope, slopeDirectionBox).setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (Param ("DelaySlope2:CurveDirection").GetIntegerValue(), 1);
    Click (ChildOf<juce::ToggleButton> (slope, slopeLinSwitch), ClickWay::triggerClick);
    EXPECT_EQ (Param ("DelaySlope2:CurveMode").GetIntegerValue(), 0);
    Click (ChildOf<juce::ToggleButton> (slope, slopeExpSwitch), ClickWay::mouse);
    EXPECT_EQ (Param ("DelaySlope2:CurveMode").GetIntegerValue(), 1);
    ChildOf<juce::Slider> (slope, slopeFreeTimeKnob).setValue (0.02, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (Param ("DelaySlope2:Time").getValue(), 0.02f);
    Click (ChildOf<juce::ToggleButton> (slope, slopeSyncSwitch), ClickWay::mouse);
    DrainMessages();
    EXPECT_EQ (Param ("DelaySlope2:SyncMode").GetIntegerValue(), 1);
    EXPECT_FLOAT_EQ (Param ("DelaySlope2:Time").getValue(), 0.0f);
}

// A ratio above the list's 32 survives a save and a reload with the editor reopened, and choosing the
// ratio mode again keeps it.
TEST_F (PanelsThroughProcessor, StoredLargeRatioShowsAndStaysAfterReload)
{
    {
        auto& lfo = Find<UILfo> ("lfoPanel1");
        ChildOf<juce::ComboBox> (lfo, lfoModeBox).setSelectedId (2, juce::sendNotificationSync);
        ChildOf<juce::ComboBox> (lfo, lfoRatioNumBox).setText ("48", juce::sendNotificationSync);
        ChildOf<juce::ComboBox> (lfo, lfoRatioDenumBox).setText ("33", juce::sendNotificationSync);
        ChildOf<juce::ComboBox> (lfo, lfoModeBox).setSelectedId (1, juce::sendNotificationSync);
        DrainMessages();
    }
    EXPECT_EQ (Param ("LFO1:RatioNum").GetRealValue(), 48.0f);

    juce::MemoryBlock state;
    host.processor->getStateInformation (state);
    host.processor->setStateInformation (state.getData(), (int) state.getSize());
    OpenMainPanel();

    auto& lfo = Find<UILfo> ("lfoPanel1");
    EXPECT_EQ (ChildOf<juce::ComboBox> (lfo, lfoRatioNumBox).getText(), "48");
    EXPECT_EQ (ChildOf<juce::ComboBox> (lfo, lfoRatioDenumBox).getText(), "33");

    ChildOf<juce::ComboBox> (lfo, lfoModeBox).setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (Param ("LFO1:RatioNum").GetRealValue(), 48.0f);
    EXPECT_EQ (Param ("LFO1:RatioDenum").GetRealValue(), 33.0f);
}

// A host's own slider can put a switch parameter at any value, its middle included, and a project
// keeps it: the panel shows the side the module then plays, at the middle and on either side of it.
TEST_F (PanelsThroughProcessor, SwitchesShowTheSideTheModulePlays)
{
    auto& eg = Find<UIEnvelopeGenerator> ("egPanel1");
    auto& slope = Find<SlopeGenerator> ("slopePanel1");
    const auto& envelope = *host.processor->envelopes[0];
    const auto& delaySlope = *host.processor->delaySlopes[0];

    for (const float value : { 0.5f, std::nextafter (0.5f, 0.0f), std::nextafter (0.5f, 1.0f), 0.0f, 1.0f })
    {
        for (const char* name : { "EG1:Curve", "EG1:Synced", "DelaySlope1:CurveMode", "DelaySlope1:SyncMode",
                                  "DelaySlope1:CurveDirection" })
            host.Set (name, value);
        juce::MemoryBlock state;  // the switches that are not automated reach the panel with a restore
        host.processor->getStateInformation (state);
        host.processor->setStateInformation (state.getData(), (int) state.getSize());
        host.Process (512);
        mainPanel->timerCallback();

        const bool envelopeSynced = Param ("EG1:Synced").GetIntegerValue() != 0;
        EXPECT_EQ (ChildOf<juce::ToggleButton> (eg, egExpSwitch).getToggleState(), ! envelope.IsLinear()) << value;
        EXPECT_EQ (ChildOf<juce::ToggleButton> (eg, egLinSwitch).getToggleState(), envelope.IsLinear()) << value;
        EXPECT_EQ (ChildOf<juce::ToggleButton> (eg, egSyncSwitch).getToggleState(), envelopeSynced) << value;
        EXPECT_EQ (ChildOf<juce::Slider> (eg, egSyncedAttackKnob).isVisible(), envelopeSynced) << value;

        EXPECT_EQ (ChildOf<juce::ToggleButton> (slope, slopeExpSwitch).getToggleState(), ! delaySlope.IsLinear()) << value;
        EXPECT_EQ (ChildOf<juce::ToggleButton> (slope, slopeSyncSwitch).getToggleState(), delaySlope.GetSync() != 0) << value;
        EXPECT_EQ (ChildOf<juce::Slider> (slope, slopeFreeTimeKnob).isVisible(), delaySlope.GetSync() == 0) << value;
        EXPECT_EQ (ChildOf<juce::ComboBox> (slope, slopeDirectionBox).getText(), delaySlope.IsDown() ? "DOWN" : "UP") << value;
    }
}
