#include "engine/HostTransport.h"
#include "engine/ScopeBuffer.h"
#include "TestHost.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace
{
using PositionInfo = juce::AudioPlayHead::PositionInfo;

// Answers with a scripted position per block, or with nothing, as JUCE's LV2 wrapper does in every
// block in which the host sent no time position.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (next < script.size() && script[next].has_value())
            return *script[next];
        return juce::nullopt;
    }

    std::vector<std::optional<PositionInfo>> script;
    size_t next = 0;
};

PositionInfo Position (bool playing, std::optional<double> ppq, std::optional<double> bpm = {},
                       std::optional<int> denominator = {}, std::optional<juce::int64> samples = {})
{
    PositionInfo info;
    info.setIsPlaying (playing);
    if (ppq) info.setPpqPosition (*ppq);
    if (bpm) info.setBpm (*bpm);
    if (denominator) info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, *denominator });
    if (samples) info.setTimeInSamples (*samples);
    return info;
}

// An LV2 host through JUCE's wrapper (jalv, Ardour): reports with the sample position but no quarter
// notes, each at the block given, and silence in every other block; blocks blocks of 480 samples.
std::vector<std::optional<PositionInfo>> Reports (int blocks, std::vector<std::pair<int, PositionInfo>> reports)
{
    std::vector<std::optional<PositionInfo>> script ((size_t) blocks);
    for (auto& [block, position] : reports)
        script[(size_t) block] = position;
    return script;
}

PositionInfo SampleReport (bool playing, juce::int64 samples, double bpm)
{
    return Position (playing, std::nullopt, bpm, 4, samples);
}

struct TransportCase
{
    const char* name; // test name: letters only
    std::vector<std::optional<PositionInfo>> script;
    TransportSnapshot expectedLast; // after the whole script, blocks of 480 samples at 48 kHz
};

class HostTransportCases : public ::testing::TestWithParam<TransportCase> {};

TEST_P (HostTransportCases, LastBlockReadsAsExpected)
{
    const auto& c = GetParam();
    ScriptedPlayHead head;
    head.script = c.script;
    HostTransport transport;
    TransportSnapshot now;

    for (head.next = 0; head.next < head.script.size(); ++head.next)
        now = transport.Read (&head, 480, 48000.0);

    EXPECT_EQ (now.isPlaying, c.expectedLast.isPlaying);
    EXPECT_DOUBLE_EQ (now.bpm, c.expectedLast.bpm);
    EXPECT_EQ (now.denominator, c.expectedLast.denominator);
    EXPECT_NEAR (now.ppq, c.expectedLast.ppq, 1e-9);
}

// 480 samples at 48 kHz are 0.01 s: 0.015 quarter notes at 90 bpm, 0.02 at 120 bpm.
INSTANTIATE_TEST_SUITE_P (Scripts, HostTransportCases, ::testing::Values (
    TransportCase { "RollingThenSilentIsCarriedOn",
                    { Position (true, 8.0, 90.0, 8), std::nullopt, std::nullopt }, { 90.0, 8, 8.03, true } },
    TransportCase { "StoppedThenSilentStaysWhereItWas",
                    { Position (false, 3.0, 90.0, 8), std::nullopt, std::nullopt }, { 90.0, 8, 3.0, false } },
    TransportCase { "NeverReportedIsAnEmptyPosition",
                    { std::nullopt, std::nullopt }, { 120.0, 4, 0.0, false } },
    TransportCase { "NewReportReplacesTheCarriedOnOne",
                    { Position (true, 8.0, 90.0, 8), std::nullopt, Position (true, 1.0, 140.0, 4) }, { 140.0, 4, 1.0, true } },
    TransportCase { "ReportWithoutTempoKeepsLastTempoAndMetre",
                    { Position (true, 8.0, 90.0, 8), Position (true, 2.0) }, { 90.0, 8, 2.0, true } },
    TransportCase { "SamplePositionOnlyGivesQuarterNotesAt120",
                    { Position (true, std::nullopt, std::nullopt, std::nullopt, 96000) }, { 120.0, 4, 4.0, true } },
    TransportCase { "NonFiniteTempoReadsAsZero",
                    { Position (true, 1.0, std::numeric_limits<double>::infinity(), 4) }, { 0.0, 4, 1.0, true } },
    // One second at 120 bpm is 2 quarter notes; a tempo change to 90 there must not move the music to
    // 1.5 (48000 samples at 90 bpm), whether the report comes at the block's start or inside it.
    TransportCase { "TempoChangeWithoutQuarterNotesKeepsThePosition",
                    Reports (102, { { 0, SampleReport (true, 0, 120.0) }, { 100, SampleReport (true, 48000, 90.0) } }),
                    { 90.0, 4, 2.015, true } },
    TransportCase { "TempoChangeInsideTheBlockKeepsThePosition",
                    Reports (102, { { 0, SampleReport (true, 0, 120.0) }, { 100, SampleReport (true, 48000 + 200, 90.0) },
                                    { 101, SampleReport (true, 48480, 90.0) } }),
                    { 90.0, 4, 2.015, true } },
    // Stopped after that change and started again where it stopped, the music goes on from 2 as well.
    TransportCase { "StopAndStartWhereItStoodKeepThePosition",
                    Reports (202, { { 0, SampleReport (true, 0, 120.0) }, { 100, SampleReport (true, 48000, 90.0) },
                                    { 150, SampleReport (false, 48000 + 50 * 480, 90.0) },
                                    { 200, SampleReport (true, 48000 + 50 * 480, 90.0) } }),
                    { 90.0, 4, 2.765, true } },
    // A relocation, or a start elsewhere, still reads the position from the samples.
    TransportCase { "RelocationWithoutQuarterNotesConvertsTheSamples",
                    Reports (102, { { 0, SampleReport (true, 0, 120.0) }, { 100, SampleReport (true, 96000, 90.0) } }),
                    { 90.0, 4, 3.015, true } },
    TransportCase { "StartElsewhereWithoutQuarterNotesConvertsTheSamples",
                    Reports (102, { { 0, SampleReport (false, 48000, 120.0) }, { 100, SampleReport (true, 96000, 90.0) } }),
                    { 90.0, 4, 3.015, true } }),
    [] (const auto& test) { return std::string (test.param.name); });

TEST (HostTransport, WithoutPlayHeadRunsFreeFromZeroAt120)
{
    HostTransport transport;
    const auto first = transport.Read (nullptr, 480, 48000.0);
    const auto second = transport.Read (nullptr, 480, 48000.0);

    EXPECT_TRUE (first.isPlaying);
    EXPECT_DOUBLE_EQ (first.ppq, 0.0);
    EXPECT_NEAR (second.ppq, 0.02, 1e-12);
    EXPECT_DOUBLE_EQ (second.bpm, 120.0);
}

// The engine as an LV2 host drives it: the host reports the transport only in the block where it
// starts. The patch must run as with a host that reports every block; the scope rings only advance
// while the engine takes the transport as playing.
TEST (HostTransport, ProcessorKeepsPlayingThroughSilentBlocks)
{
    auto scopeAdvanceWith = [] (bool reportOnlyOnce, bool playing)
    {
        testhost::Host host (OlvarinAudioProcessor::Build::MidiEffect, 48000.0, 256);
        ScriptedPlayHead head;
        head.script.push_back (Position (playing, 0.0, 120.0, 4));
        host.processor->setPlayHead (&head);

        for (int block = 0; block < 100; ++block)
        {
            head.next = reportOnlyOnce ? (size_t) block : 0;
            host.Process (256);
        }
        return host.processor->scopeBuffers[0]->GetWriteIndex();
    };

    const int everyBlock = scopeAdvanceWith (false, true);
    EXPECT_GT (everyBlock, 0);
    EXPECT_EQ (scopeAdvanceWith (true, true), everyBlock);
    EXPECT_EQ (scopeAdvanceWith (true, false), 0);
}

// An output-only sound card as the Standalone app's player sees one.
class StereoCard : public juce::AudioIODevice
{
public:
    StereoCard() : juce::AudioIODevice ("card", "test") {}
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

// The Standalone app plays the plug-in through JUCE's AudioProcessorPlayer, which lends it a play head
// for each callback that tells only the samples since the card started: no tempo, no position and
// never that anything plays. The app has no transport of its own to start, so its patch must run
// free as without any play head, or its LFOs and envelopes never move.
TEST (HostTransport, TheStandaloneAppRunsItsOwnTransport)
{
    for (const auto build : { OlvarinAudioProcessor::Build::Instrument, OlvarinAudioProcessor::Build::Effect,
                              OlvarinAudioProcessor::Build::MidiEffect })
    {
        SCOPED_TRACE ((int) build);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        OlvarinAudioProcessor processor (build);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

        StereoCard card;
        juce::AudioProcessorPlayer player;
        player.audioDeviceAboutToStart (&card);
        player.setProcessor (&processor);

        juce::AudioBuffer<float> output (2, 256);
        for (int block = 0; block < 100; ++block)
            player.audioDeviceIOCallbackWithContext (nullptr, 0, output.getArrayOfWritePointers(), 2, 256, {});

        // One point every 201 samples at 48 kHz while the patch runs.
        EXPECT_EQ (processor.scopeBuffers[0]->GetWriteIndex(), 100 * 256 / 201);
        EXPECT_EQ (processor.GetLastBpm(), 120.0);

        player.setProcessor (nullptr);
        player.audioDeviceStopped();
    }
}
} // namespace
