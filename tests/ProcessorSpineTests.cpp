#include "TestHost.h"

#include "engine/EnvelopeGenerator.h"
#include "engine/MidiInModule.h"
#include "engine/MidiOutManager.h"
#include "engine/ScopeBuffer.h"
#include "engine/VcaModule.h"

#include <functional>

using Build = OlvarinAudioProcessor::Build;

namespace
{
juce::AudioChannelSet set (int channels)
{
    return channels == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (channels);
}

juce::AudioProcessor::BusesLayout layout (int in, int out)
{
    juce::AudioProcessor::BusesLayout l;
    l.inputBuses.add (set (in));
    l.outputBuses.add (set (out));
    for (int i = 0; i < 4; ++i)
        l.outputBuses.add (juce::AudioChannelSet::stereo());
    return l;
}

TEST (ProcessorSpine, HostAnswersOfEachBuild)
{
    // A MIDI effect says so: JUCE's Standalone app opens no sound card, and so never runs a block, for
    // a plug-in without channels that does not.
    const struct { Build build; const char* name; int outputBuses, inputBuses; bool midiEffect; } builds[] = {
        { Build::Instrument, "Olvarin 7391", 5, 1, false },
        { Build::Effect, "Olvarin 7391 Kesta", 5, 1, false },
        { Build::MidiEffect, "Olvarin 7391 Vorn", 0, 0, true },
    };

    for (const auto& b : builds)
    {
        OlvarinAudioProcessor p (b.build);
        EXPECT_EQ (p.getName(), b.name);
        EXPECT_EQ (p.getBusCount (false), b.outputBuses);
        EXPECT_EQ (p.getBusCount (true), b.inputBuses);
        EXPECT_TRUE (p.acceptsMidi());
        EXPECT_TRUE (p.producesMidi());
        EXPECT_EQ (p.isMidiEffect(), b.midiEffect);
        EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
        EXPECT_EQ (p.getNumPrograms(), 1);
        p.setCurrentProgram (3);
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (p.getProgramName (0), "");
        EXPECT_TRUE (p.hasEditor());
        EXPECT_FALSE (p.canAddBus (false));
        EXPECT_FALSE (p.canRemoveBus (true));
        EXPECT_EQ (p.GetSampleRate(), 44100.0);
        EXPECT_EQ (p.getParameters().size(), 103);
    }
}

TEST (ProcessorSpine, OnlyTheVst3BuildsNameTheirProgram)
{
    // Steinberg's validator refuses a program list whose program has no name; elsewhere the single
    // program keeps none.
    using W = juce::AudioProcessor::WrapperType;
    const struct { W wrapper; const char* name; } wrappers[] = {
        { W::wrapperType_VST3, OlvarinAudioProcessor::vst3ProgramName },
        { W::wrapperType_LV2, "" },
        { W::wrapperType_AudioUnit, "" },
        { W::wrapperType_Standalone, "" },
        { W::wrapperType_Undefined, "" },
    };

    ASSERT_STRNE (OlvarinAudioProcessor::vst3ProgramName, "");

    for (const auto& w : wrappers)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (w.wrapper);
        OlvarinAudioProcessor p (Build::Instrument);
        juce::AudioProcessor::setTypeOfNextNewPlugin (W::wrapperType_Undefined);

        ASSERT_EQ (p.wrapperType, w.wrapper);
        EXPECT_EQ (p.getNumPrograms(), 1);
        EXPECT_EQ (p.getProgramName (0), w.name);
    }
}

TEST (ProcessorSpine, LayoutRuleMainInputFollowsMainOutput)
{
    OlvarinAudioProcessor p (Build::Instrument);
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (0, 2)));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (2, 2)));
    EXPECT_TRUE (p.checkBusesLayoutSupported (layout (1, 1)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (2, 1)));
    EXPECT_FALSE (p.checkBusesLayoutSupported (layout (3, 3)));

    OlvarinAudioProcessor vorn (Build::MidiEffect);
    EXPECT_TRUE (vorn.checkBusesLayoutSupported ({}));
}

TEST (ProcessorSpine, IncomingMidiReachesTheOutputAtItsOwnSample)
{
    for (bool playing : { true, false })
    {
        testhost::Host host;
        host.playHead.playing = playing;
        std::vector<int> positions;
        const auto out = testhost::Messages (host.Process (64, { { 10, juce::MidiMessage::noteOn (1, 60, 0.5f) },
                                                                 { 40, juce::MidiMessage::noteOff (1, 60) } }),
                                             &positions);
        std::vector<int> notePositions;
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i].isNoteOnOrOff())
                notePositions.push_back (positions[i]);

        EXPECT_EQ (notePositions, (std::vector<int> { 10, 40 }));
    }
}

TEST (ProcessorSpine, EventsOutsideTheBlockAreClampedNotSwallowingLaterOnes)
{
    testhost::Host host;
    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::controllerEvent (1, 20, 1), -5);
    in.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    in.addEvent (juce::MidiMessage::noteOff (1, 60), 500);

    host.audio.setSize (host.processor->getTotalNumOutputChannels(), 32);
    host.audio.clear();
    host.processor->processBlock (host.audio, in);

    std::vector<std::pair<int, int>> seen; // (position, status)
    for (const auto m : in)
        if (! m.getMessage().isController() || m.getMessage().getControllerNumber() == 20)
            seen.emplace_back (m.samplePosition, m.data[0]);

    EXPECT_EQ (seen, (std::vector<std::pair<int, int>> { { 0, 0xb0 }, { 3, 0x90 }, { 31, 0x80 } }));

    // A block of no samples (a host flushing between blocks) has no sample to clamp to: its events are
    // handled and passed on at 0 all the same, so a note-off there still releases the held note.
    host.Process (32, { { 3, juce::MidiMessage::noteOn (1, 62, 0.5f) } });
    ASSERT_TRUE (host.processor->midiIn->HasHeldNote());
    const auto out = testhost::Messages (host.Process (0, { { 0, juce::MidiMessage::noteOff (1, 62) } }));
    ASSERT_EQ (out.size(), 1u);
    EXPECT_TRUE (out[0].isNoteOff());
    EXPECT_FALSE (host.processor->midiIn->HasHeldNote());
}

TEST (ProcessorSpine, AKeyReleasedWhileTheHostBypassesThePlugInIsReleased)
{
    // A host's bypass reaches the processor as processBlockBypassed (JUCE's VST3 and LV2 wrappers, the
    // Audio Unit's bypass): the MIDI passes through, and the key that goes up meanwhile must not stay
    // held, or no later note would start the envelopes after the bypass.
    testhost::Host host;
    host.Process (32, { { 3, juce::MidiMessage::noteOn (1, 60, 0.5f) } });
    ASSERT_EQ (host.processor->midiIn->GetHeldNote(), 60);

    host.midi.clear();
    host.midi.addEvent (juce::MidiMessage::noteOff (1, 60), 5);
    host.midi.addEvent (juce::MidiMessage::noteOn (1, 62, 0.5f), 9);
    host.processor->processBlockBypassed (host.audio, host.midi);
    std::vector<int> positions;
    const auto passed = testhost::Messages (host.midi, &positions);
    ASSERT_EQ (passed.size(), 2u);
    EXPECT_TRUE (passed[0].isNoteOff());
    EXPECT_EQ (positions, (std::vector<int> { 5, 9 }));
    EXPECT_FALSE (host.processor->midiIn->HasHeldNote()) << "a note that starts while bypassed is not taken";
    EXPECT_EQ (host.processor->eg1->GetState(), EnvelopeGenerator::release);

    host.Process (32, { { 0, juce::MidiMessage::noteOn (1, 64, 0.5f) } });
    EXPECT_EQ (host.processor->midiIn->GetHeldNote(), 64);
    EXPECT_EQ (host.processor->eg1->GetState(), EnvelopeGenerator::attack);
}

TEST (ProcessorSpine, ANoteHeldWhenTheHostStoppedProcessingGivesWayToTheNextNote)
{
    // A host that stops processing and prepares again (re-activation, a new sample rate or block size,
    // the Standalone app's new audio settings) delivers no note-off for a key that went up meanwhile.
    // The note held from before keeps sounding, but the next note takes over and starts the envelopes.
    struct Restart
    {
        const char* name;
        std::function<void (OlvarinAudioProcessor&)> run;
    };
    const Restart restarts[] = {
        { "released and prepared again", [] (OlvarinAudioProcessor& p) { p.releaseResources(); p.prepareToPlay (48000.0, 512); } },
        { "prepared at a new rate", [] (OlvarinAudioProcessor& p) { p.prepareToPlay (96000.0, 256); } },
    };

    for (const auto& restart : restarts)
    {
        SCOPED_TRACE (restart.name);
        testhost::Host host;
        host.Process (32, { { 3, juce::MidiMessage::noteOn (1, 60, 0.5f) } });
        ASSERT_EQ (host.processor->midiIn->GetHeldNote(), 60);

        restart.run (*host.processor);
        host.Process (32, { { 4, juce::MidiMessage::noteOn (1, 62, 0.5f) } });
        EXPECT_EQ (host.processor->midiIn->GetHeldNote(), 62);
        EXPECT_EQ (host.processor->eg1->GetState(), EnvelopeGenerator::attack);

        host.Process (32, { { 4, juce::MidiMessage::noteOff (1, 62) } });
        EXPECT_FALSE (host.processor->midiIn->HasHeldNote());
        EXPECT_EQ (host.processor->eg1->GetState(), EnvelopeGenerator::release);
    }
}

TEST (ProcessorSpine, OutputChannelsWithoutInputStartSilentEveryBlock)
{
    testhost::Host host;
    auto& audio = host.audio;
    juce::MidiBuffer midi;

    for (int block = 0; block < 3; ++block)
    {
        audio.setSize (host.processor->getTotalNumOutputChannels(), 64, false, false, true);
        // A wrapper leaves the last block's samples in the output-only channels.
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.25f, 64);

        host.processor->processBlock (audio, midi);

        // Main bus (fed by the enabled main input) passes through; the VCA buses hold no stale audio.
        EXPECT_FLOAT_EQ (audio.getSample (0, 5), 0.25f);
        for (int ch = host.processor->getTotalNumInputChannels(); ch < audio.getNumChannels(); ++ch)
            EXPECT_FLOAT_EQ (audio.getSample (ch, 5), 0.0f) << "channel " << ch;
    }
}

TEST (ProcessorSpine, AudioCvChannelsFollowTheOutputSettingsOfEachBlock)
{
    // Between blocks, another thread switches the output mode, the audio CV switch and the targets; each
    // block's VCA buses carry the CV of exactly the targets then on (every sample of the block, playing
    // or stopped), and silence elsewhere, whatever the wrapper left in them.
    struct Settings
    {
        bool audioCvMode, audioCvAllowed;
        unsigned activeTargets;
        bool playing;
    };

    const Settings blocks[] = { { true, true, 0xf, true },  { true, true, 0x5, true },  { true, true, 0xa, false },
                                { true, true, 0x0, true },  { true, true, 0xf, false }, { false, true, 0xf, true },
                                { true, false, 0xf, true }, { true, true, 0x3, true },  { true, true, 0xc, true } };

    testhost::Host host;
    auto& processor = *host.processor;
    auto& out = *processor.midiOutManager;
    const bool switchBefore = audioCvOutputEnabled.load();
    constexpr float leftOver = 1234.5f;

    for (const int blockSize : { 32, 200 })
    {
        for (const auto& settings : blocks)
        {
            out.SetOutMode (settings.audioCvMode ? MidiOutManager::outAudioCv : MidiOutManager::outController);
            audioCvOutputEnabled = settings.audioCvAllowed;
            for (int target = 0; target < 4; ++target)
                out.SetTargetActive (target, (settings.activeTargets >> target & 1u) != 0 ? 1.0f : 0.0f);
            host.playHead.playing = settings.playing;

            auto& audio = host.audio;
            audio.setSize (processor.getTotalNumOutputChannels(), blockSize, false, false, true);
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                juce::FloatVectorOperations::fill (audio.getWritePointer (ch), leftOver, blockSize);

            juce::MidiBuffer midi;
            processor.processBlock (audio, midi);

            // VCA k's bus is output bus k + 1, two channels after the main bus's two.
            for (int k = 0; k < 4; ++k)
            {
                const bool written = settings.audioCvMode && settings.audioCvAllowed && (settings.activeTargets >> k & 1u) != 0;
                const float last = settings.playing ? 2.0f * processor.vcas[(size_t) k]->GetOutput() - 1.0f
                                                    : 2.0f * processor.vcas[(size_t) k]->GetInitialGain() - 1.0f;

                for (int ch = 2 + 2 * k; ch < 4 + 2 * k; ++ch)
                {
                    SCOPED_TRACE (testing::Message() << "block of " << blockSize << ", targets " << settings.activeTargets
                                                     << ", VCA " << k + 1 << ", channel " << ch);

                    for (int i = 0; i < blockSize; ++i)
                    {
                        if (written)
                            ASSERT_NE (audio.getSample (ch, i), leftOver) << "sample " << i;
                        else
                            ASSERT_EQ (audio.getSample (ch, i), 0.0f) << "sample " << i;
                    }

                    if (written)
                        EXPECT_EQ (audio.getSample (ch, blockSize - 1), last);
                }
            }
        }
    }

    audioCvOutputEnabled = switchBefore;
}

TEST (ProcessorSpine, MidiEffectBuildRunsWithoutBuses)
{
    testhost::Host host (Build::MidiEffect);
    EXPECT_EQ (host.processor->getTotalNumOutputChannels(), 0);
    juce::AudioBuffer<float> none (0, 128);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, 1.0f), 7);
    host.processor->processBlock (none, midi);
    ASSERT_FALSE (midi.isEmpty());
    EXPECT_EQ ((*midi.findNextSamplePosition (7)).samplePosition, 7);
}

TEST (ProcessorSpine, ScopeRingStoresAPointEvery184SamplesAt44100)
{
    testhost::Host host (Build::Instrument, 44100.0, 512);
    auto& scope = *host.processor->scopeBuffers[0];
    EXPECT_FLOAT_EQ (scope.samplesPerPoint, 183.75f);

    // Points fall on samples 184, 368, ... of the run.
    for (int i = 0; i < 10; ++i)
        host.Process (184);
    EXPECT_EQ (scope.GetWriteIndex(), 9);
    host.Process (1);
    EXPECT_EQ (scope.GetWriteIndex(), 10);

    // Stopped blocks leave the ring alone.
    host.playHead.playing = false;
    host.Process (1000);
    EXPECT_EQ (scope.GetWriteIndex(), 10);
}

TEST (ProcessorSpine, WithoutAPlayHeadTheTransportRunsAt120Bpm)
{
    OlvarinAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> audio (p.getTotalNumOutputChannels(), 256);
    juce::MidiBuffer midi;
    p.processBlock (audio, midi);
    EXPECT_EQ (p.GetLastBpm(), 120.0);
    EXPECT_EQ (p.GetLastTimeSigDenominator(), 4.0);
    EXPECT_EQ (p.scopeBuffers[0]->GetWriteIndex(), 1); // the playing branch ran
}

TEST (ProcessorSpine, ViewAndEditorParametersTouchNoEngineObject)
{
    testhost::Host host;
    // Changing them must be harmless and leave every other parameter alone.
    const auto before = host.processor->paramSlots[OlvarinAudioProcessor::vca1Slots]->getValue();
    host.Set ("ViewScope1", 0.0f);
    host.Set ("Waveeditor3SnapEnabled", 1.0f);
    EXPECT_EQ (host.processor->paramSlots[OlvarinAudioProcessor::vca1Slots]->getValue(), before);
}
} // namespace
