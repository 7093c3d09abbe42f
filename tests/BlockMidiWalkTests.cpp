// The work of placing a block's MIDI. juce::MidiBuffer keeps its events in time order, and its
// addEvent finds a new event's place by walking every event in front of it: a block that places its n
// events one by one walks about n * n / 2 of them. A block of 64 samples with a couple of thousand
// controllers passing through, or every target sending NRPN or long SysEx at the highest rate in long
// blocks, then took many times its own length. The processor, driven as a host drives it, may walk
// past no more events than the block puts out.
//
// The test binary wraps juce::MidiBuffer's adding functions (tests/CMakeLists.txt) to count the events
// each call walks past, on the test's own thread while a block runs.

#include "BusyPatch.h"
#include "TestHost.h"

#include "engine/MidiOutManager.h"
#include "engine/OrderedMidiBuffer.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <string>
#include <vector>

#if OLVARIN_TESTS_COUNT_MIDI_WALKS
namespace
{
thread_local bool counting = false;
thread_local long long walked = 0;

// The events addEvent walks past to place one at samplePosition: every one at or before it.
long long EventsAtOrBefore (const juce::MidiBuffer& buffer, int samplePosition)
{
    long long count = 0;

    for (const auto event : buffer)
    {
        if (event.samplePosition > samplePosition)
            break;

        ++count;
    }

    return count;
}
} // namespace

extern "C"
{
bool __real__ZN4juce10MidiBuffer8addEventEPKvii (juce::MidiBuffer*, const void*, int, int);
bool __real__ZN4juce10MidiBuffer8addEventERKNS_11MidiMessageEi (juce::MidiBuffer*, const juce::MidiMessage&, int);
void __real__ZN4juce10MidiBuffer9addEventsERKS0_iii (juce::MidiBuffer*, const juce::MidiBuffer&, int, int, int);

bool __wrap__ZN4juce10MidiBuffer8addEventEPKvii (juce::MidiBuffer* buffer, const void* data, int maxBytes, int sampleNumber)
{
    if (counting)
        walked += EventsAtOrBefore (*buffer, sampleNumber);

    return __real__ZN4juce10MidiBuffer8addEventEPKvii (buffer, data, maxBytes, sampleNumber);
}

bool __wrap__ZN4juce10MidiBuffer8addEventERKNS_11MidiMessageEi (juce::MidiBuffer* buffer, const juce::MidiMessage& message,
                                                              int sampleNumber)
{
    if (counting)
        walked += EventsAtOrBefore (*buffer, sampleNumber);

    return __real__ZN4juce10MidiBuffer8addEventERKNS_11MidiMessageEi (buffer, message, sampleNumber);
}

// addEvents adds the other buffer's events one by one, in order: each walks past the events there were
// at or before it, and past every one added before it.
void __wrap__ZN4juce10MidiBuffer9addEventsERKS0_iii (juce::MidiBuffer* buffer, const juce::MidiBuffer& other, int startSample,
                                                   int numSamples, int sampleDeltaToAdd)
{
    if (counting)
    {
        long long added = 0;

        for (auto it = other.findNextSamplePosition (startSample); it != other.cend(); ++it, ++added)
        {
            const auto event = *it;

            if (event.samplePosition >= startSample + numSamples && numSamples >= 0)
                break;

            walked += EventsAtOrBefore (*buffer, event.samplePosition + sampleDeltaToAdd) + added;
        }
    }

    __real__ZN4juce10MidiBuffer9addEventsERKS0_iii (buffer, other, startSample, numSamples, sampleDeltaToAdd);
}
}
#endif

namespace
{
using busypatch::Mode;

// What comes in with each block: nothing but the patch's notes, or a flood besides them.
enum class Input { notes, controllerAtEverySample, allAtTheLastSample };

struct WalkCase
{
    const char* what;
    Mode mode;
    int blockSize;
    int msgRate;
    Input input;
    int extraEvents; // per block
    bool longestSysEx;
    bool toDevice;
    int leastEventsOut; // per block on average, so that the case is as busy as it means to be
};

// The longest SysEx body a template may give.
juce::String LongestSysExTemplate()
{
    juce::String text ("f0 41 10 #s");

    for (int k = 0; k < 28; ++k)
        text << " 01";

    return text + " xx ## f7";
}

std::vector<testhost::MidiEvent> InputOf (const WalkCase& c, long long position)
{
    std::vector<testhost::MidiEvent> events;
    juce::MidiBuffer notes;
    busypatch::AddNotes (notes, position, c.blockSize);

    for (const auto m : notes)
        events.push_back ({ m.samplePosition, m.getMessage() });

    for (int e = 0; e < c.extraEvents; ++e)
    {
        if (c.input == Input::controllerAtEverySample)
            events.push_back ({ e % c.blockSize, juce::MidiMessage::controllerEvent (1, 20, e % 128) });
        else if (e % 3 == 2)
            events.push_back ({ c.blockSize - 1, juce::MidiMessage::controllerEvent (2, 21, e % 128) });
        else
            events.push_back ({ c.blockSize - 1, e % 3 == 0 ? juce::MidiMessage::noteOn (1, 64, 0.5f)
                                                           : juce::MidiMessage::noteOff (1, 64) });
    }

    return events;
}

TEST (BlockMidiWalk, ABlockWalksPastNoMoreEventsThanItPutsOut)
{
#if ! OLVARIN_TESTS_COUNT_MIDI_WALKS
    GTEST_SKIP() << "this test binary does not count juce::MidiBuffer's walks";
#else
    const WalkCase cases[] = {
        { "a controller at every sample, 2048 a block of 64", Mode::Controller7, 64, 64, Input::controllerAtEverySample, 2048, false, false, 2000 },
        { "notes and controllers, 1024 at the last sample of a block of 64", Mode::Controller14, 64, 500, Input::allAtTheLastSample, 1024, false, false, 1000 },
        { "NRPN on every target at the highest rate in blocks of 16384", Mode::Nrpn, 16384, 500, Input::notes, 0, false, false, 800 },
        { "the longest SysEx on every target at the highest rate in blocks of 16384", Mode::SysEx, 16384, 500, Input::notes, 0, true, false, 250 },
        { "14-bit controllers at the highest rate to a device, blocks of 16384", Mode::Controller14, 16384, 500, Input::notes, 0, false, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Counted on the device sender's thread, which runs until the host below is gone.
        std::atomic<long long> sentToDevice { 0 };
        testhost::Host host (OlvarinAudioProcessor::Build::Instrument, busypatch::sampleRate, c.blockSize);
        auto& processor = *host.processor;
        busypatch::Build (processor, c.mode);
        auto& out = *processor.midiOutManager;
        out.SetMsgRate (c.msgRate);

        if (c.longestSysEx)
            for (int t = 0; t < MidiOutManager::numTargets; ++t)
                out.SetTargetSysEx (LongestSysExTemplate(), t);

        if (c.toDevice)
            out.SelectDeviceSinkForTests ([&sentToDevice] (const juce::MidiBuffer& sent, double, double)
                                          { sentToDevice += sent.getNumEvents(); });

        host.midi.ensureSize (1 << 17);
        long long eventsOut = 0, mostWalked = 0;
        std::string worst;
        const int numBlocks = juce::jmax (4, 8192 / c.blockSize);

        for (int block = 0; block < numBlocks; ++block)
        {
            const long long position = (long long) block * c.blockSize;
            host.midi.clear();

            for (const auto& e : InputOf (c, position))
                host.midi.addEvent (e.message, e.sample);

            host.audio.setSize (host.audio.getNumChannels(), c.blockSize, false, false, true);
            walked = 0;
            counting = true;
            processor.processBlock (host.audio, host.midi);
            counting = false;
            host.playHead.ppq += c.blockSize * host.playHead.bpm / 60.0 / busypatch::sampleRate;

            const int numOut = host.midi.getNumEvents();
            eventsOut += numOut;

            if (walked > numOut && walked > mostWalked)
            {
                mostWalked = walked;
                worst = "block " + std::to_string (block) + " walked past " + std::to_string (walked)
                      + " events; it put out " + std::to_string (numOut) + " to the host";
            }
        }

        EXPECT_TRUE (worst.empty()) << worst;
        EXPECT_GE (eventsOut, (long long) c.leastEventsOut * numBlocks);

        if (c.toDevice)
        {
            // The sender's thread hands the messages on; give it the time to take the last blocks.
            for (int wait = 0; wait < 200 && sentToDevice < 1000; ++wait)
                juce::Thread::sleep (10);

            EXPECT_GE (sentToDevice.load(), 1000);
        }
    }
#endif
}

// The buffer that makes this so must still put every event exactly where juce::MidiBuffer::addEvent
// puts it, odd ones included, and copy a block's events out as addEvents does.
TEST (BlockMidiWalk, AnOrderedBufferHoldsTheBytesOfJucesOwn)
{
    using Bytes = std::vector<juce::uint8>;
    const Bytes sysEx { 0xf0, 0x41, 0x10, 0x7f, 0xf7, 0x99 }, sysExUnended { 0xf0, 0x01, 0x02 },
        sysExContinued { 0xf7, 0x01, 0xf7 }, meta { 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 }, metaCut { 0xff, 0x01, 0x05, 0x41 },
        metaAlone { 0xff }, controller { 0xb0, 0x07, 0x64 }, programChange { 0xc0, 0x05, 0x77 }, dataByte { 0x40, 0x40 },
        clock { 0xf8, 0x00 };
    Bytes bulkDump (70000, 0x11);
    bulkDump.front() = 0xf0;
    bulkDump.back() = 0xf7;

    struct Put
    {
        const Bytes* bytes;
        int maxBytes; // -1: all of them
        int position;
    };

    const struct
    {
        const char* what;
        std::vector<Put> puts;
    } cases[] = {
        { "in order, some at the same sample", { { &controller, -1, 0 }, { &controller, -1, 0 }, { &sysEx, -1, 3 }, { &clock, -1, 3 }, { &programChange, -1, 9 } } },
        { "earlier ones after later ones", { { &controller, -1, 5 }, { &programChange, -1, 2 }, { &sysEx, -1, 5 }, { &clock, -1, 1 }, { &controller, -1, 7 }, { &controller, -1, 6 } } },
        { "negative and far positions", { { &controller, -1, -4 }, { &controller, -1, 1 << 30 }, { &clock, -1, -9 }, { &controller, -1, 1 << 30 } } },
        { "SysEx cut at its end marker, unended, continued", { { &sysEx, -1, 0 }, { &sysExUnended, -1, 1 }, { &sysExContinued, -1, 1 }, { &sysEx, 3, 2 } } },
        { "meta events and a lone status byte", { { &meta, -1, 0 }, { &metaCut, -1, 0 }, { &metaAlone, -1, 4 }, { &meta, 2, 4 }, { &meta, 1, 5 } } },
        { "messages longer or shorter than their status says", { { &controller, 2, 0 }, { &programChange, -1, 0 }, { &controller, 1, 3 }, { &sysEx, 0, 3 } } },
        { "data without a status byte is left out", { { &controller, -1, 1 }, { &dataByte, -1, 2 }, { &controller, -1, 2 } } },
        { "a message of 64 KB or more is refused", { { &controller, -1, 0 }, { &bulkDump, -1, 1 }, { &controller, -1, 1 }, { &bulkDump, -1, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::MidiBuffer expected;
        OrderedMidiBuffer actual;

        for (size_t k = 0; k < c.puts.size(); ++k)
        {
            const auto& put = c.puts[k];
            const int maxBytes = put.maxBytes < 0 ? (int) put.bytes->size() : put.maxBytes;
            const bool expectedAdded = expected.addEvent (put.bytes->data(), maxBytes, put.position);
            EXPECT_EQ (actual.Add (put.bytes->data(), maxBytes, put.position), expectedAdded) << "event " << k;
            ASSERT_EQ (Bytes (actual.Get().data.begin(), actual.Get().data.end()),
                       Bytes (expected.data.begin(), expected.data.end())) << "after event " << k;
        }

        // Copied out into an empty buffer and into one that holds events of its own.
        juce::MidiBuffer copiedExpected, copiedActual;
        actual.CopyInto (copiedActual);
        copiedExpected.addEvents (actual.Get(), 0, -1, 0);
        EXPECT_EQ (Bytes (copiedActual.data.begin(), copiedActual.data.end()),
                   Bytes (copiedExpected.data.begin(), copiedExpected.data.end()));

        juce::MidiBuffer intoExpected, intoActual;
        for (auto* into : { &intoExpected, &intoActual })
        {
            into->addEvent (controller.data(), 3, 2);
            into->addEvent (clock.data(), 1, 100);
        }
        intoExpected.addEvents (actual.Get(), 0, -1, 0);
        actual.CopyInto (intoActual);
        EXPECT_EQ (Bytes (intoActual.data.begin(), intoActual.data.end()),
                   Bytes (intoExpected.data.begin(), intoExpected.data.end()));
    }
}
} // namespace
