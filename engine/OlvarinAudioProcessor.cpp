#include "engine/OlvarinAudioProcessor.h"

#include "engine/BezierCurveWavetable.h"
#include "engine/CaldrinPlugin.h"
#include "engine/CustomSettingsFile.h"
#include "engine/DelaySlopeModule.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/LfoModule.h"
#include "engine/MidiInModule.h"
#include "engine/MidiOutManager.h"
#include "engine/ModuleParameters.h"
#include "engine/ModuleRuns.h"
#include "engine/ModuleTable.h"
#include "engine/PluginState.h"
#include "engine/PresetFiles.h"
#include "engine/ScopeBuffer.h"
#include "engine/TempoSync.h"
#include "engine/VcaModule.h"
#include "engine/XFadeModule.h"

#include <cmath>
#include <cstring>
#include <limits>

std::atomic<bool> audioCvOutputEnabled { false };
std::atomic<bool> audioCvChoiceUnstored { false };

namespace
{
// x - x is 0 exactly when x is finite (infinities and NaN give NaN): the same test as std::isfinite, in a
// form the compiler can apply to four values at once.
float finiteOrZero (float x) noexcept { return x - x == 0.0f ? x : 0.0f; }

// finiteOrZero of numSamples values of four rows at once; restrict spares the compiler its checks of
// whether the rows overlap.
void finiteOrZero (const float* __restrict in0, const float* __restrict in1, const float* __restrict in2,
                   const float* __restrict in3, float* __restrict out0, float* __restrict out1,
                   float* __restrict out2, float* __restrict out3, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        out0[i] = finiteOrZero (in0[i]);
        out1[i] = finiteOrZero (in1[i]);
        out2[i] = finiteOrZero (in2[i]);
        out3[i] = finiteOrZero (in3[i]);
    }
}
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
    // First a preset chooser's load or save that may be running on the message thread (a host may
    // delete the plug-in on another thread) ends; then the hosted plug-in, which may still reference
    // our buffers, goes before everything else.
    PresetFiles::CloseChooserOf (*this);
    caldrinHost.reset();
}

void OlvarinAudioProcessor::InitModules()
{
    // The oscilloscope's rings: 720 points over three seconds each.
    for (auto& scope : scopeBuffers)
        scope = std::make_unique<ScopeBuffer> (720, 3.0f);

    // The modules, with the loop views the block walks through.
    std::unique_ptr<LfoModule>* lfoMembers[] = { &lfo1, &lfo2, &lfo3 };
    for (size_t n = 0; n < lfos.size(); ++n)
        lfos[n] = (*lfoMembers[n] = std::make_unique<LfoModule>()).get();

    std::unique_ptr<EnvelopeGenerator>* egMembers[] = { &eg1, &eg2, &eg3, &eg4 };
    for (size_t n = 0; n < envelopes.size(); ++n)
        envelopes[n] = (*egMembers[n] = std::make_unique<EnvelopeGenerator>()).get();

    std::unique_ptr<DelaySlopeModule>* slopeMembers[] = { &delaySlope1, &delaySlope2 };
    for (size_t n = 0; n < delaySlopes.size(); ++n)
        delaySlopes[n] = (*slopeMembers[n] = std::make_unique<DelaySlopeModule>()).get();

    std::unique_ptr<VcaModule>* vcaMembers[] = { &vca1, &vca2, &vca3, &vca4 };
    for (size_t n = 0; n < vcas.size(); ++n)
        vcas[n] = (*vcaMembers[n] = std::make_unique<VcaModule>()).get();

    xfade = std::make_unique<XFadeModule>();

    // The user waveforms start flat, already rendered, so an LFO can play one at once.
    for (auto& waveform : customWaveforms)
    {
        waveform = std::make_unique<CoreAudio::BezierCurveWavetable> (50, 1024, 564, 160);
        waveform->SetFlatDefaultCurve();
        waveform->RenderWavetable();
    }

    // MIDI output: controller mode at the default rate; only the first VCA's target is active.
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

    // MIDI input, and the host object of the sequencer (it only looks for the file now).
    midiIn = std::make_unique<MidiInModule>();
    caldrinHost = std::make_unique<CaldrinPlugin> ((int) wrapperType);
    caldrinHost->IsPluginFileAvailable();

    // The routing table must know every module before the parameters apply the default routes.
    moduleTable = std::make_unique<ModuleTable>();
    moduleTable->SetModules (lfos, envelopes, delaySlopes, vcas, xfade.get(), midiIn.get(), caldrinHost.get());
    moduleRuns = std::make_unique<ModuleRuns>();
    moduleRuns->SetModules (*moduleTable);

    // Every parameter, in host order; their changes reach the modules through it from now on.
    moduleParameters = std::make_unique<ModuleParameters> (*this);
    moduleParameters->CreateParameters();

    // The process-wide audio CV switch, as the settings file has it (unless it holds a choice the file
    // could not take).
    if (! audioCvChoiceUnstored.load())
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
bool OlvarinAudioProcessor::isMidiEffect() const { return build == Build::MidiEffect; }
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
const juce::String OlvarinAudioProcessor::getProgramName (int)
{
    // VST3 hosts list the single program by name, and Steinberg's validator refuses a nameless one.
    return wrapperType == wrapperType_VST3 ? juce::String (vst3ProgramName) : juce::String();
}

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
    // The host starts processing again (re-activation, a new rate or block size): a key released while
    // it stood still sent the plug-in no note-off.
    midiIn->MarkHostRestart();

    for (auto* lfo : lfos)
        lfo->SetSampleRate (newSampleRate);

    for (auto& scope : scopeBuffers)
        scope->SetSampleRate (newSampleRate);

    midiOutManager->RefreshDeviceNamesOnce();
    midiOutManager->SetSampleRate (newSampleRate);
    setLatencySamples (0);

    moduleParameters->ApplyAll();

    // The MIDI output manager adds messages only within this reservation.
    outgoingMidi.Reserve ((size_t) MidiOutManager::midiBufferReserveBytes);
    caldrinHost->Prepare (newSampleRate, maximumBlockSize);
}

void OlvarinAudioProcessor::OnParameterChanged (juce::AudioProcessorParameter* changed)
{
    moduleParameters->Dispatch (changed);
}

//==============================================================================
void OlvarinAudioProcessor::CheckTempo (double bpm, double denominator)
{
    if (bpm == GetLastBpm() && denominator == GetLastTimeSigDenominator())
        return;

    lastBpm.store (bpm, std::memory_order_relaxed);
    lastTimeSigDenominator.store (denominator, std::memory_order_relaxed);
    moduleParameters->RecomputeSyncedTimes();
}

void OlvarinAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const double rate = GetSampleRate();

    // JUCE's Standalone player lends a play head that tells only the samples since the sound card
    // started, never a tempo or that anything plays; the app has no transport, so it runs its own.
    auto* const transportSource = wrapperType == wrapperType_Standalone ? nullptr : getPlayHead();
    const auto transport = hostTransport.Read (transportSource, numSamples, rate);
    const double bpm = transport.bpm, ppq = transport.ppq;
    const int denominator = transport.denominator;
    const bool isPlaying = transport.isPlaying;

    CheckTempo (bpm, (double) denominator);
    sequencerPlayHead.Update (hostTransport.GetReport(), transport, numSamples, rate);
    caldrinHost->ProcessHostedPlugin (buffer, midiMessages, &sequencerPlayHead, isNonRealtime());

    // What the host can take of the block's MIDI: what passes through from the input comes first, the
    // generated messages take what is left.
    auto hostRoom = TakeHostMidiRoom();

    for (const auto metadata : midiMessages)
        hostRoom.Reserve (metadata.numBytes);

    midiOutManager->SetHostRoom (hostRoom);

    // The clock is read only for a device (the host takes its messages by sample position), and only in
    // real time: an offline render sends the device nothing.
    midiOutManager->SetRenderingOffline (isNonRealtime());
    const double millisecondStamp = midiOutManager->SendsToDevice() ? (double) juce::Time::getMillisecondCounter()
                                                                    : std::numeric_limits<double>::quiet_NaN();

    // The output mode, the audio CV switch and the targets that are on hold for the whole block: a change
    // from another thread lands at the next one.
    const bool audioCvMode = midiOutManager->IsAudioCvMode();
    const auto cvChannels = audioCvMode && audioCvOutputEnabled.load (std::memory_order_relaxed) ? FindCvChannels (buffer)
                                                                                                 : CvChannels {};

    outgoingMidi.Clear();
    ClearCvBuses (buffer, cvChannels);
    // A controller number chosen on another thread clears its value here, on the thread that owns it.
    midiIn->ApplyPendingResets();
    midiIn->TakeHostRestart();

    if (numSamples > 0)
    {
        ProcessSamples (buffer, midiMessages, ppq, bpm / 60.0 / rate, bpm, (double) denominator, isPlaying,
                        audioCvMode, cvChannels);
    }
    else
    {
        // A block of no samples (a host flushing between blocks) has no sample to take its events at:
        // they are taken at 0, so a note-off there is neither lost nor kept from releasing the note.
        for (const auto metadata : midiMessages)
            TakeEvent (metadata, 0);
    }

    midiOutManager->FlushToDevice (millisecondStamp);

    midiMessages.clear();
    outgoingMidi.CopyInto (midiMessages);
}

HostMidiRoom OlvarinAudioProcessor::TakeHostMidiRoom() noexcept
{
    if (lv2RoomTold)
    {
        lv2RoomTold = false;
        return HostMidiRoom::Lv2SequenceBytes (lv2RoomBytes);
    }

    // JUCE's VST3 wrapper passes the host no more than this many events of a block and drops the rest.
    if (wrapperType == wrapperType_VST3)
        return HostMidiRoom::Events (HostMidiRoom::vst3WrapperEvents);

    return HostMidiRoom::Unlimited();
}

void OlvarinAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::AudioProcessor::processBlockBypassed (buffer, midiMessages);

    // The first note wins until it is released: a note-off (or a host's panic) missed while bypassed would
    // keep every later note from starting once the host switches the plug-in back on.
    for (const auto metadata : midiMessages)
        if (metadata.numBytes == 3)
            if (const auto message = metadata.getMessage();
                message.isNoteOff (true) || message.isAllNotesOff() || message.isAllSoundOff())
                HandleMidiInput (*this, message);
}

void OlvarinAudioProcessor::ProcessSamples (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages,
                                            double ppq, double ppqPerSample, double bpm, double denominator,
                                            bool isPlaying, bool audioCvMode, const CvChannels& cvChannels)
{
    const int numSamples = buffer.getNumSamples();
    auto event = midiMessages.cbegin();
    const auto lastEvent = midiMessages.cend();
    float vcaValues[4];
    const bool writeAudioCv = cvChannels.AnyWritten();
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

    // Events outside the block are taken at its nearest edge rather than dropped, so a host's stray
    // time stamp can never hold back the events behind it.
    const auto positionOf = [numSamples] (const juce::MidiMessageMetadata& metadata)
    {
        return juce::jlimit (0, numSamples - 1, metadata.samplePosition);
    };

    // The events due at sample i: passed on at i, notes and controllers steering the patch before it steps.
    const auto takeEventsAt = [&] (int i)
    {
        for (; event != lastEvent && positionOf (*event) <= i; ++event)
            TakeEvent (*event, i);
    };

    // The VCA values of sample i on their way out: MIDI, or audio CV collected and written a chunk at a time.
    const auto emit = [&] (int i, const float* values)
    {
        if (! audioCvMode)
        {
            midiOutManager->GenerateMidiForValues (i, values, outgoingMidi);
        }
        else if (writeAudioCv)
        {
            for (size_t k = 0; k < 4; ++k)
                cvChunk[k][(size_t) (i - cvChunkStart)] = values[k];

            if (i + 1 - cvChunkStart == cvChunkSize || i + 1 == numSamples)
            {
                const float* const chunk[] = { cvChunk[0].data(), cvChunk[1].data(), cvChunk[2].data(), cvChunk[3].data() };
                WriteAudioCv (buffer, cvChunkStart, i + 1 - cvChunkStart, chunk, cvChannels);
                cvChunkStart = i + 1;
            }
        }
    };

    if (isPlaying && ! walkSampleBySample.load (std::memory_order_relaxed) && moduleRuns->Plan())
    {
        // Module by module over the stretches between events.
        static_assert (ModuleRuns::maxRun <= maxStretch, "a stretch must fit the VCA value arrays");
        for (int i = 0; i < numSamples;)
        {
            takeEventsAt (i);
            const int end = event != lastEvent ? positionOf (*event) : numSamples;
            const int length = juce::jmin (end - i, ModuleRuns::maxRun);
            const double ppqAfter = moduleRuns->Run (i, length, ppq, ppqPerSample, bpm, denominator);

            // What leaves the patch: the VCAs' values with anything that is no number as 0.
            const float* const finite[] = { finiteVcaValues[0].data(), finiteVcaValues[1].data(),
                                            finiteVcaValues[2].data(), finiteVcaValues[3].data() };
            finiteOrZero (moduleRuns->GetVcaOutputs (0), moduleRuns->GetVcaOutputs (1), moduleRuns->GetVcaOutputs (2),
                          moduleRuns->GetVcaOutputs (3), finiteVcaValues[0].data(), finiteVcaValues[1].data(),
                          finiteVcaValues[2].data(), finiteVcaValues[3].data(), length);

            for (size_t k = 0; k < 4; ++k)
                scopeBuffers[k]->PushRun (finite[k], length);

            if (! audioCvMode)
            {
                midiOutManager->GenerateMidiForRun (i, length, finite, outgoingMidi);
            }
            else if (writeAudioCv)
            {
                WriteAudioCv (buffer, i, length, finite, cvChannels);
            }

            ppq = ppqAfter;
            i += length;
        }

        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        takeEventsAt (i);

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

        emit (i, vcaValues);
    }
}

void OlvarinAudioProcessor::TakeEvent (const juce::MidiMessageMetadata& metadata, int position)
{
    outgoingMidi.Add (metadata.data, metadata.numBytes, position);

    // Only notes and controllers steer the patch, and they are three bytes long; anything longer, or cut
    // short (whose missing bytes would be read from beyond it), is passed through untouched.
    if (metadata.numBytes == 3)
        HandleMidiInput (*this, metadata.getMessage());
}

void OlvarinAudioProcessor::ClearCvBuses (juce::AudioBuffer<float>& buffer, const CvChannels& written)
{
    // Output channels that carry no input hold whatever the wrapper left in them: each block they start
    // silent, but for those the audio CV writes at every sample of the block. A buffer marked cleared
    // is silent already.
    if (buffer.hasBeenCleared())
        return;

    const int numChannels = buffer.getNumChannels();
    const size_t bytes = (size_t) buffer.getNumSamples() * sizeof (float);
    // Straight to the channels: a block holds only a handful of samples per channel, and a call through
    // the buffer for each costs about as much as the clearing.
    float* const* const channels = buffer.getArrayOfWritePointers();
    int channel = juce::jmin (getTotalNumInputChannels(), numChannels);

    // The written buses lie in this order, each past the one before.
    for (int k = 0; k < 4; ++k)
    {
        if (written.count[k] == 0)
            continue;

        for (; channel < written.first[k]; ++channel)
            std::memset (channels[channel], 0, bytes);

        channel = juce::jmax (channel, written.first[k] + written.count[k]);
    }

    for (; channel < numChannels; ++channel)
        std::memset (channels[channel], 0, bytes);
}

OlvarinAudioProcessor::CvChannels OlvarinAudioProcessor::FindCvChannels (const juce::AudioBuffer<float>& buffer) const
{
    CvChannels channels;
    const int numBuses = juce::jmin (getBusCount (false), 5);
    // Each bus's channels follow those of the buses before it.
    int first = numBuses > 0 ? getChannelCountOfBus (false, 0) : 0;

    for (int bus = 1; bus < numBuses; ++bus)
    {
        const int count = getChannelCountOfBus (false, bus);
        const int end = juce::jmin (first + count, buffer.getNumChannels());
        channels.first[bus - 1] = first;
        channels.count[bus - 1] = midiOutManager->IsTargetActive (bus - 1) ? juce::jmax (0, end - first) : 0;
        first += count;
    }

    return channels;
}

void OlvarinAudioProcessor::WriteAudioCv (juce::AudioBuffer<float>& buffer, int start, int length,
                                          const float* const* vcaValues, const CvChannels& channels)
{
    for (size_t k = 0; k < 4; ++k)
    {
        if (channels.count[k] == 0)
            continue;

        const float* __restrict const values = vcaValues[k];

        // The VCA's 0..1 becomes -1..1.
        for (int channel = channels.first[k]; channel < channels.first[k] + channels.count[k]; ++channel)
        {
            float* __restrict const samples = buffer.getWritePointer (channel, start);

            for (int i = 0; i < length; ++i)
                samples[i] = 2.0f * values[i] - 1.0f;
        }
    }
}

//==============================================================================
namespace
{
// What the held note's note-off does: the note is no longer held and every envelope releases; the LFOs
// and the delay slopes go on as they are.
void ReleaseHeldNote (OlvarinAudioProcessor& processor) noexcept
{
    processor.midiIn->ClearNote();

    for (auto* envelope : processor.envelopes)
        envelope->Release();
}
} // namespace

void HandleMidiInput (OlvarinAudioProcessor& processor, const juce::MidiMessage& message)
{
    auto& midiIn = *processor.midiIn;

    if (message.isNoteOn())
    {
        // First note wins: later notes are ignored until it is released, or until the host stopped and
        // started processing again, whose stop may have swallowed its note-off.
        if (midiIn.HasHeldNote() && ! midiIn.IsHeldNoteFromBeforeRestart())
            return;

        midiIn.NoteOn (message);

        for (auto* lfo : processor.lfos)
            lfo->NoteOn();
        for (auto* envelope : processor.envelopes)
            envelope->NoteOn();
        for (auto* slope : processor.delaySlopes)
            slope->Start();
    }
    else if (message.isNoteOff (true))
    {
        if (midiIn.IsHeldNote (message))
            ReleaseHeldNote (processor);
    }
    else if (message.isController())
    {
        // A reset asked for by a new controller number must not overwrite a value that arrives after it.
        midiIn.ApplyPendingResets();

        const int number = message.getControllerNumber();

        for (int which = 0; which < MidiInModule::numControllers; ++which)
            if (number == midiIn.GetCcNumber (which))
                midiIn.SetCcValue (message.getControllerValue(), which);

        // A host's panic sends these to end every note. A note whose note-off was lost (a cable pulled, the
        // track's input changed while a key was down) would otherwise keep every later note from starting,
        // as the first note wins.
        if ((message.isAllNotesOff() || message.isAllSoundOff()) && midiIn.HasHeldNote())
            ReleaseHeldNote (processor);
    }
}
