#include "RealtimeGuard.h"
#include "TestHost.h"

#include "engine/MidiOutManager.h"
#include "engine/VcaModule.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using Build = OlvarinAudioProcessor::Build;

namespace
{
using Bytes = std::vector<int>;

std::vector<Bytes> Raw (const juce::MidiBuffer& buffer, std::vector<int>* positions = nullptr)
{
    std::vector<Bytes> out;
    for (const auto m : buffer)
    {
        out.emplace_back (m.data, m.data + m.numBytes);
        if (positions != nullptr)
            positions->push_back (m.samplePosition);
    }
    return out;
}

// A manager that sends to the host, with only target 0 active.
struct Bench
{
    Bench()
    {
        manager.SelectDevice (manager.GetDeviceNames().size());
        for (int t = 0; t < 4; ++t)
            manager.SetTargetActive (t, t == 0 ? 1.0f : 0.0f);
        manager.SetOutMode (0);
        manager.SetTargetCcMsb (7, 0);
    }

    // One whole message period with target 0 at x: what that period produced.
    std::vector<Bytes> Tick (float x)
    {
        OrderedMidiBuffer out;
        for (int i = 0; i < manager.GetSamplesPerMessage(); ++i)
        {
            manager.SetTargetValue (0, x);
            manager.GenerateMidiForSample (i, out);
        }
        return Raw (out.Get());
    }

    MidiOutManager manager { 48000.0 };
};

// The x that gives output value v on a range of 0..127.
float For7Bit (int v) { return ((float) v + 0.5f) / 127.0f; }

// The bytes of every kind of message, at edge values. Each case first sends `prime`, so the value under
// test always differs from the one last sent.
TEST (MidiOutManager, BytesOfEachMessageKind)
{
    using Setup = std::function<void (MidiOutManager&)>;
    const Setup none = [] (MidiOutManager&) {};
    auto sysEx = [] (const char* text) { return Setup ([text] (MidiOutManager& m) { m.SetOutMode (1); m.SetTargetSysEx (text, 0); }); };

    const struct
    {
        const char* label;
        Setup setup;
        float prime, x;
        std::vector<Bytes> expected;
    } cases[] = {
        { "CC full scale", none, 0.5f, 1.0f, { { 0xb0, 7, 127 } } },
        { "CC zero on channel 16", [] (MidiOutManager& m) { m.SetChannel (16); }, 1.0f, 0.0f, { { 0xbf, 7, 0 } } },
        { "channel 0 is clamped to 1", [] (MidiOutManager& m) { m.SetChannel (0); }, 0.0f, 1.0f, { { 0xb0, 7, 127 } } },
        { "channel 17 is clamped to 16", [] (MidiOutManager& m) { m.SetChannel (17); }, 0.0f, 1.0f, { { 0xbf, 7, 127 } } },
        { "CC inverted range, top", [] (MidiOutManager& m) { m.SetTargetRangeMin (127, 0); m.SetTargetRangeMax (0, 0); },
          0.5f, 1.0f, { { 0xb0, 7, 0 } } },
        { "CC inverted range, bottom", [] (MidiOutManager& m) { m.SetTargetRangeMin (127, 0); m.SetTargetRangeMax (0, 0); },
          0.5f, 0.0f, { { 0xb0, 7, 127 } } },
        { "14-bit CC full scale", [] (MidiOutManager& m) { m.SetTargetCcMsb (1, 0); m.SetTargetCcLsb (33, 0); },
          0.0f, 1.0f, { { 0xb0, 1, 127 }, { 0xb0, 33, 127 } } },
        { "14-bit CC half", [] (MidiOutManager& m) { m.SetTargetCcMsb (1, 0); m.SetTargetCcLsb (33, 0); },
          0.0f, 0.5f, { { 0xb0, 1, 63 }, { 0xb0, 33, 127 } } },
        { "14-bit CC of 128", [] (MidiOutManager& m) { m.SetTargetCcMsb (1, 0); m.SetTargetCcLsb (33, 0); m.SetTargetRangeMax (128, 0); },
          0.0f, 1.0f, { { 0xb0, 1, 1 }, { 0xb0, 33, 0 } } },
        { "14-bit CC zero", [] (MidiOutManager& m) { m.SetTargetCcMsb (1, 0); m.SetTargetCcLsb (33, 0); },
          1.0f, 0.0f, { { 0xb0, 1, 0 }, { 0xb0, 33, 0 } } },
        { "RPN 14-bit 16383", [] (MidiOutManager& m) { m.SetEventType (3, 0); m.SetTargetCcMsb (257, 0); m.SetTargetRangeMax (16383, 0); },
          0.0f, 1.0f, { { 0xb0, 100, 1 }, { 0xb0, 101, 2 }, { 0xb0, 38, 127 }, { 0xb0, 6, 127 } } },
        { "RPN 14-bit 128", [] (MidiOutManager& m) { m.SetEventType (3, 0); m.SetTargetCcMsb (0, 0); m.SetTargetRangeMax (16383, 0); },
          0.0f, 128.5f / 16383.0f, { { 0xb0, 100, 0 }, { 0xb0, 101, 0 }, { 0xb0, 38, 0 }, { 0xb0, 6, 1 } } },
        { "NRPN 7-bit on channel 16", [] (MidiOutManager& m) { m.SetEventType (4, 0); m.SetTargetCcMsb (5, 0); m.SetChannel (16); },
          0.0f, 1.0f, { { 0xbf, 98, 5 }, { 0xbf, 99, 0 }, { 0xbf, 6, 127 } } },
        { "SysEx, two's complement at ##", sysEx ("f0 41 10 #t 40 00 xx ## f7"),
          0.0f, For7Bit (0x20), { { 0xf0, 0x41, 0x10, 0x40, 0x00, 0x20, 0x20, 0xf7 } } },
        { "SysEx, sum at f7", sysEx ("f0 #s 01 02 xx f7"),
          0.0f, For7Bit (0x30), { { 0xf0, 0x01, 0x02, 0x30, 0x33, 0xf7 } } },
        { "SysEx, sum includes 7F for f0", sysEx ("#s f0 01 xx f7"),
          0.0f, For7Bit (0x30), { { 0xf0, 0x01, 0x30, 0x30, 0xf7 } } },
        { "SysEx, exclusive or, stopped by ##", sysEx ("f0 #x 0f 35 xx ## 11 f7"),
          0.0f, For7Bit (0x30), { { 0xf0, 0x0f, 0x35, 0x30, 0x0a, 0x11, 0xf7 } } },
        { "SysEx, two's complement of 0 is 0", sysEx ("f0 #t 40 xx ## f7"),
          0.0f, For7Bit (0x40), { { 0xf0, 0x40, 0x40, 0x00, 0xf7 } } },
        { "SysEx, two's complement at f7", sysEx ("f0 #t 10 xx f7"),
          0.0f, For7Bit (0x20), { { 0xf0, 0x10, 0x20, 0x50, 0xf7 } } },
        { "SysEx, channel 16", [] (MidiOutManager& m) { m.SetOutMode (1); m.SetTargetSysEx ("f0 -- xx f7", 0); m.SetChannel (16); },
          0.0f, For7Bit (0x30), { { 0xf0, 0x0f, 0x30, 0xf7 } } },
        { "SysEx, value kept to 7 bits", [] (MidiOutManager& m) { m.SetOutMode (1); m.SetTargetSysEx ("f0 xx f7", 0); m.SetTargetRangeMax (16383, 0); },
          0.0f, 1.0f, { { 0xf0, 0x7f, 0xf7 } } },
        { "SysEx, value 128 kept to 7 bits", [] (MidiOutManager& m) { m.SetOutMode (1); m.SetTargetSysEx ("f0 xx f7", 0); m.SetTargetRangeMax (128, 0); },
          0.0f, 1.0f, { { 0xf0, 0x00, 0xf7 } } },
        { "SysEx, unsendable template", sysEx ("f0 4g xx f7"), 0.0f, 1.0f, {} },
        { "SysEx, no template", sysEx ("f0 xx"), 0.0f, 1.0f, {} },
    };

    for (const auto& c : cases)
    {
        Bench bench;
        c.setup (bench.manager);
        bench.Tick (c.prime);
        EXPECT_EQ (bench.Tick (c.x), c.expected) << c.label;
    }
}

TEST (MidiOutManager, OnlyChangesAreSent)
{
    Bench bench;
    EXPECT_EQ (bench.Tick (0.5f).size(), 1u);
    EXPECT_TRUE (bench.Tick (0.5f).empty());
    EXPECT_TRUE (bench.Tick (0.501f).empty()); // still 63
    EXPECT_EQ (bench.Tick (0.6f).size(), 1u);

    // An inactive target sends nothing, changed or not.
    bench.manager.SetTargetActive (0, 0.0f);
    EXPECT_TRUE (bench.Tick (0.9f).empty());

    // A template without the value is never marked as sent: it repeats while the value differs from the
    // last one marked (0 here).
    Bench sysEx;
    sysEx.manager.SetOutMode (1);
    sysEx.manager.SetTargetSysEx ("f0 01 02 f7", 0);
    EXPECT_EQ (sysEx.Tick (0.5f).size(), 1u);
    EXPECT_EQ (sysEx.Tick (0.5f).size(), 1u);
    EXPECT_TRUE (sysEx.Tick (0.0f).empty());

    // A value that moved while the target could not send (switched off), then the other kind of message:
    // the value of the kind now sent goes out once, and an unchanged value at later ticks sends nothing.
    for (const auto [before, after] : { std::pair { MidiOutTarget::eventController, MidiOutTarget::eventRpn },
                                        std::pair { MidiOutTarget::eventRpn, MidiOutTarget::eventController } })
    {
        Bench moved;
        moved.manager.SetEventType (before, 0);
        moved.manager.SetTargetActive (0, 0.0f);
        moved.Tick (0.8f);
        moved.manager.SetEventType (after, 0);
        moved.manager.SetTargetActive (0, 1.0f);
        EXPECT_FALSE (moved.Tick (0.5f).empty()) << after;
        EXPECT_TRUE (moved.Tick (0.5f).empty()) << after;
    }
}

TEST (MidiOutManager, MessageRateIsKeptToTheOfferedRates)
{
    const struct { int rate, stored, samplesAt44k; } cases[] = {
        { 32, 32, 1378 }, { 7, 7, 6300 }, { 65, 65, 678 }, { 500, 500, 88 },
        { 0, 32, 1378 }, { -5, 32, 1378 }, { 3, 7, 6300 }, { 100000, 500, 88 },
    };

    for (const auto& c : cases)
    {
        MidiOutManager manager (44100.0);
        manager.SetMsgRate (c.rate);
        EXPECT_EQ (manager.GetMsgRate(), c.stored) << c.rate;
        EXPECT_EQ (manager.GetSamplesPerMessage(), c.samplesAt44k) << c.rate;
    }

    MidiOutManager manager (48000.0);
    EXPECT_EQ (manager.GetSamplesPerMessage(), 1500);
    manager.SetSampleRate (0.0); // a broken rate is ignored
    manager.SetSampleRate (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (manager.GetSamplesPerMessage(), 1500);
    EXPECT_EQ (MidiOutManager::GetDefaultMsgRate(), 32);
}

// Tick positions over a run of samples; a SysEx template without the value sends at every tick.
std::vector<int> TickPositions (MidiOutManager& manager, int from, int to)
{
    OrderedMidiBuffer out;
    for (int i = from; i < to; ++i)
    {
        manager.SetTargetValue (0, 0.5f);
        manager.GenerateMidiForSample (i, out);
    }
    std::vector<int> positions;
    Raw (out.Get(), &positions);
    return positions;
}

TEST (MidiOutManager, RateChangeKeepsTheCounterSampleRateChangeRestartsIt)
{
    auto make = []
    {
        auto bench = std::make_unique<Bench>();
        bench->manager.SetOutMode (1);
        bench->manager.SetTargetSysEx ("f0 01 f7", 0);
        return bench;
    };

    auto a = make(); // 1500 samples per message
    EXPECT_EQ (TickPositions (a->manager, 0, 100), std::vector<int> { 0 });
    a->manager.SetMsgRate (40); // 1200 per message, counted on from 100
    EXPECT_EQ (TickPositions (a->manager, 100, 2500), (std::vector<int> { 1200, 2400 }));

    auto b = make();
    TickPositions (b->manager, 0, 100);
    b->manager.SetSampleRate (48000.0);
    EXPECT_EQ (TickPositions (b->manager, 100, 1700), (std::vector<int> { 100, 1600 }));

    // With nothing selected nothing is generated, but the ticks keep their places.
    auto c = make();
    c->manager.SelectDevice (-1);
    EXPECT_TRUE (TickPositions (c->manager, 0, 700).empty());
    c->manager.SelectDevice (c->manager.GetDeviceNames().size());
    EXPECT_EQ (TickPositions (c->manager, 700, 3001), (std::vector<int> { 1500, 3000 }));
}

TEST (MidiOutManager, DeviceSelectionAndOutputMode)
{
    MidiOutManager manager (44100.0);
    const int numDevices = manager.GetDeviceNames().size();
    EXPECT_EQ (manager.GetDeviceIndex(), -1);

    manager.SelectDevice (numDevices);
    EXPECT_EQ (manager.GetDeviceIndex(), numDevices);
    EXPECT_EQ (manager.GetDeviceName(), "MIDI2HOST");

    for (int outside : { numDevices + 1, -1 })
    {
        manager.SelectDevice (outside);
        EXPECT_EQ (manager.GetDeviceIndex(), -1) << outside;
        EXPECT_EQ (manager.GetDeviceName(), "") << outside;
    }

    // Audio CV closes the output; choosing MIDI again does not reopen it.
    manager.SelectDevice (numDevices);
    manager.SetOutMode (2);
    EXPECT_TRUE (manager.IsAudioCvMode());
    EXPECT_EQ (manager.GetDeviceIndex(), -1);
    EXPECT_EQ (manager.GetDeviceName(), "");
    manager.SetOutMode (0);
    EXPECT_EQ (manager.GetDeviceIndex(), -1);

    manager.SetOutMode (1);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ (manager.GetTarget (t)->GetEventType(), MidiOutTarget::eventSysEx);

    manager.SetEventType (3, 2);
    EXPECT_EQ (manager.GetTarget (1)->GetEventType(), MidiOutTarget::eventSysEx);
    EXPECT_EQ (manager.GetTarget (2)->GetEventType(), MidiOutTarget::eventRpn);
    manager.SetEventType (5, 0);
    EXPECT_EQ (manager.GetTarget (2)->GetEventType(), MidiOutTarget::eventSysEx);

    // Other modes are kept, but neither change the event types nor mean audio CV.
    manager.SetOutMode (7);
    EXPECT_EQ (manager.GetOutMode(), 7);
    EXPECT_FALSE (manager.IsAudioCvMode());
    EXPECT_EQ (manager.GetTarget (0)->GetEventType(), MidiOutTarget::eventSysEx);

    // Unknown target numbers are ignored, not followed.
    manager.SetTargetCcMsb (5, 4);
    manager.SetTargetActive (-1, 1.0f);
    EXPECT_EQ (manager.GetTargetCcMsb (4), -1);
    EXPECT_FALSE (manager.IsTargetActive (-1));
    EXPECT_EQ (manager.GetTarget (4), nullptr);
}

// A restored patch finds its device by the stored name. ALSA lets a port be published without a name; the
// empty name a patch without a device stores must not open that port.
TEST (MidiOutManager, AStoredNameFindsOnlyTheDeviceOfThatName)
{
    const juce::StringArray withUnnamed { "Synth A", "", "Synth B" };
    const juce::StringArray unnamedLast { "Synth A", "Synth B", "" };

    const struct { const char* name; const juce::StringArray& names; int index; } cases[] = {
        { "Synth B", withUnnamed, 2 },
        { "Synth A", unnamedLast, 0 },
        { "synth a", unnamedLast, -1 },
        { "Gone", withUnnamed, -1 },
        { "", withUnnamed, -1 },
        { "", unnamedLast, -1 },
        { "", juce::StringArray(), -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MidiOutManager::IndexOfStoredDevice (c.name, c.names), c.index) << "'" << c.name << "' in " << c.names.joinIntoString ("|");
}

//==============================================================================
// Through the processor, as a host drives it. The transport is stopped, so the targets follow the VCAs'
// initial gains.
struct HostToMidi
{
    explicit HostToMidi (double rate, Build build = Build::Instrument) : host (build, rate, 512)
    {
        host.playHead.playing = false;
        auto& manager = *host.processor->midiOutManager;
        manager.SelectDevice (manager.GetDeviceNames().size());
    }

    testhost::Host host;
};

TEST (MidiOutManager, ProcessorTicksAtTheMessageRate)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        HostToMidi h (rate);
        const int samplesPerMessage = (int) (rate / 32.0);
        std::vector<int> ticks, values;
        std::vector<int> expectedValues;

        for (int block = 0; block < 60; ++block)
        {
            // A new gain in every block, so that every tick has a changed value to send.
            const float gain = 0.05f + 0.9f * (float) ((block * 7) % 20) / 20.0f;
            h.host.Set ("VCA1:InitalGain", gain);
            std::vector<int> positions;
            const auto out = testhost::Messages (h.host.Process (512), &positions);

            for (size_t m = 0; m < out.size(); ++m)
            {
                ASSERT_TRUE (out[m].isControllerOfType (1));
                ticks.push_back (block * 512 + positions[m]);
                values.push_back (out[m].getControllerValue());
                expectedValues.push_back ((int) (gain * 127.0f));
            }
        }

        std::vector<int> expectedTicks;
        for (int t = 0; t < 60 * 512; t += samplesPerMessage)
            expectedTicks.push_back (t);

        EXPECT_EQ (ticks, expectedTicks) << rate;
        EXPECT_EQ (values, expectedValues) << rate;
    }
}

TEST (MidiOutManager, ProcessorSendsChangesOnlyAtTicks)
{
    HostToMidi h (48000.0);
    h.host.Set ("VCA1:InitalGain", 0.75f);

    std::vector<int> positions;
    auto out = testhost::Messages (h.host.Process (512, { { 0, juce::MidiMessage::noteOn (1, 60, 0.5f) } }), &positions);
    ASSERT_EQ (out.size(), 2u); // the note passes through, the controller follows at the same sample
    EXPECT_TRUE (out[0].isNoteOn());
    EXPECT_TRUE (out[1].isControllerOfType (1));
    EXPECT_EQ (out[1].getControllerValue(), 95); // 0.75 x 127 truncated
    EXPECT_EQ (out[1].getChannel(), 1);
    EXPECT_EQ (positions, (std::vector<int> { 0, 0 }));

    h.host.Set ("VCA1:InitalGain", 0.25f);
    EXPECT_TRUE (h.host.Process (512).isEmpty());  // 512..1023: no tick
    positions.clear();
    out = testhost::Messages (h.host.Process (512), &positions); // tick at 1500
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].getControllerValue(), 31);
    EXPECT_EQ (positions[0], 1500 - 1024);

    // The same value at later ticks sends nothing.
    for (int block = 0; block < 10; ++block)
        EXPECT_TRUE (h.host.Process (512).isEmpty()) << block;
}

// Audio CV: 2 x value - 1 on every channel of a VCA bus, only with the switch on, the audio CV format and
// the target active.
TEST (MidiOutManager, AudioCvOnTheVcaBuses)
{
    const bool savedSwitch = audioCvOutputEnabled.load();

    const struct { bool enabled; int mode; bool secondActive; float bus1, bus2; bool midi; } cases[] = {
        { true, 2, false, 0.5f, 0.0f, false },
        { true, 2, true, 0.5f, -0.5f, false },
        { false, 2, true, 0.0f, 0.0f, false },
        { true, 0, true, 0.0f, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        HostToMidi h (48000.0);
        audioCvOutputEnabled = c.enabled; // after construction, which reads the switch from the settings file
        auto& processor = *h.host.processor;
        processor.midiOutManager->SetOutMode (c.mode);
        if (c.mode != 2)
            processor.midiOutManager->SelectDevice (processor.midiOutManager->GetDeviceNames().size());
        h.host.Set ("VCA1:InitalGain", 0.75f);
        h.host.Set ("VCA2:InitalGain", 0.25f);
        h.host.Set ("VCA2:OutputOn", c.secondActive ? 1.0f : 0.0f);

        const auto midi = h.host.Process (256);
        EXPECT_EQ (! midi.isEmpty(), c.midi);

        const float expected[] = { 0.0f, c.bus1, c.bus2, 0.0f, 0.0f };
        for (int bus = 0; bus < 5; ++bus)
        {
            const int first = processor.getChannelIndexInProcessBlockBuffer (false, bus, 0);
            for (int ch = first; ch < first + processor.getChannelCountOfBus (false, bus); ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_FLOAT_EQ (h.host.audio.getSample (ch, i), expected[bus])
                        << "case mode " << c.mode << " enabled " << c.enabled << " bus " << bus << " sample " << i;
        }
    }

    // The MIDI effect build has no buses: the CV step writes nothing and MIDI still flows.
    HostToMidi vorn (48000.0, Build::MidiEffect);
    audioCvOutputEnabled = true;
    vorn.host.Set ("VCA1:InitalGain", 0.75f);
    EXPECT_FALSE (vorn.host.Process (256).isEmpty());
    vorn.host.processor->midiOutManager->SetOutMode (2);
    EXPECT_TRUE (vorn.host.Process (256).isEmpty());

    audioCvOutputEnabled = savedSwitch;
}

// While playing, every sample of a long block carries the VCA's value of that very sample, also where the
// block is longer than the host announced: the same patch run one sample per block gives the reference.
TEST (MidiOutManager, AudioCvFollowsTheVcaAtEverySample)
{
    const bool savedSwitch = audioCvOutputEnabled.load();
    constexpr int length = 1100;

    const auto makeHost = []
    {
        auto h = std::make_unique<HostToMidi> (48000.0);
        auto& processor = *h->host.processor;
        audioCvOutputEnabled = true;
        processor.midiOutManager->SetOutMode (2);
        h->host.playHead.playing = true;
        h->host.Set ("LFO3:Mode", 0.0f);  // free running: independent of how the position is rounded
        h->host.Set ("LFO3:Rate", 0.6f);
        auto& route = *processor.routeParams[7]; // VCA 1's first source: LFO 3
        route.setValue (route.NormalisedFromInteger (15));
        h->host.Set ("VCA1:SRCAmount1", 0.9f);
        h->host.Set ("VCA1:InitalGain", 0.2f);
        h->host.Set ("VCA1:OutputOn", 1.0f);
        return h;
    };

    auto reference = makeHost();
    std::vector<float> expected;
    for (int i = 0; i < length; ++i)
    {
        reference->host.Process (1);
        expected.push_back (2.0f * reference->host.processor->vcas[0]->GetOutput() - 1.0f);
    }

    auto h = makeHost();
    h->host.Process (length);
    auto& processor = *h->host.processor;
    const int first = processor.getChannelIndexInProcessBlockBuffer (false, 1, 0);

    for (int ch = first; ch < first + processor.getChannelCountOfBus (false, 1); ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (h->host.audio.getSample (ch, i), expected[(size_t) i]) << "channel " << ch << " sample " << i;

    EXPECT_NE (expected.front(), expected.back());
    audioCvOutputEnabled = savedSwitch;
}

// Once prepared, SysEx and controller output neither allocate nor lock, also while the interface swaps
// a template between blocks.
TEST (MidiOutManager, GenerationNeitherAllocatesNorLocks)
{
    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    HostToMidi h (48000.0);
    auto& manager = *h.host.processor->midiOutManager;
    manager.SetMsgRate (500);
    for (int t = 0; t < 4; ++t)
        h.host.Set ("VCA" + juce::String (t + 1) + ":OutputOn", 1.0f);

    int messages = 0;
    for (int block = 0; block < 40; ++block)
    {
        manager.SetOutMode (block < 20 ? 1 : 0);
        manager.SetTargetSysEx (block % 2 == 0 ? "f0 #t 41 -- xx ## f7" : "#x f0 7e 7f 06 xx f7", block % 4);
        manager.SetTargetCcLsb (block % 3 == 0 ? 33 : -1, 1);
        for (int t = 0; t < 4; ++t)
            h.host.Set ("VCA" + juce::String (t + 1) + ":InitalGain", (float) ((block + t) % 10) / 10.0f);
        h.host.midi.clear();

        realtime::Guard guard;
        h.host.processor->processBlock (h.host.audio, h.host.midi);
        const auto counts = guard.Get();
        ASSERT_EQ (counts.allocations, 0) << block;
        ASSERT_EQ (counts.locks, 0) << block;
        messages += h.host.midi.getNumEvents();
    }

    EXPECT_GT (messages, 40);
}

// The interface (or a state restore on a host thread) selects and closes outputs while audio runs.
// Run under ThreadSanitizer in the sanitizer build.
TEST (MidiOutManager, SelectionFromAnotherThreadWhileProcessing)
{
    HostToMidi h (48000.0);
    auto& manager = *h.host.processor->midiOutManager;
    manager.SetMsgRate (500);
    const int hostIndex = manager.GetDeviceNames().size();
    std::atomic<bool> stop { false };

    std::thread selector ([&]
    {
        for (int i = 0; ! stop; ++i)
        {
            // Index 0 is the host only where there are no devices; opening a real device would need a
            // message loop, which this test thread does not run.
            const int choices[] = { hostIndex, -1, hostIndex == 0 ? 0 : hostIndex + 1 };
            manager.SelectDevice (choices[i % 3]);
            manager.SetTargetSysEx (i % 2 == 0 ? "f0 01 xx f7" : "f0 #s 02 xx ## f7", 0);
            manager.SetOutMode (i % 5 == 0 ? 1 : 0);
            manager.SetChannel (1 + i % 16);
            manager.SetMsgRate (i % 2 == 0 ? 500 : 200);
        }
    });

    for (int block = 0; block < 400; ++block)
    {
        h.host.Set ("VCA1:InitalGain", (float) (block % 17) / 17.0f);
        for (const auto& m : testhost::Messages (h.host.Process (512)))
            ASSERT_TRUE (m.isController() || m.isSysEx());
    }

    stop = true;
    selector.join();
}

// A real ALSA port: a virtual input port of this process receives what the manager sends to it. Skipped
// where the machine has no ALSA sequencer.
TEST (MidiOutManager, SendsToARealPort)
{
    if (! juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "no ALSA sequencer (/dev/snd/seq) on this machine";

    struct Collector : juce::MidiInputCallback
    {
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
        {
            if (m.isControllerOfType (1))
                ++controllers;
        }
        std::atomic<int> controllers { 0 };
    } collector;

    auto sink = juce::MidiInput::createNewDevice ("Olvarin test sink", &collector);
    if (sink == nullptr)
        GTEST_SKIP() << "cannot create a virtual MIDI port";
    sink->start();

    testhost::Host host (Build::Instrument, 48000.0, 512); // prepare reads the device names once
    host.playHead.playing = false;
    auto& manager = *host.processor->midiOutManager;
    const auto names = manager.GetDeviceNames();
    int index = -1;
    for (int i = 0; i < names.size() && index < 0; ++i)
        if (names[i].contains ("Olvarin test sink"))
            index = i;
    if (index < 0)
        GTEST_SKIP() << "the virtual port is not listed as an output";

    manager.SelectDevice (index);
    ASSERT_EQ (manager.GetDeviceIndex(), index);

    for (int block = 0; block < 400 && collector.controllers.load() < 3; ++block)
    {
        host.Set ("VCA1:InitalGain", (float) (block % 10) / 10.0f);
        EXPECT_TRUE (host.Process (512).isEmpty()); // device output does not go to the host
        juce::Thread::sleep (5);
    }

    EXPECT_GE (collector.controllers.load(), 3);
    manager.SelectDevice (-1);
    sink->stop();
}
} // namespace

// The processor hands the four values over in one call that converts them only on message ticks; what it
// sends must be exactly what setting every value at every sample sends, in every kind of message.
TEST (MidiOutManager, ValuesHandedOverPerSampleSendTheSameAsSetEachSample)
{
    auto configure = [] (MidiOutManager& m, int kind)
    {
        m.SelectDevice (m.GetDeviceNames().size());
        m.SetMsgRate (500);
        m.SetOutMode (kind == 3 ? 1 : 0);

        for (int t = 0; t < 4; ++t)
        {
            m.SetTargetActive (t, t == 2 ? 0.0f : 1.0f);
            m.SetTargetCcMsb (20 + t, t);

            if (kind == 1)
                m.SetTargetCcLsb (52 + t, t);
            else if (kind == 2)
                m.SetEventType (t % 2 == 0 ? 3 : 4, t);
            else if (kind == 3)
                m.SetTargetSysEx ("f0 41 10 #s 40 00 xx ## f7", t);
        }
    };

    for (int kind = 0; kind < 4; ++kind) // 7-bit, 14-bit controllers, RPN/NRPN, SysEx
    {
        MidiOutManager perSample { 48000.0 }, perTick { 48000.0 };
        configure (perSample, kind);
        configure (perTick, kind);

        OrderedMidiBuffer expected, actual;
        expected.Reserve (MidiOutManager::midiBufferReserveBytes);
        actual.Reserve (MidiOutManager::midiBufferReserveBytes);

        for (int i = 0; i < 4000; ++i)
        {
            // Values that move every sample, hold, jump, leave 0..1 and turn into NaN.
            const float values[] = { 0.5f + 0.5f * std::sin ((float) i * 0.01f), (float) ((i / 700) % 2),
                                     (float) i / 1000.0f - 1.0f,
                                     i % 1500 < 20 ? std::numeric_limits<float>::quiet_NaN() : 0.3f };

            for (int t = 0; t < 4; ++t)
                perSample.SetTargetValue (t, values[t]);

            perSample.GenerateMidiForSample (i, expected);
            perTick.GenerateMidiForValues (i, values, actual);
        }

        std::vector<int> expectedPositions, actualPositions;
        const auto expectedBytes = Raw (expected.Get(), &expectedPositions);
        EXPECT_FALSE (expectedBytes.empty());
        EXPECT_EQ (Raw (actual.Get(), &actualPositions), expectedBytes) << "kind " << kind;
        EXPECT_EQ (actualPositions, expectedPositions) << "kind " << kind;
    }
}

// The samples between two messages follow from the sample rate and the messages per second, which two
// threads may set at once: the host prepares at a new sample rate (on a thread of its own, at times)
// while the user chooses a rate, or a state restore on a host thread chooses one while the user does.
// Whichever comes last, the output ticks at the rate chosen last for the sample rate prepared last, not
// at one worked out from an older rate.
TEST (MidiOutManager, MessageRateAndSampleRateSetAtOnceOnTwoThreads)
{
    const double sampleRates[] = { 44100.0, 96000.0, 22050.0, 192000.0 };
    const int messageRates[] = { 7, 500, 32 };

    struct Case
    {
        const char* name;
        // What the other thread sets in round r.
        std::function<void (MidiOutManager&, int r)> set;
        // The sample rate in force after round r.
        std::function<double (int r)> sampleRateAfter;
    };

    const Case cases[] = {
        { "the host prepares at a new sample rate", [&] (MidiOutManager& m, int r) { m.SetSampleRate (sampleRates[r % 4]); },
          [&] (int r) { return sampleRates[r % 4]; } },
        { "a state restore chooses a rate", [&] (MidiOutManager& m, int r) { m.SetMsgRate (messageRates[(r + 1) % 3]); },
          [] (int) { return 48000.0; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiOutManager manager (48000.0);
        constexpr int rounds = 20000;

        // Both setters start at the same moment, round after round: each waits spinning, so that neither
        // is still waking up when the other sets (and yields now and then, for a machine of few cores).
        const auto waitFor = [] (const std::atomic<int>& counter, int r)
        {
            for (int spins = 1; counter.load() != r; ++spins)
                if (spins % 1024 == 0)
                    std::this_thread::yield();
        };
        std::atomic<int> round { -1 }, otherDone { -1 };
        std::thread other ([&]
        {
            for (int r = 0; r < rounds; ++r)
            {
                waitFor (round, r);
                c.set (manager, r);
                otherDone = r;
            }
        });

        int stale = 0;

        for (int r = 0; r < rounds; ++r)
        {
            round = r;

            // The other thread needs a moment to see the round: this side waits a little, by a
            // different count in each round, so that the two setters overlap in every way.
            for (volatile int d = 0; d < r % 64; d = d + 1) {}

            manager.SetMsgRate (messageRates[r % 3]);
            waitFor (otherDone, r);

            stale += manager.GetSamplesPerMessage() == (int) (c.sampleRateAfter (r) / manager.GetMsgRate()) ? 0 : 1;
        }

        other.join();
        EXPECT_EQ (stale, 0);
    }
}
