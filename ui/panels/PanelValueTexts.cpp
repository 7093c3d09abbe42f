/*
 * Builds the unit texts shown beside the panels' knobs, and reads the leading whole number of a
 * typed entry.
 */
#include "ui/panels/PanelValueTexts.h"

#include "engine/TempoSync.h"

#include <cmath>
#include <limits>

namespace PanelValueTexts
{
juce::String TimeText (float value)
{
    // One rule for the engine's texts and the knobs'.
    return TempoSync::TimeText (value);
}

juce::String FrequencyText (float value)
{
    const float hz = value * 20.0f;
    // Example: value 0.6 gives 12 Hz and the text "12.00Hz". Value 0.2 gives 4 Hz and "4.000Hz".
    return juce::String (hz, hz >= 10.0f ? 2 : 3) + "Hz";
}

juce::String LevelText (float value)
{
    return juce::String (value, 2);
}

juce::String PhaseText (float value)
{
    // NaN or infinity shows "0". Value 0.25 shows "90".
    return juce::String (std::isfinite (value) ? std::lround (value * 360.0f) : 0L);
}

int EntryNumber (const juce::String& text)
{
    auto t = text.getCharPointer();

    // "  42abc" skips the blanks, reads 42 and stops at "a".
    while (t.isWhitespace())
        ++t;

    int number = 0;

    for (; t.isDigit(); ++t)
    {
        const int digit = (int) (*t - '0');
        // If one more digit would pass INT_MAX, the result stays at INT_MAX. From then on the
        // check always holds, so it stays saturated.
        number = number > (std::numeric_limits<int>::max() - digit) / 10 ? std::numeric_limits<int>::max()
                                                                          : number * 10 + digit;
    }

    return number;
}
}
