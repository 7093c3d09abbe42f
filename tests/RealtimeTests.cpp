#include "RealtimeGuard.h"
#include "TestHost.h"

#include "engine/MidiOutManager.h"

#include <mutex>

namespace
{
TEST (Realtime, GuardSeesAllocationsAndLocks)
{
    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    std::mutex m;
    realtime::Guard guard;
    auto p = std::make_unique<int> (3);
    { const std::lock_guard<std::mutex> lock (m); }
    juce::CriticalSection cs;
    { const juce::ScopedLock sl (cs); }
    EXPECT_EQ (guard.Get().allocations, 1);
    EXPECT_EQ (guard.Get().locks, 2);
}

enum class OutputMode { Controller7, Controller14, Rpn, Nrpn, SysEx, AudioCv };

void SetOutputMode (OlvarinAudioProcessor& p, OutputMode mode)
{
    auto& out = *p.midiOutManager;
    out.SelectDevice ((int) out.GetDeviceNames().size()); // the host

    for (int target = 0; target < 4; ++target)
    {
        out.SetTargetActive (target, 1.0f);
        out.SetTargetCcMsb (20 + target, target);
        if (mode == OutputMode::Controller14) out.SetTargetCcLsb (52 + target, target);
        if (mode == OutputMode::Rpn)          out.SetEventType (3, target);
        if (mode == OutputMode::Nrpn)         out.SetEventType (4, target);
        if (mode == OutputMode::SysEx)        out.SetTargetSysEx ("f0 41 10 #s 40 00 xx ## f7", target);
    }

    out.SetOutMode (mode == OutputMode::SysEx ? 1 : mode == OutputMode::AudioCv ? 2 : 0);
    audioCvOutputEnabled = mode == OutputMode::AudioCv;
}

// Once prepared, a block neither allocates nor locks: every output mode, playing and stopped, with
// notes, controllers and SysEx coming in.
TEST (Realtime, PreparedBlocksNeitherAllocateNorLock)
{
    if (! realtime::Available())
        GTEST_SKIP() << "allocation counting is off under the sanitizers";

    const juce::uint8 sysex[] = { 0xf0, 0x7d, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xf7 };

    for (auto build : { OlvarinAudioProcessor::Build::Instrument, OlvarinAudioProcessor::Build::MidiEffect })
        for (auto mode : { OutputMode::Controller7, OutputMode::Controller14, OutputMode::Rpn, OutputMode::Nrpn,
                           OutputMode::SysEx, OutputMode::AudioCv })
        {
            SCOPED_TRACE ((int) mode);
            testhost::Host host (build, 48000.0, 512);
            SetOutputMode (*host.processor, mode);
            host.Set ("ROUTE8", 1.0f / 29.0f);  // VCA1 SRC2 follows EG1
            host.Set ("ROUTE10", 13.0f / 29.0f); // VCA2 SRC1 follows LFO2
            host.Set ("VCA2:OutputOn", 1.0f);
            host.audio.setSize (juce::jmax (1, host.processor->getTotalNumOutputChannels()), 512);

            for (int block = 0; block < 40; ++block)
            {
                host.playHead.playing = block % 10 < 7;
                host.midi.clear();
                host.midi.addEvent (juce::MidiMessage::noteOn (1, 60 + block % 5, 0.8f), block % 512);
                host.midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block), 100);
                host.midi.addEvent (sysex, (int) sizeof (sysex), 200);
                host.midi.addEvent (juce::MidiMessage::noteOff (1, 60 + block % 5), 400);

                realtime::Guard guard;
                host.processor->processBlock (host.audio, host.midi);
                const auto counts = guard.Get();

                ASSERT_EQ (counts.allocations, 0) << "block " << block;
                ASSERT_EQ (counts.locks, 0) << "block " << block;
                host.playHead.ppq += 512 * 2.0 / 48000.0;
            }
        }

    audioCvOutputEnabled = false;
}
} // namespace
