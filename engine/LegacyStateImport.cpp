/*
 * Imports the older flat state, in which every setting is an attribute of one element, in two
 * passes. ReadLegacy reads every attribute into a LegacyPatch, clamping ranges and substituting
 * defaults as it goes. Apply then pushes the patch into the MIDI output manager, the MIDI input,
 * the host parameters, the routes and the user waveforms. Parameters are matched by their index in
 * getParameters(), so the patch keeps exactly one entry per processor parameter, in that order.
 */
#include "engine/LegacyStateImport.h"

#include "engine/BezierCurveWavetable.h"
#include "engine/MidiInModule.h"
#include "engine/MidiOutManager.h"
#include "engine/OlvarinAudioProcessor.h"
#include "engine/StoredNumbers.h"

#include <array>
#include <vector>

namespace
{
constexpr int numTargets = 4;
constexpr int numLegacyPoints = 50;
// Stored route sources are clamped to 0..maxRouteSource, so a stored 35 becomes 29.
constexpr int maxRouteSource = 29;
// A stored device name equal to this selects host output instead of a MIDI device.
const juce::String hostDeviceName { "MIDI2HOST" };

// One of the numTargets MIDI output targets; ccLsb stays -1 when the attribute is missing.
struct LegacyTarget
{
    int ccMsb = 0;
    int ccLsb = -1;
    juce::String sysEx;
    float active = 0.0f;
    juce::String name;
};

// How the old form gives one host parameter: as a whole number, as a normalised value, or not at all.
struct LegacyParameterValue
{
    // Apply skips notStored, passes integer through NormalisedFromInteger, and sets normalised
    // directly.
    enum Kind { integer, normalised, notStored };
    Kind kind = notStored;
    int choice = 0;
    float value = 0.0f;
};

// Everything the import needs, gathered before the processor is touched; points holds at most
// numLegacyPoints entries per user waveform.
struct LegacyPatch
{
    int outMode = 0;
    int deviceId = 0;
    juce::String deviceName;
    int channel = 0;
    int msgRate = 0;
    std::array<LegacyTarget, numTargets> targets;
    std::array<int, 2> inputControllers {};
    std::vector<LegacyParameterValue> parameters;
    std::array<int, OlvarinAudioProcessor::numRoutes> routes {};
    std::array<std::vector<ModuleParams::BezierCurvePoint>, OlvarinAudioProcessor::numUserWaveforms> points;
};

bool EndsWithAny (const juce::String& name, std::initializer_list<const char*> suffixes)
{
    for (const auto* suffix : suffixes)
        if (name.endsWith (suffix))
            return true;

    return false;
}

// The old form stored these choices as plain whole numbers rather than normalised values.
bool IsStoredAsChoice (const juce::String& name)
{
    if (name == "WaveeditorWindowSelected")
        return true;

    if (name.startsWith ("LFO"))
        return EndsWithAny (name, { ":Waveform", ":RetriggMode", ":RetriggRate" });

    if (name.startsWith ("EG"))
        return EndsWithAny (name, { ":Synced", ":Curve" });

    if (name.startsWith ("DelaySlope"))
        return EndsWithAny (name, { ":SyncMode", ":CurveMode", ":CurveDirection" });

    return false;
}

LegacyParameterValue ReadParameter (const juce::XmlElement& root, const GenericParameter& parameter)
{
    LegacyParameterValue result;
    const auto& name = parameter.name;

    // A notStored result, which Apply skips.
    if (name.startsWith ("VCA") && name.endsWith (":OutputOn"))
        return result; // set from the targets' active flags after the import

    if (name.startsWith ("LFO") && name.endsWith (":Mode"))
    {
        // Old LFOs had two modes, free and tempo-synced; the second is choice 2 now.
        result.kind = LegacyParameterValue::integer;
        // Any stored value below 0.5 gives 0, so a missing attribute reads as free; 1.0 gives 2.
        result.choice = (float) StoredNumbers::DoubleAttribute (&root, name, 0.0) < 0.5f ? 0 : 2;
        return result;
    }

    if (IsStoredAsChoice (name))
    {
        result.kind = LegacyParameterValue::integer;
        result.choice = StoredNumbers::TruncatedAttribute (&root, name, 0);
        return result;
    }

    const auto fallback = (double) parameter.getDefaultValue();
    const auto stored = StoredNumbers::DoubleAttribute (&root, name, fallback);
    result.kind = LegacyParameterValue::normalised;
    // A value outside 0..1, such as 1.5 or -0.2, falls back to the parameter's default rather than
    // being clamped; NaN fails both comparisons and falls back as well.
    result.value = (float) (stored >= 0.0 && stored <= 1.0 ? stored : fallback);
    return result;
}

LegacyPatch ReadLegacy (const OlvarinAudioProcessor& processor, const juce::XmlElement& root)
{
    LegacyPatch patch;
    patch.outMode = StoredNumbers::TruncatedAttribute (&root, "midiout_outmode", 0);
    patch.deviceId = StoredNumbers::TruncatedAttribute (&root, "midiout_deviceId", 0);
    patch.deviceName = StoredNumbers::StringAttribute (&root, "midiout_deviceName");
    patch.channel = StoredNumbers::TruncatedAttribute (&root, "midiout_channel", 0);
    patch.msgRate = StoredNumbers::TruncatedAttribute (&root, "midiout_MsgRate", MidiOutManager::GetDefaultMsgRate());

    for (int t = 0; t < numTargets; ++t)
    {
        const auto prefix = "midiout" + juce::String (t + 1) + "_";
        auto& target = patch.targets[(size_t) t];
        // The MSB range reaches 16383; a missing attribute gives 0.
        target.ccMsb = StoredNumbers::IntAttributeInRange (&root, prefix + "cc", -1, 16383, 0);
        target.ccLsb = StoredNumbers::IntAttributeInRange (&root, prefix + "ccLSB", -1, 127, -1);
        target.sysEx = StoredNumbers::StringAttribute (&root, prefix + "sysex");
        target.active = (float) StoredNumbers::DoubleAttribute (&root, prefix + "active", 0.0);
        // Defaults to "VCA1 > " for the first target, "VCA2 > " for the second, and so on.
        target.name = StoredNumbers::StringAttribute (&root, prefix + "name", "VCA" + juce::String (t + 1) + " > ");
    }

    patch.inputControllers = { StoredNumbers::IntAttributeInRange (&root, "midiInput_CC1", 0, 127, 0),
                               StoredNumbers::IntAttributeInRange (&root, "midiInput_CC2", 0, 127, 0) };

    // A parameter that is not a GenericParameter still gets an entry, a default notStored one, so
    // that the indexes in Apply keep matching.
    for (auto* parameter : processor.getParameters())
    {
        if (const auto* generic = dynamic_cast<const GenericParameter*> (parameter))
            patch.parameters.push_back (ReadParameter (root, *generic));
        else
            patch.parameters.emplace_back();
    }

    for (int r = 0; r < OlvarinAudioProcessor::numRoutes; ++r)
        patch.routes[(size_t) r] = juce::jlimit (0, maxRouteSource,
                                                 StoredNumbers::TruncatedAttribute (&root, "ROUTE" + juce::String (r), 0));

    for (int w = 0; w < OlvarinAudioProcessor::numUserWaveforms; ++w)
    {
        // Never reads more points than the waveform can hold, and never more than the old form
        // stored.
        const int records = juce::jmin (numLegacyPoints, processor.customWaveforms[(size_t) w]->maxPoints);

        for (int i = 0; i < records; ++i)
        {
            const auto attribute = "waveEdito" + juce::String (w) + "_Params" + juce::String (i);
            patch.points[(size_t) w].push_back (
                ModuleParams::BezierCurveParameter::ParsePoint (StoredNumbers::StringAttribute (&root, attribute)));
        }
    }

    return patch;
}

//==============================================================================
void ApplyMidiOutput (MidiOutManager& manager, const LegacyPatch& patch)
{
    // Mode 2 sets only the out mode; the device and channel stay as they are.
    if (patch.outMode == 2)
    {
        manager.SetOutMode (2);
    }
    else
    {
        const auto names = manager.GetDeviceNames();

        // Unlike the current form, a name this computer does not know keeps the current selection.
        if ((patch.deviceId >= names.size() && patch.deviceName.isEmpty()) || patch.deviceName == hostDeviceName)
        {
            manager.SelectHost();
        }
        else
        {
            manager.SelectDeviceNamed (patch.deviceName, MidiOutManager::UnknownName::keepsSelection);
        }

        manager.SetChannel (patch.channel);

        // Any other stored mode leaves the current out mode, although the device and channel above
        // are still applied.
        if (patch.outMode == 0 || patch.outMode == 1)
            manager.SetOutMode (patch.outMode);
    }

    // The message rate and the targets are applied in every out mode.
    manager.SetMsgRate (patch.msgRate);

    for (int t = 0; t < numTargets; ++t)
    {
        const auto& target = patch.targets[(size_t) t];
        manager.SetTargetCcMsb (target.ccMsb, t);
        manager.SetTargetCcLsb (target.ccLsb, t);
        manager.SetTargetSysEx (target.sysEx, t);
        manager.SetTargetActive (t, target.active);
        manager.SetTargetName (target.name, t);
    }
}

void Apply (OlvarinAudioProcessor& processor, const LegacyPatch& patch)
{
    ApplyMidiOutput (*processor.midiOutManager, patch);

    for (int c = 0; c < 2; ++c)
        processor.midiIn->SetCcNumber (patch.inputControllers[(size_t) c], c);

    const auto& parameters = processor.getParameters();

    // Bounded by both sizes, which match when the patch was read from this same processor.
    for (int i = 0; i < parameters.size() && i < (int) patch.parameters.size(); ++i)
    {
        const auto& stored = patch.parameters[(size_t) i];
        auto* generic = dynamic_cast<GenericParameter*> (parameters[i]);

        if (generic == nullptr || stored.kind == LegacyParameterValue::notStored)
            continue;

        // Choices pass through NormalisedFromInteger, so a choice such as 2 lands on that choice's
        // own normalised value.
        generic->setValue (stored.kind == LegacyParameterValue::integer ? generic->NormalisedFromInteger (stored.choice)
                                                                        : stored.value);
    }

    for (int r = 0; r < OlvarinAudioProcessor::numRoutes; ++r)
    {
        auto& route = *processor.routeParams[(size_t) r];
        route.setValue (route.NormalisedFromInteger (patch.routes[(size_t) r]));
    }

    // The old form has no segment count: each curve keeps its own.
    for (int w = 0; w < OlvarinAudioProcessor::numUserWaveforms; ++w)
    {
        auto& waveform = *processor.customWaveforms[(size_t) w];
        const auto& points = patch.points[(size_t) w];
        // The active count is the number of leading active points in the parsed list.
        waveform.SetCurveData ({ points, ModuleParams::BezierCurveParameter::CountLeadingActive (points),
                                 waveform.GetNumSegments() });
    }

    // Rendering runs in its own loop, after every curve has received its data.
    for (auto& waveform : processor.customWaveforms)
        waveform->RenderRestoredWavetable();
}
} // namespace

// Reads the whole patch before applying any of it.
void LegacyStateImport::Import (OlvarinAudioProcessor& processor, const juce::XmlElement& root)
{
    Apply (processor, ReadLegacy (processor, root));
}
