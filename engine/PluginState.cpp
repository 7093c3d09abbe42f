#include "engine/PluginState.h"

#include "engine/BezierCurveWavetable.h"
#include "engine/CaldrinPlugin.h"
#include "engine/LegacyStateImport.h"
#include "engine/MemoryBlockText.h"
#include "engine/MidiInModule.h"
#include "engine/MidiOutManager.h"
#include "engine/OlvarinAudioProcessor.h"
#include "engine/StoredNumbers.h"
#include "engine/UntrustedXml.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
constexpr juce::uint32 blobMagic = 0x21324356;
constexpr int blobHeaderBytes = 8;
constexpr int numTargets = 4;
constexpr int maxRouteSource = 29;
constexpr int useOutputModeEventType = 5;
const juce::String hostDeviceName { "MIDI2HOST" };

juce::String TargetTag (int target) { return "MidiTarget" + juce::String (target); }
juce::String DefaultTargetName (int target) { return "VCA" + juce::String (target + 1) + " > "; }
juce::String WaveformTag (int waveform) { return "CustomWaveforms" + juce::String (waveform); }

//==============================================================================
// Everything a current-form document sets, read and checked before any of it is applied. A section
// that the document lacks stays empty and leaves that part of the patch as it is.
struct TargetSettings
{
    int eventType = useOutputModeEventType;
    int ccMsb = 0;
    int ccLsb = -1;
    juce::String sysEx;
    float active = 0.0f;
    juce::String name;
    int rangeMin = 0;
    int rangeMax = 0;
};

struct MidiOutputSettings
{
    bool audioCv = false;
    juce::String deviceName;
    int channel = 0;
    int outMode = 0;
    int msgRate = 0;
    std::array<std::optional<TargetSettings>, numTargets> targets;
};

struct StoredPatch
{
    std::optional<MidiOutputSettings> midiOutput;
    std::optional<std::vector<float>> parameterValues;
    std::optional<std::array<int, OlvarinAudioProcessor::numRoutes>> routes;
    std::array<std::optional<ModuleParams::BezierCurveData>, OlvarinAudioProcessor::numUserWaveforms> waveforms;
    std::optional<std::array<int, 2>> inputControllers;
    std::optional<juce::String> sequencerState;
};

TargetSettings ReadTarget (const juce::XmlElement& element, int target)
{
    TargetSettings settings;
    settings.eventType = StoredNumbers::IntAttributeInRange (&element, "EventType", 1, useOutputModeEventType,
                                                             useOutputModeEventType);
    settings.ccMsb = StoredNumbers::IntAttributeInRange (&element, "CCMSB", -1, 16383, 0);
    settings.ccLsb = StoredNumbers::IntAttributeInRange (&element, "CCLSB", -1, 127, -1);
    settings.sysEx = StoredNumbers::StringAttribute (&element, "SysEx");
    settings.active = (float) StoredNumbers::DoubleAttribute (&element, "Active", 0.0);
    settings.name = StoredNumbers::StringAttribute (&element, "Name", DefaultTargetName (target));
    settings.rangeMin = StoredNumbers::IntAttributeInRange (&element, "RangeMinVal", 0, 16383, 0);
    settings.rangeMax = StoredNumbers::IntAttributeInRange (&element, "RangeMaxVal", 0, 16383, 0);
    return settings;
}

MidiOutputSettings ReadMidiOutput (const juce::XmlElement& element)
{
    MidiOutputSettings settings;
    settings.audioCv = StoredNumbers::TruncatedAttribute (&element, "Outmode", 0) == 2;
    settings.deviceName = StoredNumbers::StringAttribute (&element, "DeviceName");
    settings.channel = StoredNumbers::IntAttribute (&element, "Channel", 0);
    settings.outMode = StoredNumbers::IntAttribute (&element, "Outmode", 0);
    settings.msgRate = StoredNumbers::IntAttribute (&element, "MsgRate", MidiOutManager::GetDefaultMsgRate());

    for (int t = 0; t < numTargets; ++t)
        if (const auto* target = element.getChildByName (TargetTag (t)))
            settings.targets[(size_t) t] = ReadTarget (*target, t);

    return settings;
}

std::vector<float> ReadParameterValues (const OlvarinAudioProcessor& processor, const juce::XmlElement& element)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
    {
        const auto* generic = dynamic_cast<const GenericParameter*> (parameter);
        const auto fallback = (double) parameter->getDefaultValue();
        const auto stored = generic != nullptr ? StoredNumbers::DoubleAttribute (&element, generic->name, fallback) : fallback;
        // A normalised value outside 0..1 is not one this version wrote: the default stands in for it.
        values.push_back ((float) (stored >= 0.0 && stored <= 1.0 ? stored : fallback));
    }

    return values;
}

std::optional<juce::String> ReadSequencerState (const juce::XmlElement& element)
{
    auto text = StoredNumbers::StringAttribute (&element, "CALDRA_State");
    juce::MemoryBlock scratch;

    // A damaged sequencer state is dropped on its own; the rest of the patch still loads.
    if (! MemoryBlockText::Decode (text, scratch, PluginState::maxSequencerStateBytes))
        return std::nullopt;

    return text;
}

StoredPatch ReadCurrentForm (const OlvarinAudioProcessor& processor, const juce::XmlElement& root)
{
    StoredPatch patch;

    if (const auto* midiOutput = root.getChildByName ("MidiOutput"))
        patch.midiOutput = ReadMidiOutput (*midiOutput);

    if (const auto* parameters = root.getChildByName ("Parameter"))
        patch.parameterValues = ReadParameterValues (processor, *parameters);

    if (const auto* routing = root.getChildByName ("Routing"))
    {
        std::array<int, OlvarinAudioProcessor::numRoutes> routes {};

        for (int r = 0; r < OlvarinAudioProcessor::numRoutes; ++r)
            routes[(size_t) r] = juce::jlimit (0, maxRouteSource,
                                               StoredNumbers::IntAttribute (routing, "ROUTE" + juce::String (r), 0));

        patch.routes = routes;
    }

    for (int w = 0; w < OlvarinAudioProcessor::numUserWaveforms; ++w)
    {
        const auto& waveform = *processor.customWaveforms[(size_t) w];
        patch.waveforms[(size_t) w] = ModuleParams::BezierCurveParameter::ParsePresetXml (root.getChildByName (WaveformTag (w)),
                                                                                         waveform.maxPoints);
    }

    if (const auto* inputs = root.getChildByName ("MidiInputs"))
        patch.inputControllers = std::array<int, 2> { StoredNumbers::IntAttributeInRange (inputs, "midiInput_CC1", 0, 127, 0),
                                                      StoredNumbers::IntAttributeInRange (inputs, "midiInput_CC2", 0, 127, 0) };

    if (const auto* sequencer = root.getChildByName ("Caldrin"))
        patch.sequencerState = ReadSequencerState (*sequencer);

    return patch;
}

//==============================================================================
void ApplyMidiOutput (MidiOutManager& manager, const MidiOutputSettings& settings)
{
    if (settings.audioCv)
    {
        manager.SetOutMode (2);
    }
    else
    {
        // The host first, then a device of the stored name if this computer has one: a state moves
        // between computers by device name, and an unknown name falls back to the host.
        manager.SelectDeviceNamed (settings.deviceName, MidiOutManager::UnknownName::selectsHost);

        manager.SetChannel (settings.channel);

        if (settings.outMode == 0 || settings.outMode == 1)
            manager.SetOutMode (settings.outMode);
    }

    manager.SetMsgRate (settings.msgRate);

    // The order matters: a controller number switches the LSB controller off, and switching an LSB
    // controller on widens the range that the range attributes then set.
    for (int t = 0; t < numTargets; ++t)
    {
        if (! settings.targets[(size_t) t].has_value())
            continue;

        const auto& target = *settings.targets[(size_t) t];
        manager.SetEventType (target.eventType, t);
        manager.SetTargetCcMsb (target.ccMsb, t);
        manager.SetTargetCcLsb (target.ccLsb, t);
        manager.SetTargetSysEx (target.sysEx, t);
        manager.SetTargetActive (t, target.active);
        manager.SetTargetName (target.name, t);
        manager.SetTargetRangeMin (target.rangeMin, t);
        manager.SetTargetRangeMax (target.rangeMax, t);
    }
}

void ApplyCurrentForm (OlvarinAudioProcessor& processor, const StoredPatch& patch)
{
    if (patch.midiOutput.has_value())
        ApplyMidiOutput (*processor.midiOutManager, *patch.midiOutput);

    // Plain sets: the host is not told, but every callback runs and reconfigures its module.
    if (patch.parameterValues.has_value())
    {
        const auto& parameters = processor.getParameters();

        for (int i = 0; i < parameters.size() && i < (int) patch.parameterValues->size(); ++i)
            parameters[i]->setValue ((*patch.parameterValues)[(size_t) i]);
    }

    if (patch.routes.has_value())
        for (int r = 0; r < OlvarinAudioProcessor::numRoutes; ++r)
        {
            auto& route = *processor.routeParams[(size_t) r];
            route.setValue (route.NormalisedFromInteger ((*patch.routes)[(size_t) r]));
        }

    for (int w = 0; w < OlvarinAudioProcessor::numUserWaveforms; ++w)
    {
        auto& waveform = *processor.customWaveforms[(size_t) w];

        if (patch.waveforms[(size_t) w].has_value())
            waveform.SetCurveData (*patch.waveforms[(size_t) w]);

        // Most waveforms of a restored state are the ones already playing.
        waveform.RenderWavetableIfChanged();
    }

    if (patch.inputControllers.has_value())
        for (int c = 0; c < 2; ++c)
            processor.midiIn->SetCcNumber ((*patch.inputControllers)[(size_t) c], c);

    // Where the sequencer is missing its state is not applied, but neither is it dropped: the next save
    // writes it back for the computer that has the sequencer.
    if (patch.sequencerState.has_value())
    {
        if (processor.caldrinHost->IsPluginFileAvailable())
            processor.caldrinHost->SetState (*patch.sequencerState);
        else
            processor.caldrinHost->KeepState (*patch.sequencerState);
    }
}

// The targets' active flags may have changed without the host hearing of it (a stored "Active"
// attribute, the legacy import): the output switches tell it.
void ResendOutputSwitches (OlvarinAudioProcessor& processor)
{
    const int bases[] = { OlvarinAudioProcessor::vca1Slots, OlvarinAudioProcessor::vca2Slots,
                          OlvarinAudioProcessor::vca3Slots, OlvarinAudioProcessor::vca4Slots };

    for (int t = 0; t < numTargets; ++t)
        processor.GetParameter (bases[t] + OlvarinAudioProcessor::vcaOutputOn)
            ->setValueNotifyingHost (processor.midiOutManager->GetTargetActive (t));
}

// The restore sets the parameters without telling the host, and a host that is not told keeps the
// values it knew before: an LV2 host learns a value only from the plug-in, and a preset loaded in the
// editor reaches no host by itself. Every value is announced once the patch is in (a host's own
// restore through JUCE's VST3 wrapper ignores this and reads the values back itself).
void AnnounceParameterValues (OlvarinAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->sendValueChangedMessageToListeners (parameter->getValue());
}
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> PluginState::CreateXml (OlvarinAudioProcessor& processor)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute ("Version", "1.0");

    const auto& manager = *processor.midiOutManager;
    auto* midiOutput = root->createNewChildElement ("MidiOutput");
    midiOutput->setAttribute ("DeviceName", manager.GetDeviceName());
    midiOutput->setAttribute ("DeviceId", manager.GetDeviceIndex());
    midiOutput->setAttribute ("Channel", manager.GetChannel());
    midiOutput->setAttribute ("Outmode", manager.GetOutMode());
    midiOutput->setAttribute ("MsgRate", manager.GetMsgRate());

    for (int t = 0; t < numTargets; ++t)
    {
        auto* target = midiOutput->createNewChildElement (TargetTag (t));
        target->setAttribute ("CCMSB", manager.GetTargetCcMsb (t));
        target->setAttribute ("CCLSB", manager.GetTargetCcLsb (t));
        target->setAttribute ("SysEx", manager.GetTargetSysEx (t));
        target->setAttribute ("Active", StoredNumbers::FormatDouble (manager.GetTargetActive (t)));
        target->setAttribute ("Name", manager.GetTargetName (t));
        target->setAttribute ("RangeMinVal", manager.GetTargetRangeMin (t));
        target->setAttribute ("RangeMaxVal", manager.GetTargetRangeMax (t));
    }

    auto* inputs = root->createNewChildElement ("MidiInputs");
    inputs->setAttribute ("midiInput_CC1", processor.midiIn->GetCcNumber (0));
    inputs->setAttribute ("midiInput_CC2", processor.midiIn->GetCcNumber (1));

    auto* parameters = root->createNewChildElement ("Parameter");

    for (auto* parameter : processor.getParameters())
        if (auto* generic = dynamic_cast<GenericParameter*> (parameter))
            parameters->setAttribute (generic->name, StoredNumbers::FormatDouble (generic->getValue()));

    auto* routing = root->createNewChildElement ("Routing");

    for (int r = 0; r < OlvarinAudioProcessor::numRoutes; ++r)
        routing->setAttribute (processor.routeParams[(size_t) r]->getName (32),
                               juce::jlimit (0, maxRouteSource, processor.routeParams[(size_t) r]->GetIntegerValue()));

    for (int w = 0; w < OlvarinAudioProcessor::numUserWaveforms; ++w)
        processor.customWaveforms[(size_t) w]->WritePresetXml (*root->createNewChildElement (WaveformTag (w)));

    // The sequencer's state is read on the message thread, where its instance can neither be unloaded
    // meanwhile nor race JUCE's own hosting calls.
    juce::MemoryBlock sequencerState;
    bool sequencerEditorOpen = false;

    if (processor.caldrinHost->GetHostedState (sequencerState, sequencerEditorOpen))
    {
        // A state larger than a restore reads would cost the sequencer's part, or beyond the blob's limit
        // the whole patch, when the patch is restored: the sequencer is saved without it (it comes
        // back with its own defaults), and the user is told.
        if (processor.caldrinHost->IsStateTooLargeToSave (sequencerState.getSize(), PluginState::maxSequencerStateBytes))
            sequencerState.reset();

        auto* sequencer = root->createNewChildElement ("Caldrin");
        sequencer->setAttribute ("CALDRA_EditorOpen", sequencerEditorOpen ? 1 : 0);
        sequencer->setAttribute ("CALDRA_State", sequencerState.toBase64Encoding());
    }

    return root;
}

void PluginState::Write (OlvarinAudioProcessor& processor, juce::MemoryBlock& destination)
{
    // The framework's envelope, with the document on one line and without an XML declaration.
    const auto text = CreateXml (processor)->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const auto textBytes = text.getNumBytesAsUTF8();

    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    out.writeInt ((int) blobMagic);
    out.writeInt ((int) textBytes);
    out.write (text.toRawUTF8(), textBytes);
    out.writeByte (0);
}

std::unique_ptr<juce::XmlElement> PluginState::ParseBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= blobHeaderBytes || (size_t) sizeInBytes > maxBlobBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != blobMagic)
        return nullptr;

    // The stated length must lie within the blob: a truncated blob is damaged, not a shorter patch.
    const auto textLength = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (textLength == 0 || textLength > (juce::uint32) (sizeInBytes - blobHeaderBytes))
        return nullptr;

    return UntrustedXml::ParseUtf8 (bytes + blobHeaderBytes, textLength, maxBlobBytes);
}

bool PluginState::IsApplicable (const juce::XmlElement& root)
{
    return (root.hasTagName (rootTag) && root.getStringAttribute ("Version") == "1.0") || root.hasTagName (legacyRootTag);
}

bool PluginState::Read (OlvarinAudioProcessor& processor, const void* data, int sizeInBytes)
{
    const auto root = ParseBlob (data, sizeInBytes);

    if (root == nullptr)
        return false;

    const bool applied = IsApplicable (*root);

    if (applied && root->hasTagName (rootTag))
        ApplyCurrentForm (processor, ReadCurrentForm (processor, *root));
    else if (applied)
        LegacyStateImport::Import (processor, *root);

    ResendOutputSwitches (processor);

    if (applied)
        AnnounceParameterValues (processor);

    processor.fullRefreshPending.store (true);
    return applied;
}
