// A host exporting a song: it tells the plug-in it renders offline (setNonRealtime, a VST3 host's
// offline processing mode, an LV2 host's freewheeling), relocates to the song's start and runs blocks
// much faster than real time, often larger ones, then plays on in real time. What leaves for the host
// must be what real-time playback gives; a MIDI device, which the clock times, must not be flooded
// with the render's messages out of order.

#include "tests/BusyPatch.h"
#include "TestHost.h"

#include <map>
#include <mutex>

using Build = OlvarinAudioProcessor::Build;
using busypatch::Mode;

namespace
{
struct HostEvent
{
    long long position;
    std::vector<juce::uint8> bytes;
    bool operator== (const HostEvent& other) const { return position == other.position && bytes == other.bytes; }
};

// The busy patch played by a host: each block gets the song's notes and the play head at its start.
struct Session
{
    explicit Session (Mode mode) : host (Build::Instrument, busypatch::sampleRate, 4096)
    {
        busypatch::Build (*host.processor, mode);
    }

    ~Session() { audioCvOutputEnabled = false; }

    void Block (long long position, int numSamples)
    {
        host.playHead.ppq = (double) position / busypatch::samplesPerBeat;
        juce::MidiBuffer notes;
        busypatch::AddNotes (notes, position, numSamples);
        std::vector<testhost::MidiEvent> events;
        for (const auto m : notes)
            events.push_back ({ m.samplePosition, m.getMessage() });

        for (const auto m : host.Process (numSamples, events))
            hostMidi.push_back ({ position + m.samplePosition, { m.data, m.data + m.numBytes } });

        for (int ch = 0; ch < host.audio.getNumChannels(); ++ch)
            audio.insert (audio.end(), host.audio.getReadPointer (ch), host.audio.getReadPointer (ch) + numSamples);
    }

    void SetNonRealtime (bool offline) { host.processor->setNonRealtime (offline); }

    testhost::Host host;
    std::vector<HostEvent> hostMidi;
    std::vector<float> audio;
};

// What a receiver holds after the messages: each controller's last value, and the NRPN data entries by
// the parameter number selected before them.
std::map<int, int> Held (const std::vector<std::vector<juce::uint8>>& messages)
{
    std::map<int, int> held;
    int parameter = 0;

    for (const auto& m : messages)
    {
        // The notes the host passes on are not the patch's output.
        if (m.size() != 3 || (m[0] & 0xf0) != 0xb0)
            continue;

        held[m[1]] = m[2];

        if (m[1] == 99)
            parameter = (m[2] << 7) | (parameter & 127);
        else if (m[1] == 98)
            parameter = (parameter & ~127) | m[2];
        else if (m[1] == 6 || m[1] == 38)
            held[(m[1] == 6 ? 1000000 : 2000000) + parameter] = m[2];
    }

    return held;
}

// Stands in for a MIDI device: keeps what the device is handed, in the order it arrives.
struct DeviceLog
{
    MidiDeviceSender::Sink Sink()
    {
        return [this] (const juce::MidiBuffer& block, double, double)
        {
            const std::lock_guard<std::mutex> hold (lock);
            for (const auto m : block)
                sent.push_back ({ m.data, m.data + m.numBytes });
        };
    }

    // After the sender thread has handed on what was queued: nothing new for a quarter of a second
    // (a loaded machine may keep the sender thread waiting far longer than usual).
    size_t Count()
    {
        auto last = Size();

        for (int quiet = 0, waited = 0; quiet < 5 && waited < 200; ++waited)
        {
            juce::Thread::sleep (50);
            const auto now = Size();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }

        return last;
    }

    // The messages in the order the device was handed them.
    std::vector<std::vector<juce::uint8>> Messages()
    {
        Count();
        const std::lock_guard<std::mutex> hold (lock);
        return sent;
    }

    size_t Size()
    {
        const std::lock_guard<std::mutex> hold (lock);
        return sent.size();
    }

    std::mutex lock;
    std::vector<std::vector<juce::uint8>> sent;
};

std::string Name (Mode mode)
{
    const char* names[] = { "7-bit controllers", "14-bit controllers", "NRPN", "SysEx", "audio CV" };
    return names[(int) mode];
}
} // namespace

TEST (OfflineRender, AnExportPutsOutWhatRealTimePlaybackDoes)
{
    // The same blocks twice: in real time throughout, and with the host rendering offline from the
    // fourth block to the sixteenth (the switch comes between blocks, either way).
    for (const auto mode : { Mode::Controller7, Mode::Controller14, Mode::Nrpn, Mode::SysEx, Mode::AudioCv })
    {
        Session realtime (mode), exported (mode);

        for (int block = 0; block < 24; ++block)
        {
            const long long position = block * 4096LL;
            exported.SetNonRealtime (block >= 4 && block < 16);
            realtime.Block (position, 4096);
            exported.Block (position, 4096);
        }

        EXPECT_FALSE (mode != Mode::AudioCv && realtime.hostMidi.empty()) << Name (mode);
        EXPECT_TRUE (exported.hostMidi == realtime.hostMidi) << Name (mode);
        EXPECT_TRUE (exported.audio == realtime.audio) << Name (mode);
    }
}

TEST (OfflineRender, AMidiDeviceSitsOutAnExportAndCatchesUpAfterIt)
{
    // The host plays in real time, exports the song from its start as fast as it can in blocks of 4096,
    // and plays on in real time where it stopped. The device, which sends each message when the clock
    // reaches its block's stamp, cannot follow a render at many times real time: it gets nothing while
    // the export runs, and once the host plays in real time again it holds what the patch puts out, as
    // the host does that took the same blocks.
    constexpr int realtimeBlock = 512;

    for (const auto mode : { Mode::Controller7, Mode::Controller14, Mode::Nrpn })
    {
        Session toDevice (mode), toHost (mode);
        DeviceLog device;
        toDevice.host.processor->midiOutManager->SelectDeviceSinkForTests (device.Sink());

        // Real time: each block when the clock reaches it, as an audio callback runs, and never two in
        // one millisecond (on a loaded machine a late block is followed at once by the next, and blocks
        // with the same stamp share one timeline on the device).
        const auto playInRealTime = [&] (long long from, int numBlocks)
        {
            const auto startMs = juce::Time::getMillisecondCounterHiRes();
            auto lastStamp = juce::Time::getMillisecondCounter();

            for (int b = 0; b < numBlocks; ++b)
            {
                const double due = startMs + 1000.0 * (double) (b * realtimeBlock) / busypatch::sampleRate;
                while (juce::Time::getMillisecondCounterHiRes() < due || juce::Time::getMillisecondCounter() == lastStamp)
                    juce::Thread::sleep (1);

                for (auto* session : { &toDevice, &toHost })
                    session->Block (from + b * realtimeBlock, realtimeBlock);

                lastStamp = juce::Time::getMillisecondCounter();
            }
        };

        playInRealTime (0, 16);
        const auto beforeExport = device.Count();

        for (auto* session : { &toDevice, &toHost })
        {
            session->SetNonRealtime (true);
            for (long long position = 0; position < 8 * busypatch::samplesPerBeat; position += 4096)
                session->Block (position, 4096);
            session->SetNonRealtime (false);
        }

        EXPECT_GT (beforeExport, 0u) << Name (mode);
        EXPECT_EQ (device.Count(), beforeExport) << Name (mode) << ": the export reached the device";

        playInRealTime (16 * realtimeBlock, 24);
        const auto sent = device.Messages();
        EXPECT_GT (sent.size(), beforeExport) << Name (mode);

        std::vector<std::vector<juce::uint8>> hostMessages;
        for (const auto& e : toHost.hostMidi)
            hostMessages.push_back (e.bytes);

        EXPECT_EQ (Held (sent), Held (hostMessages)) << Name (mode);
    }
}
