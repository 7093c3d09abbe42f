#include "engine/OlvarinAudioProcessor.h"

#include "engine/BezierCurveWavetable.h"
#include "engine/CaldrinPlugin.h"
#include "engine/CustomSettingsFile.h"
#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/LfoModule.h"
#include "engine/MidiInModule.h"
#include "engine/MidiOutManager.h"
#include "engine/ModuleTable.h"
#include "engine/PluginState.h"
#include "engine/ScopeBuffer.h"
#include "engine/TempoSync.h"
#include "engine/VcaModule.h"
#include "engine/XFadeModule.h"

#include <cmath>

std::atomic<bool> audioCvOutputEnabled { false };

namespace
{
// Module numbers carried by the parameters, read by the dispatcher.
enum ModuleId { lfoModule1 = 0, egModule1 = 3, slopeModule1 = 7, vcaModule1 = 9, routeModule = 13,
                waveEditorModule = 14, viewModule = 17, xfadeModule = 18 };

constexpr int lfoSlotBases[] = { OlvarinAudioProcessor::lfo1Slots, OlvarinAudioProcessor::lfo2Slots,
                                 OlvarinAudioProcessor::lfo3Slots };
constexpr int egSlotBases[] = { OlvarinAudioProcessor::eg1Slots, OlvarinAudioProcessor::eg2Slots,
                                OlvarinAudioProcessor::eg3Slots, OlvarinAudioProcessor::eg4Slots };
constexpr int slopeSlotBases[] = { OlvarinAudioProcessor::slope1Slots, OlvarinAudioProcessor::slope2Slots };
constexpr int vcaSlotBases[] = { OlvarinAudioProcessor::vca1Slots, OlvarinAudioProcessor::vca2Slots,
                                 OlvarinAudioProcessor::vca3Slots, OlvarinAudioProcessor::vca4Slots };

float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

} // namespace

//==============================================================================
juce::AudioProcessor::BusesProperties OlvarinAudioProcessor::BusesFor (Build build)
{
    if (build == Build::MidiEffect)
        return {};

    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), false)
        .withOutput ("Main Output", juce::AudioChannelSet::stereo(), true)
        .withOutput ("VCA1 Output", juce::AudioChannelSet::stereo(), false)
        .withOutput ("VCA2 Output", juce::AudioChannelSet::stereo(), false)
        .withOutput ("VCA3 Output", juce::AudioChannelSet::stereo(), false)
        .withOutput ("VCA4 Output", juce::AudioChannelSet::stereo(), false);
}

OlvarinAudioProcessor::OlvarinAudioProcessor (Build buildIn)
    : juce::AudioProcessor (BusesFor (buildIn)), build (buildIn)
{
    InitModules();
}

OlvarinAudioProcessor::~OlvarinAudioProcessor()
{
    // The hosted plug-in may still reference our buffers: it goes before everything else.
    caldrinHost.reset();
}

GenericParameter* OlvarinAudioProcessor::AddHostParameter (int slot, std::unique_ptr<GenericParameter> parameter)
{
    auto* raw = parameter.get();
    paramSlots[(size_t) slot] = raw;
    addParameter (parameter.release());
    return raw;
}

void OlvarinAudioProcessor::InitModules()
{
    const GenericParameter::Callback callback = [this] (juce::AudioProcessorParameter* p) { OnParameterChanged (p); };

    auto integer = [&] (int slot, int module, int lo, int hi, int def, const juce::String& name, bool automatable)
    { AddHostParameter (slot, std::make_unique<GenericParameter> (callback, module, lo, hi, def, name, automatable)); };
    auto floating = [&] (int slot, int module, float def, const juce::String& name, bool automatable)
    { AddHostParameter (slot, std::make_unique<GenericParameter> (callback, module, def, name, automatable)); };
    auto ranged = [&] (int slot, int module, float lo, float hi, float def, const juce::String& name, bool automatable)
    { AddHostParameter (slot, std::make_unique<GenericParameter> (callback, module, lo, hi, def, name, automatable)); };
    auto boolean = [&] (int slot, int module, bool def, const juce::String& name, bool automatable)
    { AddHostParameter (slot, std::make_unique<GenericParameter> (callback, module, def, name, automatable)); };

    // 1. Scope rings
    for (auto& scope : scopeBuffers)
        scope = std::make_unique<ScopeBuffer> (720, 3.0f);

    // 2-3. LFOs, each followed by its parameters in host order
    std::unique_ptr<LfoModule>* lfoMembers[] = { &lfo1, &lfo2, &lfo3 };
    const int lfoModeDefaults[] = { 2, 0, 0 };
    const float lfoRateDefaults[] = { 0.44f, 0.5001f, 0.0001f };

    for (int n = 0; n < 3; ++n)
    {
        *lfoMembers[n] = std::make_unique<LfoModule>();
        lfos[(size_t) n] = lfoMembers[n]->get();

        const auto prefix = "LFO" + juce::String (n + 1) + ":";
        const int base = lfoSlotBases[n], module = lfoModule1 + n;
        integer (base + lfoMode, module, 0, 2, lfoModeDefaults[n], prefix + "Mode", false);
        floating (base + lfoRate, module, lfoRateDefaults[n], prefix + "Rate", true);
        integer (base + lfoWaveform, module, 0, 17, 0, prefix + "Waveform", false);
        floating (base + lfoFmAmount, module, 0.5f, prefix + "FmAmount", true);
        floating (base + lfoStartAngle, module, 0.0f, prefix + "StartAngle", true);
        integer (base + lfoRetriggMode, module, 0, 3, 0, prefix + "RetriggMode", false);
        integer (base + lfoRetriggRate, module, 0, 20, 0, prefix + "RetriggRate", false);
        ranged (base + lfoRatioNum, module, 1.0f, 64.0f, 1.0f, prefix + "RatioNum", false);
        ranged (base + lfoRatioDenum, module, 1.0f, 64.0f, 4.0f, prefix + "RatioDenum", false);
    }

    // 4. User waveforms, flat
    for (auto& waveform : customWaveforms)
    {
        waveform = std::make_unique<CoreAudio::BezierCurveWavetable> (50, 1024, 564, 160);
        waveform->SetFlatDefaultCurve();
        waveform->RenderWavetable();
    }

    // 5. Envelope generators
    std::unique_ptr<EnvelopeGenerator>* egMembers[] = { &eg1, &eg2, &eg3, &eg4 };

    for (int n = 0; n < 4; ++n)
    {
        *egMembers[n] = std::make_unique<EnvelopeGenerator>();
        envelopes[(size_t) n] = egMembers[n]->get();

        const bool first = n == 0;
        const auto prefix = "EG" + juce::String (n + 1) + ":";
        const int base = egSlotBases[n], module = egModule1 + n;
        integer (base + egSynced, module, 0, 1, first ? 1 : 0, prefix + "Synced", false);
        floating (base + egAttack, module, first ? 0.68f : 0.0f, prefix + "Attack", true);
        floating (base + egDecay, module, first ? 0.68f : 0.0f, prefix + "Decay", true);
        floating (base + egSustain, module, first ? 0.5f : 0.0f, prefix + "Sustain", true);
        floating (base + egRelease, module, first ? 0.68f : 0.0f, prefix + "Release", true);
        integer (base + egCurve, module, 0, 1, first ? 0 : 1, prefix + "Curve", false);
    }

    // 6. Delay slopes
    std::unique_ptr<DelaySlopeModule>* slopeMembers[] = { &delaySlope1, &delaySlope2 };

    for (int n = 0; n < 2; ++n)
    {
        *slopeMembers[n] = std::make_unique<DelaySlopeModule>();
        delaySlopes[(size_t) n] = slopeMembers[n]->get();

        const bool first = n == 0;
        const auto prefix = "DelaySlope" + juce::String (n + 1) + ":";
        const int base = slopeSlotBases[n], module = slopeModule1 + n;
        integer (base + slopeSyncMode, module, 0, 1, first ? 1 : 0, prefix + "SyncMode", false);
        floating (base + slopeTime, module, first ? 0.68f : 0.0f, prefix + "Time", true);
        integer (base + slopeCurveMode, module, 0, 1, first ? 0 : 1, prefix + "CurveMode", false);
        integer (base + slopeCurveDirection, module, 0, 1, first ? 0 : 1, prefix + "CurveDirection", false);
    }

    // 7. VCAs
    std::unique_ptr<VcaModule>* vcaMembers[] = { &vca1, &vca2, &vca3, &vca4 };

    for (int n = 0; n < 4; ++n)
    {
        *vcaMembers[n] = std::make_unique<VcaModule>();
        vcas[(size_t) n] = vcaMembers[n]->get();

        const bool first = n == 0;
        const auto prefix = "VCA" + juce::String (n + 1) + ":";
        const int base = vcaSlotBases[n], module = vcaModule1 + n;
        floating (base + vcaInitalGain, module, first ? 0.5f : 0.0f, prefix + "InitalGain", true);
        floating (base + vcaCtrlAmount, module, 0.5f, prefix + "CTRLAmount", true);
        floating (base + vcaSrcAmount1, module, first ? 0.5f : 0.0f, prefix + "SRCAmount1", true);
        floating (base + vcaSrcAmount2, module, 0.0f, prefix + "SRCAmount2", true);
        integer (base + vcaGainOutMode, module, 1, 3, 2, prefix + "GainOutMode", false);
        boolean (base + vcaOutputOn, module, first, prefix + "OutputOn", true);
    }

    // 8. Crossfader
    xfade = std::make_unique<XFadeModule>();
    floating (xfadeSlots + xfadeCtrlAmount, xfadeModule, 0.5f, "XFADE1:CTRLAmount", true);
    floating (xfadeSlots + xfadeSrcMix, xfadeModule, 0.5f, "XFADE1:SRCMix", true);
    floating (xfadeSlots + xfadeOutGain, xfadeModule, 0.5f, "XFADE1:OutGain", true);

    // 9-10. MIDI output: controller mode at the default rate, only the first target active
    midiOutManager = std::make_unique<MidiOutManager> (GetSampleRate());
    midiOutManager->SetTargetCcMsb (1, 0);
    midiOutManager->SetTargetActive (0, 1.0f);

    for (int target = 1; target < 4; ++target)
    {
        midiOutManager->SetTargetCcMsb (2, target);
        midiOutManager->SetTargetActive (target, 0.0f);
    }

    midiOutManager->SetOutMode (0);
    midiOutManager->SetMsgRate (MidiOutManager::GetDefaultMsgRate());

    // 11-12. MIDI input and the sequencer host
    midiIn = std::make_unique<MidiInModule>();
    caldrinHost = std::make_unique<CaldrinPlugin> ((int) wrapperType);
    caldrinHost->IsPluginFileAvailable();

    // 13-16. Routing: the table must be filled before the first route is applied.
    moduleTable = std::make_unique<ModuleTable>();

    for (int r = 0; r < numRoutes; ++r)
    {
        routeParams[(size_t) r] = std::make_unique<GenericParameter> (callback, routeModule, 0, 29, 0,
                                                                      "ROUTE" + juce::String (r), false);
        paramSlots[(size_t) (routeSlots + r)] = routeParams[(size_t) r].get();
    }

    moduleTable->SetModules (lfos, envelopes, delaySlopes, vcas, xfade.get(), midiIn.get(), caldrinHost.get());
    routeParams[7]->setValue (routeParams[7]->NormalisedFromInteger (11));

    // 17-18. Waveform editor and view switches
    integer (waveformSelectedSlot, waveEditorModule, 0, 9, 0, "WaveeditorWindowSelected", false);

    for (int n = 0; n < numUserWaveforms; ++n)
        boolean (waveformSnapSlots + n, waveEditorModule, false, "Waveeditor" + juce::String (n + 1) + "SnapEnabled", false);

    const char* viewNames[] = { "ViewScope1", "ViewScope2", "ViewScope3", "ViewScope4", "ViewRouting", "ViewWaveEditor" };
    const bool viewDefaults[] = { true, false, false, false, true, false };

    for (int n = 0; n < 6; ++n)
        boolean (viewSlots + n, viewModule, viewDefaults[n], viewNames[n], false);

    // 19. The process-wide audio CV switch
    audioCvOutputEnabled.store (ReadAudioCvEnabled(), std::memory_order_relaxed);
}

GenericParameter* OlvarinAudioProcessor::FindParameter (const juce::String& name) const
{
    for (auto* p : getParameters())
        if (auto* g = dynamic_cast<GenericParameter*> (p); g != nullptr && g->name == name)
            return g;

    return nullptr;
}

//==============================================================================
const juce::String OlvarinAudioProcessor::getName() const
{
    switch (build)
    {
        case Build::Effect:     return "Olvarin 7391 Kesta";
        case Build::MidiEffect: return "Olvarin 7391 Vorn";
        case Build::Instrument: break;
    }

    return "Olvarin 7391";
}

double OlvarinAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OlvarinAudioProcessor::acceptsMidi() const { return true; }
bool OlvarinAudioProcessor::producesMidi() const { return true; }
bool OlvarinAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* OlvarinAudioProcessor::createEditor()
{
    if (editorFactory != nullptr)
        return editorFactory (*this);

    return new juce::GenericAudioProcessorEditor (*this);
}

int OlvarinAudioProcessor::getNumPrograms() { return 1; }
int OlvarinAudioProcessor::getCurrentProgram() { return 0; }
void OlvarinAudioProcessor::setCurrentProgram (int) {}
const juce::String OlvarinAudioProcessor::getProgramName (int) { return {}; }
void OlvarinAudioProcessor::changeProgramName (int, const juce::String&) {}
void OlvarinAudioProcessor::releaseResources() {}

void OlvarinAudioProcessor::getStateInformation (juce::MemoryBlock& destData) { PluginState::Write (*this, destData); }

void OlvarinAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    PluginState::Read (*this, data, sizeInBytes);
}

bool OlvarinAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A build without buses gets asked about the empty layout; refusing it would stop some wrappers
    // from setting up at all.
    if (build == Build::MidiEffect)
        return layouts.inputBuses.isEmpty() && layouts.outputBuses.isEmpty();

    const auto main = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.outputBuses.getReference (0);
    const auto input = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layouts.inputBuses.getReference (0);

    return (main == juce::AudioChannelSet::mono() || main == juce::AudioChannelSet::stereo()) && input == main;
}

//==============================================================================
void OlvarinAudioProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate.store (newSampleRate, std::memory_order_relaxed);
    blockSize.store (maximumBlockSize, std::memory_order_relaxed);

    for (auto* lfo : lfos)
        lfo->SetSampleRate (newSampleRate);

    for (auto& scope : scopeBuffers)
        scope->SetSampleRate (newSampleRate);

    midiOutManager->RefreshDeviceNamesOnce();
    midiOutManager->SetSampleRate (newSampleRate);
    setLatencySamples (0);

    ApplyModuleParameters();

    // The MIDI output manager adds messages only within this reservation.
    outgoingMidi.ensureSize ((size_t) MidiOutManager::midiBufferReserveBytes);
    caldrinHost->Prepare (newSampleRate, maximumBlockSize);
}

void OlvarinAudioProcessor::ApplyModuleParameters()
{
    for (int p = 0; p < numLfoParams; ++p)
        for (int n = 0; n < 3; ++n)
            OnLfoParameterChanged (*this, *lfos[(size_t) n], *paramSlots[(size_t) (lfoSlotBases[n] + p)],
                                   &paramSlots[(size_t) lfoSlotBases[n]]);

    for (int p = 0; p < numSlopeParams; ++p)
        for (int n = 0; n < 2; ++n)
            OnDelaySlopeParameterChanged (*this, *delaySlopes[(size_t) n], *paramSlots[(size_t) (slopeSlotBases[n] + p)],
                                          &paramSlots[(size_t) slopeSlotBases[n]]);

    for (int p = 0; p < numEnvelopeParams; ++p)
        for (int n = 0; n < 4; ++n)
            OnEnvelopeParameterChanged (*this, *envelopes[(size_t) n], *paramSlots[(size_t) (egSlotBases[n] + p)],
                                        &paramSlots[(size_t) egSlotBases[n]]);

    for (int p = 0; p < numVcaParams; ++p)
        for (int n = 0; n < 4; ++n)
            OnVcaParameterChanged (*vcas[(size_t) n], *paramSlots[(size_t) (vcaSlotBases[n] + p)],
                                   &paramSlots[(size_t) vcaSlotBases[n]]);
}

void OlvarinAudioProcessor::OnParameterChanged (juce::AudioProcessorParameter* changed)
{
    auto* parameter = dynamic_cast<GenericParameter*> (changed);

    if (parameter == nullptr)
        return;

    const int module = parameter->moduleId;

    if (module >= lfoModule1 && module < lfoModule1 + 3)
    {
        const int n = module - lfoModule1;
        OnLfoParameterChanged (*this, *lfos[(size_t) n], *parameter, &paramSlots[(size_t) lfoSlotBases[n]]);
    }
    else if (module >= egModule1 && module < egModule1 + 4)
    {
        const int n = module - egModule1;
        OnEnvelopeParameterChanged (*this, *envelopes[(size_t) n], *parameter, &paramSlots[(size_t) egSlotBases[n]]);
    }
    else if (module >= slopeModule1 && module < slopeModule1 + 2)
    {
        const int n = module - slopeModule1;
        OnDelaySlopeParameterChanged (*this, *delaySlopes[(size_t) n], *parameter, &paramSlots[(size_t) slopeSlotBases[n]]);
    }
    else if (module >= vcaModule1 && module < vcaModule1 + 4)
    {
        const int n = module - vcaModule1;

        if (parameter == paramSlots[(size_t) (vcaSlotBases[n] + vcaOutputOn)])
            midiOutManager->SetTargetActive (n, parameter->getValue());
        else
            OnVcaParameterChanged (*vcas[(size_t) n], *parameter, &paramSlots[(size_t) vcaSlotBases[n]]);
    }
    else if (module == routeModule)
    {
        for (int r = 0; r < numRoutes; ++r)
            if (routeParams[(size_t) r].get() == parameter)
                moduleTable->ApplyRoute (r, parameter->GetIntegerValue());
    }
    else if (module == xfadeModule)
    {
        const auto v = parameter->getValue();

        if (parameter == paramSlots[xfadeSlots + xfadeCtrlAmount])
            xfade->SetCtrlAmount (2.0f * v - 1.0f);
        else if (parameter == paramSlots[xfadeSlots + xfadeSrcMix])
            xfade->SetMix (v);
        else if (parameter == paramSlots[xfadeSlots + xfadeOutGain])
            xfade->SetOutGain (v);
    }
}

//==============================================================================
void OlvarinAudioProcessor::RecomputeSyncedTimes()
{
    const auto bpm = GetLastBpm();
    const auto denominator = GetLastTimeSigDenominator();
    const auto rate = GetSampleRate();
    auto syncedSamples = [&] (const GenericParameter* p)
    { return SyncTimeFromValue (1.0 - (double) p->getValue(), bpm, denominator) * rate; };

    for (int n = 0; n < 4; ++n)
    {
        auto* const* slots = &paramSlots[(size_t) egSlotBases[n]];

        if (slots[egSynced]->GetIntegerValue() != 0)
        {
            envelopes[(size_t) n]->SetAttackSamples (syncedSamples (slots[egAttack]));
            envelopes[(size_t) n]->SetDecaySamples (syncedSamples (slots[egDecay]));
            envelopes[(size_t) n]->SetReleaseSamples (syncedSamples (slots[egRelease]));
        }
    }

    for (int n = 0; n < 2; ++n)
    {
        auto* const* slots = &paramSlots[(size_t) slopeSlotBases[n]];

        if (slots[slopeSyncMode]->GetIntegerValue() != 0)
            delaySlopes[(size_t) n]->SetTimeSamples (syncedSamples (slots[slopeTime]));
    }
}

void OlvarinAudioProcessor::CheckTempo (double bpm, double denominator)
{
    if (bpm == GetLastBpm() && denominator == GetLastTimeSigDenominator())
        return;

    lastBpm.store (bpm, std::memory_order_relaxed);
    lastTimeSigDenominator.store (denominator, std::memory_order_relaxed);
    RecomputeSyncedTimes();
}

void OlvarinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const double rate = GetSampleRate();

    const auto transport = hostTransport.Read (getPlayHead(), numSamples, rate);
    const double bpm = transport.bpm, ppq = transport.ppq;
    const int denominator = transport.denominator;
    const bool isPlaying = transport.isPlaying;

    CheckTempo (bpm, (double) denominator);
    caldrinHost->ProcessHostedPlugin (buffer, midiMessages, getPlayHead());

    const auto millisecondStamp = juce::Time::getMillisecondCounter();

    outgoingMidi.clear();
    ClearCvBuses (buffer);
    // A controller number chosen on another thread clears its value here, on the thread that owns it.
    midiIn->ApplyPendingResets();

    if (numSamples > 0)
        ProcessSamples (buffer, midiMessages, ppq, bpm / 60.0 / rate, bpm, (double) denominator, isPlaying);

    midiOutManager->FlushToDevice ((double) millisecondStamp);

    midiMessages.clear();
    midiMessages.addEvents (outgoingMidi, 0, -1, 0);
}

void OlvarinAudioProcessor::ProcessSamples (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages,
                                            double ppq, double ppqPerSample, double bpm, double denominator,
                                            bool isPlaying)
{
    const int numSamples = buffer.getNumSamples();
    auto event = midiMessages.cbegin();
    const auto lastEvent = midiMessages.cend();
    float vcaValues[4];

    // The output mode holds for the whole block: a change from another thread lands at the next one.
    const bool audioCvMode = midiOutManager->IsAudioCvMode();
    const bool writeAudioCv = audioCvMode && audioCvOutputEnabled.load (std::memory_order_relaxed);
    // The bus layout cannot change during a block either.
    const auto cvChannels = writeAudioCv ? FindCvChannels (buffer) : CvChannels {};
    int cvChunkStart = 0;

    // Settings written on other threads reach the modules here, once per block.
    for (auto* slope : delaySlopes)
        slope->BeginBlock();
    for (auto* eg : envelopes)
        eg->BeginBlock();
    for (auto* lfo : lfos)
        lfo->BeginBlock();
    for (auto* vca : vcas)
        vca->BeginBlock();
    xfade->BeginBlock();

    for (int i = 0; i < numSamples; ++i)
    {
        // Events outside the block are taken at its nearest edge rather than dropped, so a host's stray
        // time stamp can never hold back the events behind it.
        for (; event != lastEvent && juce::jlimit (0, numSamples - 1, (*event).samplePosition) <= i; ++event)
        {
            const auto metadata = *event;
            outgoingMidi.addEvent (metadata.data, metadata.numBytes, i);

            // Only notes and controllers steer the patch; longer messages are passed through untouched.
            if (metadata.numBytes <= 3)
                HandleMidiInput (*this, metadata.getMessage());
        }

        if (isPlaying)
        {
            caldrinHost->ReadHostedOutputs (i);

            for (auto* slope : delaySlopes)
                slope->ProcessSample();
            for (auto* eg : envelopes)
                eg->ProcessSample();
            for (auto* lfo : lfos)
                ProcessLfo (*lfo, ppq, bpm, denominator);
            for (auto* vca : vcas)
                vca->ProcessSample();
            xfade->ProcessSample();

            for (size_t k = 0; k < 4; ++k)
            {
                vcaValues[k] = finiteOrZero (vcas[k]->GetOutput());
                scopeBuffers[k]->Push (vcaValues[k]);
            }

            ppq += ppqPerSample;
        }
        else
        {
            if (midiIn->HasHeldNote())
            {
                midiIn->ClearNote();

                for (auto* eg : envelopes)
                    eg->Release();
            }

            for (auto* lfo : lfos)
                lfo->ResetPhase();

            for (size_t k = 0; k < 4; ++k)
                vcaValues[k] = finiteOrZero (vcas[k]->GetInitialGain());
        }

        if (! audioCvMode)
        {
            midiOutManager->GenerateMidiForValues (i, vcaValues, outgoingMidi);
        }
        else if (writeAudioCv)
        {
            // Collected per sample, added to the channels a chunk at a time.
            for (size_t k = 0; k < 4; ++k)
                cvChunk[k][(size_t) (i - cvChunkStart)] = vcaValues[k];

            if (i + 1 - cvChunkStart == cvChunkSize || i + 1 == numSamples)
            {
                WriteAudioCv (buffer, cvChunkStart, i + 1 - cvChunkStart, cvChannels);
                cvChunkStart = i + 1;
            }
        }
    }
}

void OlvarinAudioProcessor::ClearCvBuses (juce::AudioBuffer<float>& buffer)
{
    // Output channels that carry no input hold whatever the wrapper left in them; the CV values are
    // added onto silence, never onto the previous block.
    const int inputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());

    for (int channel = inputs; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

OlvarinAudioProcessor::CvChannels OlvarinAudioProcessor::FindCvChannels (const juce::AudioBuffer<float>& buffer) const
{
    CvChannels channels;
    const int numBuses = juce::jmin (getBusCount (false), 5);

    for (int bus = 1; bus < numBuses; ++bus)
    {
        const int first = getChannelIndexInProcessBlockBuffer (false, bus, 0);
        const int end = juce::jmin (first + getChannelCountOfBus (false, bus), buffer.getNumChannels());
        channels.first[bus - 1] = first;
        channels.count[bus - 1] = juce::jmax (0, end - first);
    }

    return channels;
}

void OlvarinAudioProcessor::WriteAudioCv (juce::AudioBuffer<float>& buffer, int start, int length,
                                          const CvChannels& channels)
{
    for (size_t k = 0; k < 4; ++k)
    {
        if (channels.count[k] == 0 || ! midiOutManager->IsTargetActive ((int) k))
            continue;

        const float* const values = cvChunk[k].data();

        // The VCA's 0..1 becomes -1..1.
        for (int channel = channels.first[k]; channel < channels.first[k] + channels.count[k]; ++channel)
        {
            float* const samples = buffer.getWritePointer (channel, start);

            for (int i = 0; i < length; ++i)
                samples[i] += 2.0f * values[i] - 1.0f;
        }
    }
}
