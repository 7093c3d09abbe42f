#include <gtest/gtest.h>

#include "ui/panels/PanelValueTexts.h"

#include <limits>

TEST (PanelValueTexts, TextsOfChosenValues)
{
    using namespace PanelValueTexts;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case { juce::String (*text) (float); float value; const char* expected; };
    const Case cases[] = {
        // value x 60 s: whole ms below a second, rounded after the comparison; else two decimals
        { TimeText, 0.0f, "0ms" },           { TimeText, 0.25f / 60.0f, "250ms" }, { TimeText, 0.01f, "600ms" },
        { TimeText, 0.9996f / 60.0f, "1000ms" }, { TimeText, 1.0f / 60.0f, "1.00s" }, { TimeText, 0.5f, "30.00s" },
        { TimeText, 1.0f, "60.00s" },
        // value x 20 Hz: three decimals below 10 Hz, two from there
        { FrequencyText, 0.0001f, "0.002Hz" }, { FrequencyText, 0.44f, "8.800Hz" }, { FrequencyText, 0.4999f, "9.998Hz" },
        { FrequencyText, 0.5f, "10.00Hz" },    { FrequencyText, 1.0f, "20.00Hz" },
        // two decimals, no unit
        { LevelText, 0.5f, "0.50" }, { LevelText, -0.25f, "-0.25" }, { LevelText, 0.0f, "0.00" }, { LevelText, 1.0f, "1.00" },
        // degrees, whole
        { PhaseText, 0.0f, "0" }, { PhaseText, 0.5f, "180" }, { PhaseText, 1.0f, "360" },
        { PhaseText, 0.00555556f * 7.0f, "14" }, { PhaseText, nan, "0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), juce::String (c.expected)) << c.value;
}
