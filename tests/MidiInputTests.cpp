#include "TestHost.h"

#include "engine/EnvelopeGenerator.h"
#include "engine/GenericParameter.h"
#include "engine/MidiInModule.h"
#include "engine/VcaModule.h"

#include <atomic>
#include <thread>

// MIDI input seen through the patch: velocity, controller 1 and controller 2 are routed straight into
// VCAs 1, 2 and 3 (initial gain 0, SRC 1 amount 1), so each VCA's output is the source's value.
namespace
{
using juce::MidiMessage;

struct MidiInHost : testhost::Host
{
    MidiInHost()
    {
        const int sources[] = { 21, 22, 23 };

        for (int n = 0; n < 3; ++n)
        {
            const auto prefix = "VCA" + juce::String (n + 1) + ":";
            Set (prefix + "InitalGain", 0.0f);
            Set (prefix + "SRCAmount1", 1.0f);
            auto& route = *processor->routeParams[(size_t) (7 + 3 * n)];   // SRC 1 of VCA n + 1
            route.setValue (route.NormalisedFromInteger (sources[n]));
        }
    }

    float Velocity() const { return processor->vca1->GetOutput(); }
    float Cc1() const { return processor->vca2->GetOutput(); }
    float Cc2() const { return processor->vca3->GetOutput(); }
    int EnvelopeState() const { return processor->eg1->GetState(); }
};

MidiMessage On (int channel, int note, int velocity) { return MidiMessage::noteOn (channel, note, (juce::uint8) velocity); }
MidiMessage Cc (int number, int value) { return MidiMessage::controllerEvent (1, number, value); }

using State = EnvelopeGenerator::State;
} // namespace

TEST (MidiInput, FirstNoteWinsAndOnlyItsNoteOffReleases)
{
    MidiInHost host;
    const float velocity100 = 100.0f / 127.0f;

    host.Process (8, { { 0, On (1, 60, 100) } });
    EXPECT_EQ (host.EnvelopeState(), State::attack);
    EXPECT_FLOAT_EQ (host.Velocity(), velocity100);

    // A second note changes nothing, not even the velocity; its note-off is ignored.
    host.Process (8, { { 0, On (1, 64, 30) }, { 4, MidiMessage::noteOff (1, 64) } });
    EXPECT_NE (host.EnvelopeState(), State::release);
    EXPECT_FLOAT_EQ (host.Velocity(), velocity100);
    EXPECT_EQ (host.processor->midiIn->GetHeldNote(), 60);

    // Every envelope releases: EG 1 (a one-second release) is still falling after one step, the others
    // (zero times) have ended theirs in that step instead of holding their sustain.
    host.Process (1, { { 0, MidiMessage::noteOff (1, 60) } });
    EXPECT_EQ (host.EnvelopeState(), State::release);
    for (size_t n = 1; n < 4; ++n)
        EXPECT_EQ (host.processor->envelopes[n]->GetState(), State::idle);
    EXPECT_EQ (host.Velocity(), 0.0f);
    EXPECT_FALSE (host.processor->midiIn->HasHeldNote());

    // With nothing held the next note is taken.
    host.Process (8, { { 0, On (1, 64, 127) } });
    EXPECT_EQ (host.EnvelopeState(), State::attack);
    EXPECT_FLOAT_EQ (host.Velocity(), 1.0f);
}

TEST (MidiInput, NoteOnWithVelocityZeroReleasesAndChannelsActAlike)
{
    for (const int channel : { 1, 16 })
    {
        SCOPED_TRACE (channel);
        MidiInHost host;
        host.Process (8, { { 0, On (channel, 48, 64) } });
        EXPECT_EQ (host.EnvelopeState(), State::attack);
        EXPECT_FLOAT_EQ (host.Velocity(), 64.0f / 127.0f);

        host.Process (1, { { 0, MidiMessage::noteOn (channel, 48, (juce::uint8) 0) } });
        EXPECT_EQ (host.EnvelopeState(), State::release);
        EXPECT_EQ (host.Velocity(), 0.0f);
    }
}

// A note whose note-off never came (a cable pulled, the track's input changed while a key was down) holds
// the patch: the first note wins, so no later note starts. A host's panic, All Notes Off or All Sound Off
// on any channel, releases it as its note-off would, also while the host bypasses the plug-in; other
// controllers leave it held.
TEST (MidiInput, AHostsPanicReleasesANoteWhoseNoteOffWasLost)
{
    const struct
    {
        const char* label;
        MidiMessage message;
        bool bypassed, releases;
    } cases[] = {
        { "All Notes Off", MidiMessage::allNotesOff (1), false, true },
        { "All Notes Off on channel 16", MidiMessage::allNotesOff (16), false, true },
        { "All Sound Off", MidiMessage::allSoundOff (1), false, true },
        { "All Notes Off while bypassed", MidiMessage::allNotesOff (1), true, true },
        { "All Sound Off while bypassed", MidiMessage::allSoundOff (3), true, true },
        { "Reset All Controllers", MidiMessage::allControllersOff (1), false, false },
        { "a controller the input does not follow", Cc (7, 0), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        MidiInHost host;
        host.Process (8, { { 0, On (1, 60, 100) } });
        ASSERT_EQ (host.EnvelopeState(), State::attack);

        if (c.bypassed)
        {
            host.midi.clear();
            host.midi.addEvent (c.message, 2);
            host.processor->processBlockBypassed (host.audio, host.midi);
        }
        else
        {
            host.Process (8, { { 2, c.message } });
        }

        EXPECT_EQ (host.processor->midiIn->HasHeldNote(), ! c.releases);
        EXPECT_EQ (host.EnvelopeState() == State::release, c.releases);

        // The next note is taken, with its own velocity, only where the panic freed the patch.
        host.Process (8, { { 0, On (1, 64, 30) } });
        EXPECT_EQ (host.processor->midiIn->GetHeldNote(), c.releases ? 64 : 60);
        EXPECT_FLOAT_EQ (host.Velocity(), (c.releases ? 30.0f : 100.0f) / 127.0f);
        EXPECT_EQ (host.EnvelopeState(), State::attack);
    }
}

// Messages cut short (a host handing on a broken stream) lack the bytes that would say what they do:
// they pass through untouched but steer nothing, rather than acting on whatever memory lies beyond them.
TEST (MidiInput, MessagesCutShortPassThroughAndSteerNothing)
{
    const std::vector<std::vector<juce::uint8>> cases = { { 0x90, 60 }, { 0x90 }, { 0xb0, 1 }, { 0xb0 } };

    for (const auto& bytes : cases)
    {
        SCOPED_TRACE ((int) bytes.size());
        MidiInHost host;
        host.audio.setSize (host.processor->getTotalNumOutputChannels(), 8);
        host.midi.clear();
        host.midi.addEvent (bytes.data(), (int) bytes.size(), 2);
        host.processor->processBlock (host.audio, host.midi);

        std::vector<std::vector<juce::uint8>> passed;
        for (const auto m : host.midi)
            if (m.data[0] == bytes[0] && m.numBytes == (int) bytes.size())
                passed.emplace_back (m.data, m.data + m.numBytes);

        EXPECT_EQ (passed, (std::vector<std::vector<juce::uint8>> { bytes }));
        EXPECT_FALSE (host.processor->midiIn->HasHeldNote());
        EXPECT_EQ (host.EnvelopeState(), State::idle);
        EXPECT_EQ (host.Cc1(), 0.0f);
    }
}

TEST (MidiInput, NoteTriggersAtItsOwnSample)
{
    // A note at sample 10 of a 16-sample block: the envelopes start there and step 6 times.
    MidiInHost host;
    host.Set ("EG2:Curve", 0.0f);   // linear, free, attack of one step
    host.Process (16, { { 10, On (1, 60, 100) } });
    EXPECT_EQ (host.processor->eg2->GetOutput(), 0.0f);   // sustain 0 reached after the one-step attack
    EXPECT_EQ (host.processor->eg2->GetState(), State::sustainStage);

    MidiInHost late;
    late.Process (16, { { 15, On (1, 60, 100) } });
    EXPECT_EQ (late.processor->eg2->GetOutput(), 1.0f);   // attack done at sample 15, decay not yet run
    EXPECT_EQ (late.processor->eg2->GetState(), State::decay);
}

TEST (MidiInput, ControllersFollowTheirNumbers)
{
    const struct { int cc1Number, cc2Number; int number, value; float cc1, cc2; } cases[] = {
        { 1, 2, 1, 127, 1.0f, 0.0f },
        { 1, 2, 2, 64, 0.0f, 64.0f / 127.0f },   // 0.503937
        { 1, 2, 3, 100, 0.0f, 0.0f },            // any other controller is ignored
        { 7, 7, 7, 127, 1.0f, 1.0f },            // both on one number: one message sets both
        { 74, 2, 74, 0, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "numbers " << c.cc1Number << "/" << c.cc2Number << ", message "
                                         << c.number << "=" << c.value);
        MidiInHost host;
        host.processor->midiIn->SetCcNumber (c.cc1Number, 0);
        host.processor->midiIn->SetCcNumber (c.cc2Number, 1);
        host.Process (4, { { 0, Cc (c.number, c.value) } });
        EXPECT_FLOAT_EQ (host.Cc1(), c.cc1);
        EXPECT_FLOAT_EQ (host.Cc2(), c.cc2);
    }
}

TEST (MidiInput, NewControllerNumberClearsItsValueUntilItsFirstMessage)
{
    MidiInHost host;
    host.Process (4, { { 0, Cc (1, 127) }, { 1, Cc (2, 127) } });
    ASSERT_FLOAT_EQ (host.Cc2(), 1.0f);

    host.processor->midiIn->SetCcNumber (74, 1);
    EXPECT_EQ (host.processor->midiIn->GetCcNumber (1), 74);
    host.Process (4, { { 0, Cc (2, 100) } });
    EXPECT_EQ (host.Cc2(), 0.0f);
    EXPECT_FLOAT_EQ (host.Cc1(), 1.0f);   // the other controller keeps its value

    host.Process (4, { { 2, Cc (74, 64) } });
    EXPECT_FLOAT_EQ (host.Cc2(), 64.0f / 127.0f);

    EXPECT_EQ (host.processor->midiIn->GetCcNumber (2), -1);
}

TEST (MidiInput, ResetOfANewNumberComesBeforeALaterValue)
{
    // The number changes between the audio thread's block start and a controller message on it: the
    // reset is applied before the message, never after.
    MidiInHost host;
    host.Process (4, { { 0, Cc (2, 127) } });
    host.processor->midiIn->SetCcNumber (74, 1);
    HandleMidiInput (*host.processor, Cc (74, 127));
    host.Process (4);
    EXPECT_FLOAT_EQ (host.Cc2(), 1.0f);
}

// The interface chooses controller numbers (and routes controllers into the patch) while blocks run.
// Under ThreadSanitizer this shows the numbers and the value resets are handed over without a race.
TEST (MidiInput, ControllerNumbersChangeWhileAudioRuns)
{
    MidiInHost host;
    std::atomic<bool> running { true };

    std::thread control ([&]
    {
        juce::Random random (7);
        auto& route = *host.processor->routeParams[7];

        while (running.load())
        {
            host.processor->midiIn->SetCcNumber (random.nextInt (4), random.nextInt (2));
            route.setValue (route.NormalisedFromInteger (21 + random.nextInt (3)));
        }
    });

    for (int block = 0; block < 300; ++block)
        host.Process (64, { { 0, On (1, 60, 100) }, { 7, Cc (block % 4, block % 128) },
                            { 32, MidiMessage::noteOff (1, 60) } });

    running = false;
    control.join();

    EXPECT_GE (host.Cc1(), 0.0f);
    EXPECT_LE (host.Cc1(), 1.0f);
}
