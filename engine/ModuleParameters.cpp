#include "engine/ModuleParameters.h"

#include "engine/BezierCurveWavetable.h"
#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/GenericParameter.h"
#include "engine/LfoModule.h"
#include "engine/MidiOutManager.h"
#include "engine/ModuleTable.h"
#include "engine/OlvarinAudioProcessor.h"
#include "engine/TempoSync.h"
#include "engine/VcaModule.h"
#include "engine/XFadeModule.h"

#include <atomic>

namespace
{
using Processor = OlvarinAudioProcessor;

// Module numbers carried by the parameters, read by the dispatcher.
enum ModuleId { lfoModule1 = 0, egModule1 = 3, slopeModule1 = 7, vcaModule1 = 9, routeModule = 13,
                waveEditorModule = 14, viewModule = 17, xfadeModule = 18 };

constexpr int lfoSlotBases[] = { Processor::lfo1Slots, Processor::lfo2Slots, Processor::lfo3Slots };
constexpr int egSlotBases[] = { Processor::eg1Slots, Processor::eg2Slots, Processor::eg3Slots, Processor::eg4Slots };
constexpr int slopeSlotBases[] = { Processor::slope1Slots, Processor::slope2Slots };
constexpr int vcaSlotBases[] = { Processor::vca1Slots, Processor::vca2Slots, Processor::vca3Slots, Processor::vca4Slots };

constexpr float maxFreeRateHz = 20.0f;
} // namespace

ModuleParameters::ModuleParameters (OlvarinAudioProcessor& owner) : processor (owner) {}

//==============================================================================
void ModuleParameters::CreateParameters()
{
    auto& p = processor;
    const GenericParameter::Callback callback = [this] (juce::AudioProcessorParameter* changed) { Dispatch (changed); };

    auto add = [&] (int slot, std::unique_ptr<GenericParameter> parameter)
    {
        p.paramSlots[(size_t) slot] = parameter.get();
        p.addParameter (parameter.release());
    };
    auto integer = [&] (int slot, int module, int lo, int hi, int def, const juce::String& name, bool automatable)
    { add (slot, std::make_unique<GenericParameter> (callback, module, lo, hi, def, name, automatable)); };
    auto floating = [&] (int slot, int module, float def, const juce::String& name, bool automatable)
    { add (slot, std::make_unique<GenericParameter> (callback, module, def, name, automatable)); };
    auto ranged = [&] (int slot, int module, float lo, float hi, float def, const juce::String& name, bool automatable)
    { add (slot, std::make_unique<GenericParameter> (callback, module, lo, hi, def, name, automatable)); };
    auto boolean = [&] (int slot, int module, bool def, const juce::String& name, bool automatable)
    { add (slot, std::make_unique<GenericParameter> (callback, module, def, name, automatable)); };

    // The LFOs' nine parameters each; the first LFO starts tempo-synced, the others free.
    const int lfoModeDefaults[] = { 2, 0, 0 };
    const float lfoRateDefaults[] = { 0.44f, 0.5001f, 0.0001f };

    for (int n = 0; n < 3; ++n)
    {
        const auto prefix = "LFO" + juce::String (n + 1) + ":";
        const int base = lfoSlotBases[n], module = lfoModule1 + n;
        integer (base + Processor::lfoMode, module, 0, 2, lfoModeDefaults[n], prefix + "Mode", false);
        floating (base + Processor::lfoRate, module, lfoRateDefaults[n], prefix + "Rate", true);
        integer (base + Processor::lfoWaveform, module, 0, 17, 0, prefix + "Waveform", false);
        floating (base + Processor::lfoFmAmount, module, 0.5f, prefix + "FmAmount", true);
        floating (base + Processor::lfoStartAngle, module, 0.0f, prefix + "StartAngle", true);
        integer (base + Processor::lfoRetriggMode, module, 0, 3, 0, prefix + "RetriggMode", false);
        integer (base + Processor::lfoRetriggRate, module, 0, 20, 0, prefix + "RetriggRate", false);
        ranged (base + Processor::lfoRatioNum, module, 1.0f, 64.0f, 1.0f, prefix + "RatioNum", false);
        ranged (base + Processor::lfoRatioDenum, module, 1.0f, 64.0f, 4.0f, prefix + "RatioDenum", false);
    }

    // The envelopes' six each: the first one is a synced, sounding envelope, the others are silent.
    for (int n = 0; n < 4; ++n)
    {
        const bool first = n == 0;
        const auto prefix = "EG" + juce::String (n + 1) + ":";
        const int base = egSlotBases[n], module = egModule1 + n;
        integer (base + Processor::egSynced, module, 0, 1, first ? 1 : 0, prefix + "Synced", false);
        floating (base + Processor::egAttack, module, first ? 0.68f : 0.0f, prefix + "Attack", true);
        floating (base + Processor::egDecay, module, first ? 0.68f : 0.0f, prefix + "Decay", true);
        floating (base + Processor::egSustain, module, first ? 0.5f : 0.0f, prefix + "Sustain", true);
        floating (base + Processor::egRelease, module, first ? 0.68f : 0.0f, prefix + "Release", true);
        integer (base + Processor::egCurve, module, 0, 1, first ? 0 : 1, prefix + "Curve", false);
    }

    // The delay slopes' four each.
    for (int n = 0; n < 2; ++n)
    {
        const bool first = n == 0;
        const auto prefix = "DelaySlope" + juce::String (n + 1) + ":";
        const int base = slopeSlotBases[n], module = slopeModule1 + n;
        integer (base + Processor::slopeSyncMode, module, 0, 1, first ? 1 : 0, prefix + "SyncMode", false);
        floating (base + Processor::slopeTime, module, first ? 0.68f : 0.0f, prefix + "Time", true);
        integer (base + Processor::slopeCurveMode, module, 0, 1, first ? 0 : 1, prefix + "CurveMode", false);
        integer (base + Processor::slopeCurveDirection, module, 0, 1, first ? 0 : 1, prefix + "CurveDirection", false);
    }

    // The VCAs' six each; only the first one starts with a gain and its output on.
    for (int n = 0; n < 4; ++n)
    {
        const bool first = n == 0;
        const auto prefix = "VCA" + juce::String (n + 1) + ":";
        const int base = vcaSlotBases[n], module = vcaModule1 + n;
        floating (base + Processor::vcaInitalGain, module, first ? 0.5f : 0.0f, prefix + "InitalGain", true);
        floating (base + Processor::vcaCtrlAmount, module, 0.5f, prefix + "CTRLAmount", true);
        floating (base + Processor::vcaSrcAmount1, module, first ? 0.5f : 0.0f, prefix + "SRCAmount1", true);
        floating (base + Processor::vcaSrcAmount2, module, 0.0f, prefix + "SRCAmount2", true);
        integer (base + Processor::vcaGainOutMode, module, 1, 3, 2, prefix + "GainOutMode", false);
        boolean (base + Processor::vcaOutputOn, module, first, prefix + "OutputOn", true);
    }

    // The crossfader's three.
    floating (Processor::xfadeSlots + Processor::xfadeCtrlAmount, xfadeModule, 0.5f, "XFADE1:CTRLAmount", true);
    floating (Processor::xfadeSlots + Processor::xfadeSrcMix, xfadeModule, 0.5f, "XFADE1:SRCMix", true);
    floating (Processor::xfadeSlots + Processor::xfadeOutGain, xfadeModule, 0.5f, "XFADE1:OutGain", true);

    // The routes: in the parameter block and the stored state, but not published to the host. The
    // default patch sends the first LFO into the first VCA's SRC1 input.
    for (int r = 0; r < Processor::numRoutes; ++r)
    {
        auto& route = p.routeParams[(size_t) r];
        route = std::make_unique<GenericParameter> (callback, routeModule, 0, 29, 0, "ROUTE" + juce::String (r), false);
        p.paramSlots[(size_t) (Processor::routeSlots + r)] = route.get();
    }

    p.routeParams[7]->setValue (p.routeParams[7]->NormalisedFromInteger (11));

    // The editor's: the waveform being edited, each waveform's grid snap, and the view switches.
    integer (Processor::waveformSelectedSlot, waveEditorModule, 0, 9, 0, "WaveeditorWindowSelected", false);

    for (int n = 0; n < Processor::numUserWaveforms; ++n)
        boolean (Processor::waveformSnapSlots + n, waveEditorModule, false,
                 "Waveeditor" + juce::String (n + 1) + "SnapEnabled", false);

    const char* viewNames[] = { "ViewScope1", "ViewScope2", "ViewScope3", "ViewScope4", "ViewRouting", "ViewWaveEditor" };
    const bool viewDefaults[] = { true, false, false, false, true, false };

    for (int n = 0; n < 6; ++n)
        boolean (Processor::viewSlots + n, viewModule, viewDefaults[n], viewNames[n], false);
}

//==============================================================================
ModuleParameters::Timing ModuleParameters::ChangeTiming() const noexcept
{
    return { (double) (float) processor.GetLastBpm(), processor.GetLastTimeSigDenominator(), processor.GetSampleRate() };
}

void ModuleParameters::Dispatch (juce::AudioProcessorParameter* changed) const
{
    auto* parameter = dynamic_cast<GenericParameter*> (changed);

    if (parameter == nullptr)
        return;

    ApplySettled (*parameter, [this, parameter] (const Timing& timing) { Apply (*parameter, timing); });
}

template <typename Handler>
void ModuleParameters::ApplySettled (const GenericParameter& parameter, Handler&& handler) const
{
    // Two threads may change one parameter at once (host automation and the interface), or one reads
    // every parameter again (prepareToPlay) while another changes one: each reads the value, and the
    // one that reads first may store last. So the handler runs again while the value, or the tempo it
    // was converted with, moved under it; the last thread to store then stores what the parameter
    // says. Bounded, since it may run on the audio thread. The fences keep each thread's look after
    // its own stores: without them a look could still miss a change whose conversion the stale store
    // then overwrites (the two threads' stores and looks in the opposite order).
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        std::atomic_thread_fence (std::memory_order_seq_cst);
        const float value = parameter.getValue();
        const auto timing = ChangeTiming();

        handler (timing);

        std::atomic_thread_fence (std::memory_order_seq_cst);
        const auto after = ChangeTiming();

        if (parameter.getValue() == value && after.bpm == timing.bpm && after.denominator == timing.denominator
            && after.sampleRate == timing.sampleRate)
            break;
    }
}

void ModuleParameters::Apply (GenericParameter& changed, const Timing& timing) const
{
    auto* parameter = &changed;
    auto& p = processor;
    const auto& slots = p.paramSlots;
    const int module = parameter->moduleId;

    if (module >= lfoModule1 && module < lfoModule1 + 3)
    {
        const int n = module - lfoModule1;
        OnLfoParameterChanged (*p.lfos[(size_t) n], *parameter, &slots[(size_t) lfoSlotBases[n]], p.customWaveforms);
    }
    else if (module >= egModule1 && module < egModule1 + 4)
    {
        const int n = module - egModule1;
        OnEnvelopeParameterChanged (*p.envelopes[(size_t) n], *parameter, &slots[(size_t) egSlotBases[n]], timing);
    }
    else if (module >= slopeModule1 && module < slopeModule1 + 2)
    {
        const int n = module - slopeModule1;
        OnDelaySlopeParameterChanged (*p.delaySlopes[(size_t) n], *parameter, &slots[(size_t) slopeSlotBases[n]], timing);
    }
    else if (module >= vcaModule1 && module < vcaModule1 + 4)
    {
        const int n = module - vcaModule1;

        // OutputOn switches the VCA's MIDI target, not the VCA.
        if (parameter == slots[(size_t) (vcaSlotBases[n] + Processor::vcaOutputOn)])
            p.midiOutManager->SetTargetActive (n, parameter->getValue());
        else
            OnVcaParameterChanged (*p.vcas[(size_t) n], *parameter, &slots[(size_t) vcaSlotBases[n]]);
    }
    else if (module == routeModule)
    {
        for (int r = 0; r < Processor::numRoutes; ++r)
            if (p.routeParams[(size_t) r].get() == parameter)
                p.moduleTable->ApplyRoute (r, parameter->GetIntegerValue());
    }
    else if (module == xfadeModule)
    {
        const auto v = parameter->getValue();

        if (parameter == slots[Processor::xfadeSlots + Processor::xfadeCtrlAmount])
            p.xfade->SetCtrlAmount (2.0f * v - 1.0f);
        else if (parameter == slots[Processor::xfadeSlots + Processor::xfadeSrcMix])
            p.xfade->SetMix (v);
        else if (parameter == slots[Processor::xfadeSlots + Processor::xfadeOutGain])
            p.xfade->SetOutGain (v);
    }
}

void ModuleParameters::ApplyAll() const
{
    auto& p = processor;
    const auto& slots = p.paramSlots;

    // Parameter by parameter across the modules of a kind, so that each module sees its parameters in
    // block order (a time reads the Synced switch as it stands then). The interface or the host may
    // change a parameter meanwhile (prepareToPlay need not run on the message thread), so each one is
    // applied as a change of it is.
    for (int k = 0; k < Processor::numLfoParams; ++k)
        for (int n = 0; n < 3; ++n)
        {
            const auto& changed = *slots[(size_t) (lfoSlotBases[n] + k)];
            ApplySettled (changed, [&] (const Timing&)
                          { OnLfoParameterChanged (*p.lfos[(size_t) n], changed, &slots[(size_t) lfoSlotBases[n]],
                                                   p.customWaveforms); });
        }

    for (int k = 0; k < Processor::numSlopeParams; ++k)
        for (int n = 0; n < 2; ++n)
        {
            const auto& changed = *slots[(size_t) (slopeSlotBases[n] + k)];
            ApplySettled (changed, [&] (const Timing& timing)
                          { OnDelaySlopeParameterChanged (*p.delaySlopes[(size_t) n], changed,
                                                          &slots[(size_t) slopeSlotBases[n]], timing); });
        }

    for (int k = 0; k < Processor::numEnvelopeParams; ++k)
        for (int n = 0; n < 4; ++n)
        {
            const auto& changed = *slots[(size_t) (egSlotBases[n] + k)];
            ApplySettled (changed, [&] (const Timing& timing)
                          { OnEnvelopeParameterChanged (*p.envelopes[(size_t) n], changed,
                                                        &slots[(size_t) egSlotBases[n]], timing); });
        }

    for (int k = 0; k < Processor::numVcaParams; ++k)
        for (int n = 0; n < 4; ++n)
        {
            const auto& changed = *slots[(size_t) (vcaSlotBases[n] + k)];
            ApplySettled (changed, [&] (const Timing&)
                          { OnVcaParameterChanged (*p.vcas[(size_t) n], changed, &slots[(size_t) vcaSlotBases[n]]); });
        }
}

void ModuleParameters::RecomputeSyncedTimes() const
{
    auto& p = processor;
    // The block's tempo check converts with the host's tempo as it came (see KnobTimeToSamples).
    const double bpm = p.GetLastBpm(), denominator = p.GetLastTimeSigDenominator(), rate = p.GetSampleRate();
    // A knob turned on another thread meanwhile stores its own conversion; one read before that turn
    // and stored after it would undo it, so each knob is converted again until it stood still (with
    // fences as in ApplySettled).
    auto storeSynced = [&] (const GenericParameter& knob, auto&& store)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            std::atomic_thread_fence (std::memory_order_seq_cst);
            const float value = knob.getValue();
            store (KnobTimeToSamples (value, true, bpm, denominator, rate));

            std::atomic_thread_fence (std::memory_order_seq_cst);
            if (knob.getValue() == value)
                break;
        }
    };

    for (int n = 0; n < 4; ++n)
    {
        auto* const* slots = &p.paramSlots[(size_t) egSlotBases[n]];

        if (slots[Processor::egSynced]->GetIntegerValue() != 0)
        {
            auto& envelope = *p.envelopes[(size_t) n];
            storeSynced (*slots[Processor::egAttack], [&] (double t) { envelope.SetAttackSamples (t); });
            storeSynced (*slots[Processor::egDecay], [&] (double t) { envelope.SetDecaySamples (t); });
            storeSynced (*slots[Processor::egRelease], [&] (double t) { envelope.SetReleaseSamples (t); });
        }
    }

    for (int n = 0; n < 2; ++n)
    {
        auto* const* slots = &p.paramSlots[(size_t) slopeSlotBases[n]];

        if (slots[Processor::slopeSyncMode]->GetIntegerValue() != 0)
        {
            auto& slope = *p.delaySlopes[(size_t) n];
            storeSynced (*slots[Processor::slopeTime], [&] (double t) { slope.SetTimeSamples (t); });
        }
    }
}

//==============================================================================
double ModuleParameters::KnobTimeToSamples (float value, bool synced, double tempo, double denominator,
                                            double sampleRate) noexcept
{
    if (synced)
        return SyncTimeFromValue ((double) (1.0f - value), tempo, denominator) * sampleRate;

    return (double) (value * 60.0f) * sampleRate;
}

void ModuleParameters::OnEnvelopeParameterChanged (EnvelopeGenerator& envelope, const GenericParameter& changed,
                                                   GenericParameter* const* slots, const Timing& timing)
{
    const float v = changed.getValue();

    auto timeSamples = [&]
    {
        const bool synced = slots[Processor::egSynced]->GetIntegerValue() != 0;
        return KnobTimeToSamples (v, synced, timing.bpm, timing.denominator, timing.sampleRate);
    };

    if (&changed == slots[Processor::egAttack])
        envelope.SetAttackSamples (timeSamples());
    else if (&changed == slots[Processor::egDecay])
        envelope.SetDecaySamples (timeSamples());
    else if (&changed == slots[Processor::egRelease])
        envelope.SetReleaseSamples (timeSamples());
    else if (&changed == slots[Processor::egSustain])
        envelope.SetSustain (v);
    else if (&changed == slots[Processor::egCurve])
        envelope.SetLinear (changed.GetIntegerValue() == 0 ? 1 : 0);
    // Synced only takes effect at the next time change, tempo change or prepareToPlay.
}

void ModuleParameters::OnDelaySlopeParameterChanged (DelaySlopeModule& slope, const GenericParameter& changed,
                                                     GenericParameter* const* slots, const Timing& timing)
{
    const auto isOn = [] (const GenericParameter& p) { return p.GetIntegerValue() != 0 ? 1 : 0; };

    if (&changed == slots[Processor::slopeSyncMode])
    {
        slope.SetSync (isOn (changed));
    }
    else if (&changed == slots[Processor::slopeTime])
    {
        const bool synced = isOn (*slots[Processor::slopeSyncMode]) != 0;
        slope.SetTimeSamples (KnobTimeToSamples (changed.getValue(), synced, timing.bpm, timing.denominator,
                                                 timing.sampleRate));
    }
    else if (&changed == slots[Processor::slopeCurveMode])
    {
        slope.SetLinear (isOn (changed) != 0 ? 0 : 1);
    }
    else if (&changed == slots[Processor::slopeCurveDirection])
    {
        slope.SetDirection (isOn (changed));
    }
}

void ModuleParameters::OnLfoParameterChanged (LfoModule& lfo, const GenericParameter& changed,
                                              GenericParameter* const* slots, const WaveformTables& waveforms)
{
    const auto is = [&] (int offset) { return &changed == slots[offset]; };

    // The rate and the ratio read the Mode parameter (0 free, 1 ratio, 2 sync), not the module's mode.
    const int modeChoice = slots[Processor::lfoMode]->GetIntegerValue();
    constexpr int modeOfChoice[] = { LfoModule::modeFree, LfoModule::modeRatio, LfoModule::modeSync };

    if (is (Processor::lfoMode))
    {
        lfo.SetMode (modeOfChoice[changed.GetIntegerValue()]);
    }
    else if (is (Processor::lfoRate))
    {
        const float value = changed.getValue();

        if (modeChoice == 2)
            lfo.SetSyncIndex (TempoSync::QuantiseIndex (value));
        else if (modeChoice == 0)
            lfo.SetFreeRate (value * maxFreeRateHz);
    }
    else if (is (Processor::lfoRatioNum) || is (Processor::lfoRatioDenum))
    {
        if (modeChoice == 1)
        {
            // The ratio is one setting made of two parameters. Two threads changing one each could
            // leave the pair one of them read before the other's change; whoever stores last checks
            // the pair against the parameters and stores again until they agree.
            const auto& numerator = *slots[Processor::lfoRatioNum];
            const auto& denominator = *slots[Processor::lfoRatioDenum];

            for (int attempt = 0; attempt < 8; ++attempt)
            {
                const double n = numerator.GetRealValue(), d = denominator.GetRealValue();
                lfo.SetRatio (n, d);

                if (lfo.HoldsRatio (numerator.GetRealValue(), denominator.GetRealValue()))
                    break;
            }
        }
    }
    else if (is (Processor::lfoRetriggMode))
    {
        // Choices 0 and 3 both leave the phase alone (the module's modes 3 and 0).
        constexpr int retriggerOfChoice[] = { 3, LfoModule::retriggerNote, LfoModule::retriggerCycle,
                                              LfoModule::retriggerNone };
        lfo.SetRetriggerMode (retriggerOfChoice[changed.GetIntegerValue()]);
    }
    else if (is (Processor::lfoRetriggRate))
    {
        // Note-value indices from "32/1" to "1/32 t", leaving out the ranges the knob grid never selects.
        constexpr int indexOfChoice[] = { 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23 };
        lfo.SetRetriggerRateIndex (indexOfChoice[changed.GetIntegerValue()]);
    }
    else if (is (Processor::lfoWaveform))
    {
        const int choice = changed.GetIntegerValue();

        if (choice <= LfoModule::shapeRandomSquare)
        {
            lfo.SetShape (choice);
        }
        else
        {
            // The parameter's range has one more choice than there are user waveforms: it plays the last.
            const int user = juce::jmin (choice - LfoModule::shapeUser, Processor::numUserWaveforms - 1);
            const auto& waveform = waveforms[(size_t) user];
            const bool readable = waveform != nullptr && waveform->GetTableSize() >= LfoModule::tableSize;
            lfo.SetCustomTable (readable ? waveform->GetTable() : nullptr);
        }
    }
    else if (is (Processor::lfoStartAngle))
    {
        lfo.SetStartAngle (changed.getValue());
    }
    else if (is (Processor::lfoFmAmount))
    {
        lfo.SetFmAmount (2.0f * changed.getValue() - 1.0f);
    }
}

void ModuleParameters::OnVcaParameterChanged (VcaModule& vca, const GenericParameter& changed,
                                              GenericParameter* const* slots)
{
    const float v = changed.getValue();

    if (&changed == slots[Processor::vcaInitalGain])
    {
        vca.SetInitialGain (v);
    }
    else if (&changed == slots[Processor::vcaCtrlAmount])
    {
        vca.SetCtrlAmount (2.0f * v - 1.0f);
    }
    else if (&changed == slots[Processor::vcaSrcAmount1])
    {
        vca.SetSrcAmount (1, v);
    }
    else if (&changed == slots[Processor::vcaSrcAmount2])
    {
        vca.SetSrcAmount (2, v);
    }
    else if (&changed == slots[Processor::vcaGainOutMode])
    {
        const int g = changed.GetIntegerValue();
        vca.SetGainOutMode (g == 3 ? 2 : (g == 2 ? 1 : 0));
    }
}
