#pragma once

#include <juce_core/juce_core.h>

// The note-value grid shared by every tempo-synced rate and time, and the texts the panels show for it.
//
// A normalised knob value (0..1, steps of 0.04) falls into one of 26 ranges; each range names a note-value
// index: 0 for the two outer ranges, 1..26 from 32 bars down to a sixty-fourth triplet. Index 27 stands for
// the LFO's free ratio of bars. A bar is (time-signature denominator) beats of 60 / tempo seconds; the
// numerator is never used.
//
// Threads: the conversions are pure functions of their arguments that take no lock and allocate
// nothing, so any thread calls them: the thread that changes a parameter, and the audio thread at a
// tempo change. NoteValueText and TimeText build strings: message thread (the panels' value texts).
class TempoSync
{
public:
    static constexpr int numNoteValues = 27;  // indices 0..26
    static constexpr int ratioIndex = 27;

    // The index whose range holds value: the first threshold the value does not exceed, 0 above the last.
    // The thresholds are single-precision constants; anything that is not a number gives 0.
    static int QuantiseIndex (double value) noexcept;

    // Length of one cycle in bars (1.0 for index 0 and for anything outside 0..26).
    static double CycleBars (int index) noexcept;

    // Duration of a note value in seconds; 0 for index 0. A tempo below 1 (or not a number) counts as 1 and
    // a denominator below 1 as 1, so the result is always finite.
    static double SyncDurationSeconds (int index, double tempo, double denominator) noexcept;

    // Frequency of one cycle per note value; index 0 and anything unknown give one cycle per bar.
    // ratioNumerator / ratioDenominator (bars per cycle) are read for ratioIndex only.
    static double SyncRateHz (int index, double tempo, double denominator,
                              double ratioNumerator, double ratioDenominator) noexcept;

    // The note-value name of the range that x falls in: "0", "32/1" ... "1/1", "1/2 d", "1/2", "1/2 t"
    // ... "1/64 t", "0".
    static juce::String NoteValueText (float x);

    // A time value (x 60 seconds): whole milliseconds below one second ("250ms"), else seconds with two
    // decimals ("1.00s").
    static juce::String TimeText (float value);
};

// Seconds of the note value that value selects (the envelope and slope times pass 1 - their value).
double SyncTimeFromValue (double value, double tempo, double denominator) noexcept;
