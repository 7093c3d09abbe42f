#include "engine/HostTransport.h"
#include "engine/ScopeBuffer.h"
#include "TestHost.h"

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
                    { Position (true, 1.0, std::numeric_limits<double>::infinity(), 4) }, { 0.0, 4, 1.0, true } }),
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
} // namespace
