#include "ui/panels/PanelValueTexts.h"

#include <cmath>

namespace PanelValueTexts
{
juce::String TimeText (float value)
{
    const float seconds = value * 60.0f;
    if (seconds < 1.0f)
        return juce::String ((int) std::round (seconds * 1000.0f)) + "ms";
    return juce::String (seconds, 2) + "s";
}

juce::String FrequencyText (float value)
{
    const float hz = value * 20.0f;
    return juce::String (hz, hz >= 10.0f ? 2 : 3) + "Hz";
}

juce::String LevelText (float value)
{
    return juce::String (value, 2);
}

juce::String PhaseText (float value)
{
    return juce::String ((int) std::round (value * 360.0f));
}
}
