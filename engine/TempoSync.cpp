#include "engine/TempoSync.h"

#include <cmath>

namespace
{
struct Range
{
    float upTo;        // single precision: knob values arrive as floats and must land where the panel says
    int index;
    const char* text;
};

// Midway between the 0.04 knob steps, so every step sits in the middle of its range. Indices 6 and 8
// (dotted and triplet whole notes) exist in the tables below, but no range selects them.
constexpr Range ranges[] = {
    { 0.02f, 0, "0" },       { 0.06f, 1, "32/1" },    { 0.10f, 2, "16/1" },    { 0.14f, 3, "8/1" },
    { 0.18f, 4, "4/1" },     { 0.22f, 5, "2/1" },     { 0.26f, 7, "1/1" },     { 0.30f, 9, "1/2 d" },
    { 0.34f, 10, "1/2" },    { 0.38f, 11, "1/2 t" },  { 0.42f, 12, "1/4 d" },  { 0.46f, 13, "1/4" },
    { 0.50f, 14, "1/4 t" },  { 0.54f, 15, "1/8 d" },  { 0.58f, 16, "1/8" },    { 0.62f, 17, "1/8 t" },
    { 0.66f, 18, "1/16 d" }, { 0.70f, 19, "1/16" },   { 0.74f, 20, "1/16 t" }, { 0.78f, 21, "1/32 d" },
    { 0.82f, 22, "1/32" },   { 0.86f, 23, "1/32 t" }, { 0.90f, 24, "1/64 d" }, { 0.94f, 25, "1/64" },
    { 0.98f, 26, "1/64 t" },
};
constexpr Range aboveLastRange { 1.0f, 0, "0" };

const Range& RangeOf (double value) noexcept
{
    for (const auto& range : ranges)
        if (value <= (double) range.upTo)
            return range;

    return aboveLastRange;  // also where a NaN ends up: it compares false everywhere
}

// Bars per cycle, as the LFO uses them directly (triplets are exactly 0.67 of the straight value).
constexpr double cycleBars[TempoSync::numNoteValues] = {
    1.0, 32.0, 16.0, 8.0, 4.0, 2.0, 1.5, 1.0, 0.67,
    0.75, 0.5, 0.335, 0.375, 0.25, 0.1675, 0.1875, 0.125, 0.08375,
    0.09375, 0.0625, 0.041875, 0.046875, 0.03125, 0.0209375, 0.0234375, 0.015625, 0.01046875,
};

constexpr double barMultiples[] = { 0.0, 32.0, 16.0, 8.0, 4.0, 2.0 };  // indices 0..5
constexpr double dottedFactor = 1.5, tripletFactor = 0.67;
constexpr int firstGroupedIndex = 9, lastNoteIndex = 26;

// Indices 9..26 come in groups of three (dotted, straight, triplet) of one fraction of a bar.
double GroupFraction (int index) noexcept { return 0.5 / (double) (1 << ((index - firstGroupedIndex) / 3)); }

double GroupFactor (int index) noexcept
{
    switch ((index - firstGroupedIndex) % 3)
    {
        case 0:  return dottedFactor;
        case 1:  return 1.0;
        default: return tripletFactor;
    }
}

// Before the first block the play head has reported nothing (tempo 0, denominator 0), and some hosts never
// report a tempo: a beat then lasts as long as at one beat per minute and a bar has at least one beat,
// so no conversion ever produces an infinite or undefined value.
double BeatSeconds (double tempo) noexcept { return std::isfinite (tempo) && tempo >= 1.0 ? 60.0 / tempo : 60.0; }
double BeatsPerBar (double denominator) noexcept
{
    return std::isfinite (denominator) && denominator >= 1.0 ? denominator : 1.0;
}
} // namespace

int TempoSync::QuantiseIndex (double value) noexcept { return RangeOf (value).index; }

double TempoSync::CycleBars (int index) noexcept
{
    return index >= 0 && index < numNoteValues ? cycleBars[index] : 1.0;
}

double TempoSync::SyncDurationSeconds (int index, double tempo, double denominator) noexcept
{
    const double beat = BeatSeconds (tempo);
    const double d = BeatsPerBar (denominator);
    const double bar = beat * d;

    if (index == 0)
        return 0.0;
    if (index > 0 && index < 6)
        return bar * barMultiples[index];
    if (index >= firstGroupedIndex && index <= lastNoteIndex)
        return (d * GroupFraction (index)) * beat * GroupFactor (index);

    // The whole-note values (6, 7, 8) and anything unknown last one bar.
    return bar;
}

double TempoSync::SyncRateHz (int index, double tempo, double denominator, double ratioNumerator,
                              double ratioDenominator) noexcept
{
    const double beat = BeatSeconds (tempo);
    const double d = BeatsPerBar (denominator);

    if (index > 0 && index < 6)
        return 1.0 / (d * beat * barMultiples[index]);
    if (index == 6)
        return 1.0 / (d * beat * dottedFactor);
    if (index == 8)
        return 1.0 / (d * beat * tripletFactor);
    if (index >= firstGroupedIndex && index <= lastNoteIndex)
        return 1.0 / ((d * GroupFraction (index)) * beat * GroupFactor (index));

    if (index == ratioIndex)
    {
        // A ratio that is no positive number of bars (a zero part) would give an infinite or undefined rate.
        auto bars = ratioNumerator / ratioDenominator;
        if (! (std::isfinite (bars) && bars > 0.0))
            bars = 1.0;

        return 1.0 / ((d * bars) * beat);
    }

    return 1.0 / (d * beat);  // index 0, 7 and anything unknown: one cycle per bar
}

juce::String TempoSync::NoteValueText (float x) { return RangeOf ((double) x).text; }

juce::String TempoSync::TimeText (float value)
{
    const float seconds = std::isfinite (value) ? value * 60.0f : 0.0f;

    // The comparison comes before the rounding, so 0.9996 s shows as 1000ms.
    if (seconds < 1.0f)
        return juce::String (std::lround (seconds * 1000.0f)) + "ms";

    return juce::String (seconds, 2) + "s";
}

double SyncTimeFromValue (double value, double tempo, double denominator) noexcept
{
    return TempoSync::SyncDurationSeconds (TempoSync::QuantiseIndex (value), tempo, denominator);
}
