#pragma once

#include <juce_core/juce_core.h>

/** The value texts that the module panels' knobs show, and the number a text typed into a panel's
    box stands for. Message thread (pure functions).

    The note-value text is TempoSync's NoteValueText, shared with the engine so that text and engine
    agree on every knob step.
*/
namespace PanelValueTexts
{
    /** value x 60 seconds: whole "ms" below one second (rounded after the comparison, so 0.9996 s
        reads "1000ms"), otherwise two decimals and "s". */
    juce::String TimeText (float value);
    /** value x 20 Hz: two decimals from 10 Hz, three below, then "Hz". */
    juce::String FrequencyText (float value);
    /** The value with exactly two decimals, no unit. */
    juce::String LevelText (float value);
    /** value x 360 rounded to a whole number, no unit. */
    juce::String PhaseText (float value);

    /** The number a typed entry stands for: leading blanks skipped, digits read up to the first other
        character, 0 when it does not start with a digit; a number too long for an int saturates
        instead of wrapping round, so it still counts as more than any limit. */
    int EntryNumber (const juce::String& text);
}
