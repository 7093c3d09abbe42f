// The note-value grid: quantiser thresholds, durations, rates and the texts the panels show.

#include "engine/TempoSync.h"

#include <cmath>
#include <limits>
#include <gtest/gtest.h>

namespace
{
float Above (float x) { return std::nextafter (x, 2.0f); }

TEST (TempoSync, QuantiserTakesTheFirstThresholdNotExceeded)
{
    struct Case { double value; int index; };
    const Case cases[] = {
        { 0.0, 0 }, { 0.02f, 0 }, { Above (0.02f), 1 }, { 0.04, 1 }, { 0.06f, 1 }, { Above (0.06f), 2 },
        { 0.22f, 5 }, { Above (0.22f), 7 }, { 0.26f, 7 }, { Above (0.26f), 9 },    // 6 and 8 are never chosen
        { 0.44, 13 }, { 0.5, 14 }, { 0.5000001, 15 }, { 0.52, 15 }, { 0.96, 26 }, { 0.98f, 26 },
        { Above (0.98f), 0 }, { 1.0, 0 }, { -0.5, 0 }, { std::numeric_limits<double>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TempoSync::QuantiseIndex (c.value), c.index) << c.value;
}

TEST (TempoSync, NoteValueTextOfEveryKnobStepAndTheEnds)
{
    const char* stepTexts[] = { "0", "32/1", "16/1", "8/1", "4/1", "2/1", "1/1", "1/2 d", "1/2", "1/2 t",
                                "1/4 d", "1/4", "1/4 t", "1/8 d", "1/8", "1/8 t", "1/16 d", "1/16", "1/16 t",
                                "1/32 d", "1/32", "1/32 t", "1/64 d", "1/64", "1/64 t" };

    for (int k = 0; k < 25; ++k)
        EXPECT_EQ (TempoSync::NoteValueText (0.04f * (float) k), juce::String (stepTexts[k])) << k;

    struct Case { float x; const char* text; };
    const Case edges[] = { { 0.02f, "0" }, { Above (0.02f), "32/1" }, { 0.98f, "1/64 t" }, { 0.99f, "0" },
                           { 1.0f, "0" } };

    for (const auto& c : edges)
        EXPECT_EQ (TempoSync::NoteValueText (c.x), juce::String (c.text)) << c.x;
}

TEST (TempoSync, TimeTextSwitchesToSecondsAtOneSecond)
{
    struct Case { float value; const char* text; };
    const Case cases[] = {
        { 0.0f, "0ms" },  { 0.25f / 60.0f, "250ms" },   { 0.9996f / 60.0f, "1000ms" }, { 1.0f / 60.0f, "1.00s" },
        { 0.5f, "30.00s" }, { 1.0f, "60.00s" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (TempoSync::TimeText (c.value), juce::String (c.text)) << c.value;
}

// F, the length of each note value in bars (indices 0..26).
constexpr double cycleBars[] = { 1.0, 32.0, 16.0, 8.0, 4.0, 2.0, 1.5, 1.0, 0.67, 0.75, 0.5, 0.335, 0.375, 0.25,
                                 0.1675, 0.1875, 0.125, 0.08375, 0.09375, 0.0625, 0.041875, 0.046875, 0.03125,
                                 0.0209375, 0.0234375, 0.015625, 0.01046875 };

TEST (TempoSync, DurationsAndRatesOfEveryIndexAt120In4)
{
    const double bar = 2.0;  // 120 beats per minute, four beats to the bar

    for (int index = 0; index < 27; ++index)
    {
        SCOPED_TRACE (index);
        EXPECT_DOUBLE_EQ (TempoSync::CycleBars (index), cycleBars[index]);

        // Index 0 lasts nothing but cycles once per bar; the whole-note dotted and triplet values last a bar.
        const double duration = index == 0 ? 0.0 : (index == 6 || index == 8) ? bar : cycleBars[index] * bar;
        EXPECT_NEAR (TempoSync::SyncDurationSeconds (index, 120.0, 4.0), duration, 1e-12);
        EXPECT_NEAR (TempoSync::SyncRateHz (index, 120.0, 4.0, 0.0, 0.0), 1.0 / (cycleBars[index] * bar), 1e-9);

        // A denominator of 8 makes the bar twice as long.
        EXPECT_NEAR (TempoSync::SyncDurationSeconds (index, 120.0, 8.0), 2.0 * duration, 1e-12);
        EXPECT_NEAR (TempoSync::SyncRateHz (index, 120.0, 8.0, 0.0, 0.0), 0.5 / (cycleBars[index] * bar), 1e-9);
    }

    EXPECT_DOUBLE_EQ (TempoSync::SyncDurationSeconds (13, 120.0, 4.0), 0.5);
    EXPECT_DOUBLE_EQ (TempoSync::SyncDurationSeconds (1, 120.0, 4.0), 64.0);
    EXPECT_DOUBLE_EQ (TempoSync::SyncRateHz (13, 120.0, 4.0, 0.0, 0.0), 2.0);
    EXPECT_DOUBLE_EQ (TempoSync::SyncRateHz (11, 120.0, 4.0, 0.0, 0.0), 1.0 / 0.67);
    EXPECT_DOUBLE_EQ (TempoSync::SyncRateHz (27, 120.0, 4.0, 3.0, 4.0), 1.0 / 1.5);
    EXPECT_DOUBLE_EQ (TempoSync::CycleBars (27), 1.0);
}

// Before the first block the tempo and the denominator are 0: times must stay finite, like the rates.
TEST (TempoSync, TempoAndDenominatorBelowOneCountAsOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();

    for (int index = 0; index < 28; ++index)
    {
        SCOPED_TRACE (index);
        EXPECT_DOUBLE_EQ (TempoSync::SyncRateHz (index, 0.0, 4.0, 3.0, 4.0), TempoSync::SyncRateHz (index, 1.0, 4.0, 3.0, 4.0));
        EXPECT_DOUBLE_EQ (TempoSync::SyncRateHz (index, 120.0, 0.0, 3.0, 4.0), TempoSync::SyncRateHz (index, 120.0, 1.0, 3.0, 4.0));
        EXPECT_DOUBLE_EQ (TempoSync::SyncDurationSeconds (index, 0.0, 4.0), TempoSync::SyncDurationSeconds (index, 1.0, 4.0));
        EXPECT_DOUBLE_EQ (TempoSync::SyncDurationSeconds (index, 120.0, 0.0), TempoSync::SyncDurationSeconds (index, 120.0, 1.0));
        EXPECT_TRUE (std::isfinite (TempoSync::SyncDurationSeconds (index, 0.0, 0.0)));
        EXPECT_TRUE (std::isfinite (TempoSync::SyncDurationSeconds (index, nan, nan)));
        EXPECT_TRUE (std::isfinite (TempoSync::SyncRateHz (index, nan, nan, 0.0, 0.0)));
    }

    EXPECT_DOUBLE_EQ (TempoSync::SyncDurationSeconds (13, 0.0, 0.0), 15.0);  // a quarter of a one-beat bar at 1 bpm
    // A ratio with a zero part has no length: one cycle per bar.
    EXPECT_DOUBLE_EQ (TempoSync::SyncRateHz (27, 120.0, 4.0, 3.0, 0.0), 0.5);
    EXPECT_DOUBLE_EQ (TempoSync::SyncRateHz (27, 120.0, 4.0, 0.0, 0.0), 0.5);
}

TEST (TempoSync, TimeFromValueUsesTheQuantiser)
{
    struct Case { double value; double seconds; };
    const Case cases[] = {
        { 0.0, 0.0 }, { 1.0, 0.0 },
        { 0.5, 0.25 * 2.0 * 0.67 },        // "1/4 t"
        { 0.5000001, 0.125 * 2.0 * 1.5 },  // "1/8 d"
        { 1.0 - 0.04f, 0.01046875 * 2.0 }, // an envelope knob at 0.04 shows "1/64 t"
        { 0.04, 64.0 },                    // "32/1"
    };

    for (const auto& c : cases)
        EXPECT_NEAR (SyncTimeFromValue (c.value, 120.0, 4.0), c.seconds, 1e-12) << c.value;
}
} // namespace
