#include "ui/frame/MainEditorPanel.h"

#include "engine/BezierCurveWavetable.h"
#include "engine/CaldrinPlugin.h"
#include "engine/GenericParameter.h"
#include "engine/MidiInModule.h"
#include "engine/MidiOutManager.h"
#include "engine/OlvarinAudioProcessor.h"
#include "engine/ScopeBuffer.h"
#include "engine/VcaModule.h"
#include "ui/frame/UIBackgroundGrid.h"
#include "ui/frame/UILogo.h"
#include "ui/panels/SlopeGenerator.h"
#include "ui/panels/UIEnvelopeGenerator.h"
#include "ui/panels/UILfo.h"
#include "ui/panels/UIMidiIn.h"
#include "ui/panels/UIMidiSelector.h"
#include "ui/panels/UIRoutingProcessor.h"
#include "ui/panels/UIVX8Module.h"
#include "ui/panels/UIVca.h"
#include "ui/panels/UIWaveformDisplay.h"
#include "ui/panels/UIXFade.h"
#include "ui/panels/WaveformEditorController.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace
{
using Processor = OlvarinAudioProcessor;

constexpr int lfoBases[] = { Processor::lfo1Slots, Processor::lfo2Slots, Processor::lfo3Slots };
constexpr int egBases[] = { Processor::eg1Slots, Processor::eg2Slots, Processor::eg3Slots, Processor::eg4Slots };
constexpr int slopeBases[] = { Processor::slope1Slots, Processor::slope2Slots };
constexpr int vcaBases[] = { Processor::vca1Slots, Processor::vca2Slots, Processor::vca3Slots, Processor::vca4Slots };

constexpr int viewScopeSlot = Processor::viewSlots;      // "ViewScope1" .. "ViewScope4"
constexpr int viewRoutingSlot = Processor::viewSlots + 4;
constexpr int viewWaveEditorSlot = Processor::viewSlots + 5;

constexpr int viewButtonRadioGroup = 100;
constexpr int midiSettingsTextId = 1000;
constexpr int outputNameTextId = 7;

// GainOutMode choices the output format brings with it: "-1 <> +1" for audio CV, "+0 <> +1" for MIDI.
constexpr float gainOutModeForAudioCv = 1.0f;
constexpr float gainOutModeForMidi = 2.0f;
constexpr int outModeAudioCv = 2;

const juce::String pluginVersion { OLVARIN_VERSION_STRING };

// A whole number carried in a float, truncated toward zero; values beyond int (or not numbers at all)
// are limited first, so no message can make the conversion undefined.
int TruncatedWholeNumber (float value)
{
    if (! std::isfinite (value))
        return 0;

    return (int) juce::jlimit (-1.0e9f, 1.0e9f, value);
}

bool IsOn (const GenericParameter* parameter)
{
    return parameter != nullptr && parameter->value.load (std::memory_order_relaxed) > 0.5f;
}
} // namespace

MainEditorPanel::MainEditorPanel (OlvarinAudioProcessor* p)
    : processor (p)
{
    jassert (processor != nullptr);

    auto add = [this] (auto& child, const char* id)
    {
        child->setComponentID (id);
        addAndMakeVisible (*child);
    };

    backgroundGrid = std::make_unique<UIBackgroundGrid>();             add (backgroundGrid, "backgroundGrid");
    midiInPanel = std::make_unique<UIMidiIn>();                        add (midiInPanel, "midiInPanel");
    lfoPanel1 = std::make_unique<UILfo>();                             add (lfoPanel1, "lfoPanel1");
    egPanel1 = std::make_unique<UIEnvelopeGenerator>();                add (egPanel1, "egPanel1");
    slopePanel1 = std::make_unique<SlopeGenerator>();                  add (slopePanel1, "slopePanel1");
    scopeDisplay = std::make_unique<UIWaveformDisplay>();              add (scopeDisplay, "scopeDisplay");
    vcaPanel2 = std::make_unique<UIVca> (processor);                   add (vcaPanel2, "vcaPanel2");
    vcaPanel3 = std::make_unique<UIVca> (processor);                   add (vcaPanel3, "vcaPanel3");
    vcaPanel4 = std::make_unique<UIVca> (processor);                   add (vcaPanel4, "vcaPanel4");
    lfoPanel2 = std::make_unique<UILfo>();                             add (lfoPanel2, "lfoPanel2");
    lfoPanel3 = std::make_unique<UILfo>();                             add (lfoPanel3, "lfoPanel3");
    egPanel2 = std::make_unique<UIEnvelopeGenerator>();                add (egPanel2, "egPanel2");
    egPanel3 = std::make_unique<UIEnvelopeGenerator>();                add (egPanel3, "egPanel3");
    egPanel4 = std::make_unique<UIEnvelopeGenerator>();                add (egPanel4, "egPanel4");
    slopePanel2 = std::make_unique<SlopeGenerator>();                  add (slopePanel2, "slopePanel2");
    vcaPanel1 = std::make_unique<UIVca> (processor);                   add (vcaPanel1, "vcaPanel1");
    slopeOutLabel = MakeLabel ("1    2", "slopeOutLabel");
    logo = std::make_unique<UILogo>();                                 add (logo, "logo");

    for (size_t k = 0; k < outLabels.size(); ++k)
        outLabels[k] = MakeLabel ("OUT\n", "outLabel" + juce::String ((int) k + 1));

    xfadePanel = std::make_unique<UIXFade>();                          add (xfadePanel, "xfadePanel");
    caldrinModulePanel = std::make_unique<UIVX8Module>();              add (caldrinModulePanel, "caldrinModulePanel");
    // A build without audio buses offers no audio CV format.
    midiSelectorPanel = std::make_unique<UIMidiSelector> (processor->GetBuild() != Processor::Build::MidiEffect);
    add (midiSelectorPanel, "midiSelectorPanel");
    routingView = std::make_unique<UIRoutingProcessor>();              add (routingView, "routingView");
    waveEditorButton = std::make_unique<juce::TextButton> ("new button"); add (waveEditorButton, "waveEditorButton");
    routingButton = std::make_unique<juce::TextButton> ("new button"); add (routingButton, "routingButton");
    waveformController = std::make_unique<WaveformEditorController>(); add (waveformController, "waveformController");

    versionLabel = MakeLabel ("", "versionLabel");
    versionLabel->setJustificationType (juce::Justification::centredLeft);

    const char* seqTexts[] = { "1", "2\n", "3", "4\n" };

    for (size_t k = 0; k < seqOutLabels.size(); ++k)
        seqOutLabels[k] = MakeLabel (seqTexts[k], "seqOutLabel" + juce::String ((int) k + 1));

    seqOutputsLabel = MakeLabel ("SEQUENCE\nOUTPUTS", "seqOutputsLabel");
    seqOutputsLabel->setJustificationType (juce::Justification::centredTop);

    for (auto* button : { waveEditorButton.get(), routingButton.get() })
    {
        button->setRadioGroupId (viewButtonRadioGroup);
        button->addListener (this);
    }

    waveEditorButton->setButtonText ("WAVE EDITOR");
    routingButton->setButtonText ("ROUTING");

    lfoPanels = { lfoPanel1.get(), lfoPanel2.get(), lfoPanel3.get() };
    egPanels = { egPanel1.get(), egPanel2.get(), egPanel3.get(), egPanel4.get() };
    slopePanels = { slopePanel1.get(), slopePanel2.get() };
    vcaPanels = { vcaPanel1.get(), vcaPanel2.get(), vcaPanel3.get(), vcaPanel4.get() };

    setSize (600, 400);

    for (size_t k = 0; k < lfoPanels.size(); ++k)
    {
        lfoPanels[k]->AddListener (this);
        lfoPanels[k]->SetModuleNumber ((int) k + 1);
    }

    for (size_t k = 0; k < egPanels.size(); ++k)
    {
        egPanels[k]->AddListener (this);
        egPanels[k]->SetModuleNumber ((int) k + 1);
    }

    for (size_t k = 0; k < slopePanels.size(); ++k)
    {
        slopePanels[k]->AddListener (this);
        slopePanels[k]->SetModuleNumber ((int) k + 1);
    }

    for (size_t k = 0; k < vcaPanels.size(); ++k)
    {
        vcaPanels[k]->AddListener (this);
        vcaPanels[k]->SetModuleNumber ((int) k + 1);
    }

    xfadePanel->AddListener (this);
    midiSelectorPanel->AddListener (this);
    midiInPanel->AddListener (this);
    routingView->AddListener (this);
    logo->AddListener (this);
    caldrinModulePanel->AddListener (this);

    caldrinModulePanel->SetModuleState (processor->caldrinHost->IsPluginFileAvailable() ? 1 : 0, true);
    midiSelectorPanel->FillDeviceList (processor->midiOutManager->GetDeviceNames());

    for (int n = 1; n <= 4; ++n)
        scopeDisplay->SetTraceBuffer (processor->scopeBuffers[(size_t) n - 1].get(), n);

    waveformController->AddListener (this);

    for (int i = 0; i < Processor::numUserWaveforms; ++i)
        waveformController->CreateEditor (i, processor->customWaveforms[(size_t) i].get());

    waveformController->SetGridLinePositions (backgroundGrid->GetVerticalLinePositions());

    routingButton->setAlpha (0.5f);
    waveEditorButton->setAlpha (0.5f);

    // The selector read the audio CV switch when it was built.
    audioCvSwitchShown = audioCvOutputEnabled.load (std::memory_order_relaxed);

    // The first refresh pass brings every new panel into line with the processor.
    processor->fullRefreshPending.store (true);

    versionLabel->setText ("V" + pluginVersion, juce::dontSendNotification);
    versionLabel->setFont (juce::Font ("Bitstream_Mono", 9.0f, juce::Font::plain));
}

MainEditorPanel::~MainEditorPanel()
{
    // Ended before the knobs go: a knob held by the mouse while the editor closes never reports it.
    for (auto* p : std::exchange (openGestures, {}))
        p->endChangeGesture();

    // In the order of creation, each pointer cleared before its child goes.
    lfoPanels = {};
    egPanels = {};
    slopePanels = {};
    vcaPanels = {};

    auto destroy = [] (auto& child) { auto doomed = std::move (child); doomed.reset(); };

    destroy (backgroundGrid);
    destroy (midiInPanel);
    destroy (lfoPanel1);
    destroy (egPanel1);
    destroy (slopePanel1);
    destroy (scopeDisplay);
    destroy (vcaPanel2);
    destroy (vcaPanel3);
    destroy (vcaPanel4);
    destroy (lfoPanel2);
    destroy (lfoPanel3);
    destroy (egPanel2);
    destroy (egPanel3);
    destroy (egPanel4);
    destroy (slopePanel2);
    destroy (vcaPanel1);
    destroy (slopeOutLabel);
    destroy (logo);

    for (auto& label : outLabels)
        destroy (label);

    destroy (xfadePanel);
    destroy (caldrinModulePanel);
    destroy (midiSelectorPanel);
    destroy (routingView);
    destroy (waveEditorButton);
    destroy (routingButton);
    destroy (waveformController);
    destroy (versionLabel);

    for (auto& label : seqOutLabels)
        destroy (label);

    destroy (seqOutputsLabel);
}

std::unique_ptr<juce::Label> MainEditorPanel::MakeLabel (const juce::String& text, const juce::String& id)
{
    auto label = std::make_unique<juce::Label> ("new label", text);
    label->setComponentID (id);
    label->setFont (juce::Font (11.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    label->setEditable (false, false, false);
    label->setColour (juce::Label::textColourId, juce::Colour (0x48ffffff));
    label->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (*label);
    return label;
}

void MainEditorPanel::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void MainEditorPanel::paint (juce::Graphics&)
{
}

void MainEditorPanel::resized()
{
    backgroundGrid->setBounds (0, 340, 840, 176);
    midiInPanel->setBounds (8, 248, 80, 80);
    lfoPanel1->setBounds (104, 8, 80, 328);
    egPanel1->setBounds (464, 8, 56, 328);
    slopePanel1->setBounds (392, 8, 56, 152);
    scopeDisplay->setBounds (0, 340, 752, 176);
    vcaPanel2->setBounds (168, 533, 168, 139);
    vcaPanel3->setBounds (336, 533, 168, 139);
    vcaPanel4->setBounds (504, 533, 168, 139);
    lfoPanel2->setBounds (200, 8, 80, 328);
    lfoPanel3->setBounds (296, 8, 80, 328);
    egPanel2->setBounds (536, 8, 56, 328);
    egPanel3->setBounds (608, 8, 56, 328);
    egPanel4->setBounds (680, 8, 56, 328);
    slopePanel2->setBounds (392, 168, 56, 152);
    vcaPanel1->setBounds (0, 533, 168, 139);
    slopeOutLabel->setBounds (392, 314, 56, 10);
    logo->setBounds (8, 8, 80, 224);

    // Under the envelope, slope and LFO output jacks of the routing view.
    const juce::Rectangle<int> outBounds[] = { { 465, 314, 56, 10 }, { 537, 314, 56, 10 }, { 609, 314, 56, 10 },
                                               { 681, 314, 56, 10 }, { 338, 314, 39, 10 }, { 242, 314, 39, 10 },
                                               { 146, 314, 39, 10 } };

    for (size_t k = 0; k < outLabels.size(); ++k)
        outLabels[k]->setBounds (outBounds[k]);

    xfadePanel->setBounds (672, 533, 168, 139);
    caldrinModulePanel->setBounds (752, 8, 80, 328);
    midiSelectorPanel->setBounds (0, 672, 672, 22);
    routingView->setBounds (0, 326, 841, 210);
    waveEditorButton->setBounds (8, 392, 80, 11);
    routingButton->setBounds (8, 376, 80, 11);
    waveformController->setBounds (91, 340, 749, 176);
    versionLabel->setBounds (676, 672, 79, 22);

    for (size_t k = 0; k < seqOutLabels.size(); ++k)
        seqOutLabels[k]->setBounds (746 + 24 * (int) k - (k == 3 ? 1 : 0), 314, 24, 10);

    seqOutputsLabel->setBounds (744, 280, 96, 24);
}

//==============================================================================
// View buttons

void MainEditorPanel::buttonClicked (juce::Button* button)
{
    if (button == waveEditorButton.get())
    {
        if (waveEditorButton->getToggleState())
        {
            waveEditorButton->setToggleState (false, juce::dontSendNotification);
            waveformController->setVisible (false);
        }
        else
        {
            waveEditorButton->setToggleState (true, juce::dontSendNotification);
            waveformController->setVisible (true);
            routingView->SetRoutingViewActive (false);
            routingButton->setToggleState (false, juce::dontSendNotification);
        }

        // Both clicks leave the waveform editor as the view last asked for.
        SetViewParameters (0.0f, 1.0f);
    }
    else if (button == routingButton.get())
    {
        if (routingButton->getToggleState())
        {
            routingButton->setToggleState (false, juce::dontSendNotification);
            routingView->SetRoutingViewActive (false);
        }
        else
        {
            routingButton->setToggleState (true, juce::dontSendNotification);
            routingView->SetRoutingViewActive (true);
            waveformController->setVisible (false);
            waveEditorButton->setToggleState (false, juce::dontSendNotification);
        }

        SetViewParameters (1.0f, 0.0f);
    }
    else
    {
        return;
    }

    ApplyGridRule();
}

void MainEditorPanel::SetViewParameters (float routing, float waveEditor)
{
    if (auto* p = Parameter (viewRoutingSlot))
        p->setValue (routing);

    if (auto* p = Parameter (viewWaveEditorSlot))
        p->setValue (waveEditor);
}

bool MainEditorPanel::AnyTraceVisible() const
{
    for (int n = 1; n <= 4; ++n)
        if (scopeDisplay->IsTraceVisible (n))
            return true;

    return false;
}

void MainEditorPanel::ApplyGridRule()
{
    if (waveEditorButton->getToggleState())
        backgroundGrid->SetWaveEditorGrid (true);
    else
        backgroundGrid->SetScopeGrid (AnyTraceVisible());
}

//==============================================================================
// From the panels to the processor

GenericParameter* MainEditorPanel::Parameter (int slot) const
{
    return juce::isPositiveAndBelow (slot, Processor::numParamSlots) ? processor->GetParameter (slot) : nullptr;
}

MainEditorPanel::ModuleSender MainEditorPanel::FindModuleSender (juce::Component* source) const
{
    for (size_t k = 0; k < lfoPanels.size(); ++k)
        if (source == lfoPanels[k])
            return { source, lfoBases[k], true };

    for (size_t k = 0; k < egPanels.size(); ++k)
        if (source == egPanels[k])
            return { source, egBases[k], true };

    for (size_t k = 0; k < slopePanels.size(); ++k)
        if (source == slopePanels[k])
            return { source, slopeBases[k], true };

    for (size_t k = 0; k < vcaPanels.size(); ++k)
        if (source == vcaPanels[k])
            return { source, vcaBases[k], true };

    // The crossfader's gestures are not passed on to the host.
    if (source == xfadePanel.get())
        return { source, Processor::xfadeSlots, false };

    return {};
}

bool MainEditorPanel::ChangesWithHostGestures (const ModuleSender& sender, int index) const
{
    if (! sender.sendsHostGestures)
        return false;

    // The VCA's CTRL and SRC knobs make no gestures while dragged: their values reach the host
    // bare, as they always have, rather than as one gesture for every step of a drag.
    const bool vca = std::find (std::begin (vcaBases), std::end (vcaBases), sender.base) != std::end (vcaBases);
    return ! (vca && (index == Processor::vcaCtrlAmount || index == Processor::vcaSrcAmount1
                      || index == Processor::vcaSrcAmount2));
}

void MainEditorPanel::SetFromModulePanel (const ModuleSender& sender, int index, GenericParameter& parameter, float value)
{
    if (! parameter.automatable || ! ChangesWithHostGestures (sender, index))
    {
        SetFromInterface (parameter, value);
        return;
    }

    // A value the host has already is set again for the module (a mode switch re-sends the time
    // its knob shows) but not sent again: each send is one more step in the host's undo and, in a
    // host writing automation, one more point.
    if (parameter.getValue() == value)
    {
        parameter.setValue (value);
        return;
    }

    // Inside a drag the knob's gesture surrounds the change. A switch, or a mode choice that brings
    // another knob's value into play, changes it at once: the host hears that as a whole gesture of
    // its own, as hosts record touch automation and undo only between a begin and an end.
    if (std::find (openGestures.begin(), openGestures.end(), &parameter) != openGestures.end())
    {
        SetFromInterface (parameter, value);
        return;
    }

    parameter.beginChangeGesture();
    SetFromInterface (parameter, value);
    parameter.endChangeGesture();
}

void MainEditorPanel::SetChoice (GenericParameter& parameter, float value)
{
    const int choice = juce::jlimit (parameter.minValue, parameter.maxValue, TruncatedWholeNumber (value));
    const int span = parameter.maxValue - parameter.minValue;
    parameter.setValue (span != 0 ? (float) (choice - parameter.minValue) / (float) span : 0.0f);
}

void MainEditorPanel::SetFromInterface (GenericParameter& parameter, float value)
{
    if (parameter.automatable)
    {
        parameter.setValueNotifyingHost (value);
        return;
    }

    switch (parameter.kind)
    {
        case GenericParameter::kindFloat:   parameter.setValue (value); break;
        case GenericParameter::kindRanged:  parameter.SetFromRealValue (value); break;
        case GenericParameter::kindInteger: SetChoice (parameter, value); break;
        case GenericParameter::kindBoolean: parameter.setValue (value > 0.5f ? 1.0f : 0.0f); break;
        default: break;
    }
}

void MainEditorPanel::ComponentParamChanged (juce::Component* source, int index, float value)
{
    if (source == nullptr)
        return;

    if (const auto sender = FindModuleSender (source); sender.panel != nullptr)
    {
        // A module's parameters are contiguous in the block; an index outside them is not ours to set.
        if (index >= 0)
        {
            if (auto* p = Parameter (sender.base + index))
                SetFromModulePanel (sender, index, *p, value);
        }

        return;
    }

    if (source == midiSelectorPanel.get())
    {
        HandleMidiSelector (index, value);
    }
    else if (source == midiInPanel.get())
    {
        if (index == 0 || index == 1)
            processor->midiIn->SetCcNumber (TruncatedWholeNumber (value), index);
    }
    else if (source == routingView.get())
    {
        // The view reports every cable the refresh rebuilds from the routes: nothing to store.
        if (rebuildingCables)
            return;

        if (juce::isPositiveAndBelow (index, Processor::numRoutes))
            if (auto* p = Parameter (Processor::routeSlots + index))
                SetChoice (*p, value);
    }
    else if (source == waveformController.get())
    {
        if (juce::isPositiveAndBelow (index, 1 + Processor::numUserWaveforms))
        {
            if (auto* p = Parameter (Processor::waveformSelectedSlot + index))
            {
                if (p->kind == GenericParameter::kindInteger)
                    SetChoice (*p, value);
                else if (p->kind == GenericParameter::kindBoolean)
                    p->setValue (value > 0.5f ? 1.0f : 0.0f);
            }
        }
    }
}

void MainEditorPanel::HandleMidiSelector (int index, float value)
{
    auto& manager = *processor->midiOutManager;
    const int b = TruncatedWholeNumber (value);

    switch (index)
    {
        case 0: manager.SelectDevice (b); break;
        case 1: manager.SetChannel (b); break;
        case 2:
        {
            for (auto* vca : vcaPanels)
                vca->SetOutputFormat (b, UIVca::FormatChange::chosenByUser);

            if (b == outModeAudioCv)
            {
                for (const int base : vcaBases)
                    if (auto* p = Parameter (base + Processor::vcaGainOutMode))
                        SetChoice (*p, gainOutModeForAudioCv);

                manager.SetOutMode (outModeAudioCv);
            }
            else if (b == 0 || b == 1)
            {
                for (auto* vca : vcaPanels)
                    vca->SetMidiSettingsView (true);

                manager.SetOutMode (b);

                for (const int base : vcaBases)
                    if (auto* p = Parameter (base + Processor::vcaGainOutMode))
                        SetChoice (*p, gainOutModeForMidi);
            }

            ReadBackMidiSelector();
            break;
        }
        case 3: manager.SetMsgRate (b); break;
        default: break;
    }
}

void MainEditorPanel::ReadBackMidiSelector()
{
    const auto& manager = *processor->midiOutManager;
    midiSelectorPanel->SetParamFromProcessor (0, manager.GetDeviceIndex());
    midiSelectorPanel->SetParamFromProcessor (1, manager.GetChannel());
    midiSelectorPanel->SetParamFromProcessor (2, manager.GetOutMode());
}

void MainEditorPanel::ComponentParamGestureBegin (juce::Component* source, int index)
{
    if (const auto sender = FindModuleSender (source); sender.sendsHostGestures && index >= 0)
        if (auto* p = Parameter (sender.base + index); p != nullptr && p->automatable)
            if (std::find (openGestures.begin(), openGestures.end(), p) == openGestures.end())
            {
                openGestures.push_back (p);
                p->beginChangeGesture();
            }
}

void MainEditorPanel::ComponentParamGestureEnd (juce::Component* source, int index)
{
    if (const auto sender = FindModuleSender (source); sender.sendsHostGestures && index >= 0)
        if (auto* p = Parameter (sender.base + index); p != nullptr && p->automatable)
            if (const auto open = std::find (openGestures.begin(), openGestures.end(), p); open != openGestures.end())
            {
                openGestures.erase (open);
                p->endChangeGesture();
            }
}

void MainEditorPanel::ComponentTextParamChanged (juce::Component* source, int id, juce::String text)
{
    for (size_t k = 0; k < vcaPanels.size(); ++k)
    {
        if (source != vcaPanels[k])
            continue;

        const int n = (int) k + 1;

        if (id == midiSettingsTextId && (text == "ShowOscilloscope" || text == "HideOscilloscope"))
        {
            const bool show = text == "ShowOscilloscope";

            if (auto* p = Parameter (viewScopeSlot + n - 1))
                p->setValue (show ? 1.0f : 0.0f);

            scopeDisplay->SetTraceVisible (n, show);
        }
        else if (id == outputNameTextId)
        {
            processor->midiOutManager->SetTargetName (text, n - 1);
        }
    }

    ApplyGridRule();

    if (source == midiSelectorPanel.get())
    {
        if (text == "open_midi_settings" || text == "close_midi_settings")
            for (auto* vca : vcaPanels)
                vca->SetMidiSettingsView (text == "open_midi_settings");
    }
    else if (source == caldrinModulePanel.get())
    {
        // The editor owns the hosted sequencer's views; the command climbs one level as our own.
        listeners.SendTextParamChanged (this, 0, text);
    }
}

void MainEditorPanel::SetAudioCvAvailable (bool available)
{
    midiSelectorPanel->SetAudioCvAvailable (available);
}

//==============================================================================
// From the processor to the panels

void MainEditorPanel::timerCallback()
{
    // Taken once, at the start: a state restored on a host thread while this pass runs sets the flag
    // again and is picked up by the next tick instead of being cleared unseen.
    const bool full = processor->fullRefreshPending.exchange (false);

    RefreshModuleParameters (full);

    // The switch holds for every instance: another editor's settings page may have changed it.
    if (const bool audioCvSwitch = audioCvOutputEnabled.load (std::memory_order_relaxed); audioCvSwitch != audioCvSwitchShown)
    {
        audioCvSwitchShown = audioCvSwitch;
        SetAudioCvAvailable (audioCvSwitch);
    }

    if (full)
        RefreshEverythingElse();

    for (int n = 1; n <= 4; ++n)
        scopeDisplay->SetTraceBaseline (n, processor->vcas[(size_t) n - 1]->GetInitialGain());

    // Drawn again only when it would look different: an idle patch costs no drawing at every tick.
    scopeDisplay->RepaintIfOutOfDate();
}

void MainEditorPanel::RefreshModuleParameters (bool full)
{
    auto wanted = [full] (const GenericParameter* first) { return first != nullptr && (full || first->automatable); };
    auto normalised = [] (const GenericParameter& p) { return p.value.load (std::memory_order_relaxed); };

    // LFOs: choices as whole numbers, ratios as real values, the rest normalised.
    for (int i = 0; i < Processor::numLfoParams; ++i)
    {
        if (! wanted (Parameter (lfoBases[0] + i)))
            continue;

        for (size_t k = 0; k < lfoPanels.size(); ++k)
        {
            const auto* p = Parameter (lfoBases[k] + i);

            if (p == nullptr)
                continue;

            switch (p->kind)
            {
                case GenericParameter::kindInteger: lfoPanels[k]->SetParamFromProcessor (i, p->GetIntegerValue()); break;
                case GenericParameter::kindRanged:  lfoPanels[k]->SetParamFromProcessor (i, p->range.convertFrom0to1 (normalised (*p))); break;
                case GenericParameter::kindFloat:   lfoPanels[k]->SetParamFromProcessor (i, normalised (*p)); break;
                default: break;
            }
        }
    }

    for (int i = 0; i < Processor::numEnvelopeParams; ++i)
        if (wanted (Parameter (egBases[0] + i)))
            for (size_t k = 0; k < egPanels.size(); ++k)
                if (const auto* p = Parameter (egBases[k] + i))
                    egPanels[k]->SetParamFromProcessor (i, normalised (*p));

    for (int i = 0; i < Processor::numSlopeParams; ++i)
        if (wanted (Parameter (slopeBases[0] + i)))
            for (size_t k = 0; k < slopePanels.size(); ++k)
                if (const auto* p = Parameter (slopeBases[k] + i))
                    slopePanels[k]->SetParamFromProcessor (i, normalised (*p));

    for (int i = 0; i < Processor::numVcaParams; ++i)
        if (wanted (Parameter (vcaBases[0] + i)))
            for (size_t k = 0; k < vcaPanels.size(); ++k)
                if (const auto* p = Parameter (vcaBases[k] + i))
                    vcaPanels[k]->SetParamFromProcessor (i, normalised (*p));

    for (int i = 0; i < Processor::numXFadeParams; ++i)
        if (const auto* p = Parameter (Processor::xfadeSlots + i); wanted (p))
            xfadePanel->SetParamFromProcessor (i, normalised (*p));
}

void MainEditorPanel::RefreshEverythingElse()
{
    const auto& manager = *processor->midiOutManager;

    midiInPanel->SetParamFromProcessor (0, (float) processor->midiIn->GetCcNumber (0));
    midiInPanel->SetParamFromProcessor (1, (float) processor->midiIn->GetCcNumber (1));

    ReadBackMidiSelector();
    midiSelectorPanel->SetParamFromProcessor (3, manager.GetMsgRate());

    // These only bring the VCA panels into line: nothing here writes into the MIDI output targets.
    for (int n = 0; n < 4; ++n)
        vcaPanels[(size_t) n]->SetParamFromProcessor (Processor::vcaOutputOn, manager.GetTargetActive (n));

    for (int n = 0; n < 4; ++n)
        vcaPanels[(size_t) n]->SetAuxMidiMapping (manager.GetTargetCcMsb (n), manager.GetTargetCcLsb (n),
                                                   manager.GetTargetSysEx (n));

    for (int n = 0; n < 4; ++n)
        vcaPanels[(size_t) n]->SetOutputName (manager.GetTargetName (n));

    for (int n = 0; n < 4; ++n)
        vcaPanels[(size_t) n]->SetOutputFormat (manager.GetOutMode(), UIVca::FormatChange::refresh);

    routingView->ClearCables();

    {
        // Storing the reports back would write the routes just read over a state that a host may be
        // restoring on its own thread meanwhile, losing the restored route.
        const juce::ScopedValueSetter<bool> rebuilding (rebuildingCables, true);

        for (int r = 0; r < Processor::numRoutes; ++r)
            if (const auto* p = Parameter (Processor::routeSlots + r))
                routingView->SetParamFromProcessor (r, p->GetIntegerValue());
    }

    for (int i = 0; i < Processor::numUserWaveforms; ++i)
    {
        waveformController->SetSnap (i, IsOn (Parameter (Processor::waveformSnapSlots + i)));
        waveformController->ReloadEditor (i);
    }

    if (const auto* selected = Parameter (Processor::waveformSelectedSlot))
        waveformController->ShowEditor (selected->GetIntegerValue());

    for (int n = 1; n <= 4; ++n)
    {
        const bool on = IsOn (Parameter (viewScopeSlot + n - 1));
        vcaPanels[(size_t) n - 1]->SetScopeButtonState (on);
        scopeDisplay->SetTraceVisible (n, on);
    }

    const bool routingOn = IsOn (Parameter (viewRoutingSlot));
    routingButton->setToggleState (routingOn, juce::dontSendNotification);
    routingView->SetRoutingViewActive (routingOn);

    // A stored state may ask for both views at once; both are then shown.
    const bool waveEditorOn = IsOn (Parameter (viewWaveEditorSlot));
    waveformController->setVisible (waveEditorOn);
    waveEditorButton->setToggleState (waveEditorOn, juce::dontSendNotification);

    ApplyGridRule();
}
