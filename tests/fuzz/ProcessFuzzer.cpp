// libFuzzer target: arbitrary bytes as a host session. Each input drives a fresh processor of one of the
// three builds through what hosts do: prepare at any rate and block size (and again while running),
// blocks of any length (also longer than announced, or empty) under any transport a play head may tell
// (loops, pre-roll, no tempo, a tempo of 0 or no number), notes and controllers anywhere in or beyond the
// block, parameter changes, output settings, bypass, state round trips. Whatever came in, every block
// must hand the host well-formed MIDI inside the block and audio that is a number within -1..1.

#include "tests/fuzz/FuzzTarget.h"
#include "engine/MidiOutManager.h"
#include "engine/OlvarinAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
// Reads the input a byte at a time; past its end every read gives 0.
class Bytes
{
public:
    Bytes (const uint8_t* d, size_t s) : data (d), size (s) {}

    bool More() const noexcept { return position < size; }
    uint8_t Next() noexcept { return position < size ? data[position++] : 0; }
    template <typename T, size_t n>
    T Pick (const T (&choices)[n]) noexcept { return choices[Next() % n]; }

private:
    const uint8_t* data;
    size_t size, position = 0;
};

// The transport a host reports; any field may be missing.
class FuzzPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! present)
            return {};

        PositionInfo info;
        if (hasBpm)
            info.setBpm (bpm);
        if (hasTimeSignature)
            info.setTimeSignature (TimeSignature { 4, denominator });
        if (hasPpq)
            info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    bool present = true, hasBpm = true, hasTimeSignature = true, hasPpq = true, playing = true;
    double bpm = 120.0, ppq = 0.0;
    int denominator = 4;
};

struct Environment
{
    juce::ScopedJuceInitialiser_GUI juce;

    static Environment& Get()
    {
        static Environment environment;
        return environment;
    }
};

[[noreturn]] void Fail (const char* what)
{
    fprintf (stderr, "ProcessFuzzer: %s\n", what);
    std::abort();
}

// A bypassed block passes the host's events on untouched, also at the positions the host gave them.
void CheckMidi (const juce::MidiBuffer& midi, int numSamples, bool bypassed)
{
    for (const auto metadata : midi)
    {
        if (! bypassed && (metadata.samplePosition < 0 || metadata.samplePosition >= juce::jmax (1, numSamples)))
            Fail ("a MIDI event outside the block");

        const auto* bytes = metadata.data;
        const int length = metadata.numBytes;

        if (length < 1 || bytes[0] < 0x80)
            Fail ("a MIDI event without a status byte");

        if (bytes[0] == 0xf0)
        {
            if (length < 2 || bytes[length - 1] != 0xf7)
                Fail ("a SysEx message not ended by F7");
            for (int i = 1; i < length - 1; ++i)
                if (bytes[i] >= 0x80)
                    Fail ("a SysEx data byte above 127");
            continue;
        }

        if (length != juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]))
            Fail ("a MIDI message of the wrong length");
        for (int i = 1; i < length; ++i)
            if (bytes[i] >= 0x80)
                Fail ("a MIDI data byte above 127");
    }
}

void CheckAudio (const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (const float x = audio.getSample (channel, i); ! (std::abs (x) <= 1.0f))
                Fail ("audio that is no number or beyond -1..1");
}

// A well-formed message the host might pass in (the processor passes every event on, so malformed ones
// would come out as they went in).
juce::MidiMessage AnyMessage (Bytes& in)
{
    const int channel = 1 + in.Next() % 16;
    const int a = in.Next() & 0x7f, b = in.Next() & 0x7f;

    switch (in.Next() % 7)
    {
        case 0:  return juce::MidiMessage::noteOn (channel, a, (juce::uint8) b);
        case 1:  return juce::MidiMessage::noteOff (channel, a, (juce::uint8) b);
        case 2:  return juce::MidiMessage::controllerEvent (channel, a, b);
        case 3:  return juce::MidiMessage::pitchWheel (channel, a | (b << 7));
        case 4:  return juce::MidiMessage::programChange (channel, a);
        case 5:  { const juce::uint8 data[] = { 0x43, (juce::uint8) a, (juce::uint8) b };
                   return juce::MidiMessage::createSysExMessage (data, 3); }
        default: return juce::MidiMessage::midiClock();
    }
}

void RunSession (Bytes& in)
{
    using Build = OlvarinAudioProcessor::Build;
    const Build builds[] = { Build::Instrument, Build::Effect, Build::MidiEffect };
    OlvarinAudioProcessor processor (in.Pick (builds));

    FuzzPlayHead playHead;
    processor.setPlayHead (&playHead);

    if (processor.GetBuild() != Build::MidiEffect && in.Next() % 2 == 0)
    {
        // The buses a host may choose: mono or stereo, some of the VCA buses switched off.
        auto layout = processor.getBusesLayout();
        const auto main = in.Next() % 2 == 0 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        layout.inputBuses.getReference (0) = main;
        layout.outputBuses.getReference (0) = main;
        for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
            layout.outputBuses.getReference (bus) = in.Next() % 3 == 0 ? juce::AudioChannelSet::disabled()
                                                                        : juce::AudioChannelSet::stereo();
        processor.setBusesLayout (layout);
    }

    const double rates[] = { 48000.0, 44100.0, 96000.0, 22050.0, 192000.0, 8000.0, 384000.0 };
    const int blockSizes[] = { 512, 32, 1, 256, 4096, 100 };
    double rate = in.Pick (rates);
    processor.prepareToPlay (rate, in.Pick (blockSizes));

    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
    midi.ensureSize (1 << 16);
    const auto& parameters = processor.getParameters();

    for (int step = 0; step < 64 && in.More(); ++step)
    {
        switch (in.Next() % 8)
        {
            case 0: // prepared again, as hosts do for a new rate or block size
                rate = in.Pick (rates);
                processor.releaseResources();
                processor.prepareToPlay (rate, in.Pick (blockSizes));
                break;

            case 1: // the transport changes
            {
                const double tempos[] = { 120.0, 60.0, 300.0, 0.0, -90.0, 1.0e9, 1.0e-6,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity() };
                const double positions[] = { 0.0, -4.0, 3.999, 1.0e12, -1.0e-9, 7.25,
                                             std::numeric_limits<double>::quiet_NaN() };
                const int denominators[] = { 4, 8, 2, 16, 1, 0, -4, 3, 64 };
                const uint8_t fields = in.Next();
                playHead.present = (fields & 1) == 0;
                playHead.hasBpm = (fields & 2) == 0;
                playHead.hasTimeSignature = (fields & 4) == 0;
                playHead.hasPpq = (fields & 8) == 0;
                playHead.playing = (fields & 16) == 0;
                if (fields & 32) playHead.bpm = in.Pick (tempos);
                if (fields & 64) playHead.ppq = in.Pick (positions);
                if (fields & 128) playHead.denominator = in.Pick (denominators);
                break;
            }

            case 2: // a block, perhaps longer than announced, with events anywhere
            case 3:
            {
                const int lengths[] = { 512, 32, 1, 0, 4096, 333, 8192, 129 };
                const int numSamples = in.Pick (lengths);
                const int channels = juce::jmax (processor.getTotalNumInputChannels(),
                                                 processor.getTotalNumOutputChannels());
                audio.setSize (channels, numSamples, false, false, true);
                for (int channel = 0; channel < channels; ++channel)
                    for (int i = 0; i < numSamples; ++i)
                        audio.setSample (channel, i, channel < processor.getTotalNumInputChannels()
                                                         ? std::sin ((float) i * 0.01f) : 123.0f);

                midi.clear();
                for (int events = in.Next() % 9; --events >= 0;)
                {
                    const int where[] = { 0, numSamples - 1, numSamples, numSamples / 2, -3, 100000, 7 };
                    const int position = in.Pick (where);
                    midi.addEvent (AnyMessage (in), position);
                }

                const bool bypassed = in.Next() % 16 == 15;
                if (bypassed)
                    processor.processBlockBypassed (audio, midi);
                else
                    processor.processBlock (audio, midi);

                CheckMidi (midi, numSamples, bypassed);
                CheckAudio (audio);

                if (playHead.playing && playHead.hasBpm)
                    playHead.ppq += numSamples * playHead.bpm / 60.0 / rate;
                break;
            }

            case 4: // a host parameter set to any value it may send, edges and a little beyond included
            case 5:
            {
                auto* parameter = parameters[in.Next() % parameters.size()];
                const float values[] = { 0.0f, 1.0f, 0.5f, -0.25f, 1.5f, 0.999f, 1.0e-7f };
                const uint8_t how = in.Next();
                parameter->setValue (how < 128 ? (float) how / 127.0f : in.Pick (values));
                break;
            }

            case 6: // output settings as the interface changes them
            {
                auto& out = *processor.midiOutManager;
                const int target = in.Next() % 4;
                switch (in.Next() % 6)
                {
                    case 0: out.SetOutMode (in.Next() % 3);
                            audioCvOutputEnabled.store (in.Next() % 4 != 0);
                            break;
                    case 1: out.SetMsgRate ((int) in.Next() * 3 - 20); break;
                    case 2: out.SetEventType (in.Next() % 6, target); break;
                    case 3: out.SetTargetActive (target, in.Next() % 2 ? 1.0f : 0.0f); break;
                    case 4: out.SetTargetRangeMin (in.Next(), target); out.SetTargetRangeMax (in.Next(), target); break;
                    default:
                    {
                        juce::String text;
                        for (int n = in.Next() % 40; --n >= 0;)
                            text << juce::String::charToString ((juce::juce_wchar) " 0123456789abcdefABCDEFvVxXF7"[in.Next() % 29]);
                        out.SetTargetSysEx (text, target);
                        break;
                    }
                }
                out.SetChannel (1 + in.Next() % 16);
                break;
            }

            default: // the host saves the state and gives it back
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                processor.setStateInformation (state.getData(), (int) state.getSize());
                break;
            }
        }
    }

    processor.releaseResources();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Environment::Get();
    Bytes in (data, size);
    RunSession (in);
    return 0;
}
