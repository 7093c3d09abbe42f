/*
 * Checks GenericParameter through its four constructor forms (integer range, on/off, float range
 * and plain) against the 0 to 1 value the host sees. The tests cover how defaults are normalised
 * and clamped, how text converts in both directions, how out-of-range, infinite and NaN input is
 * held inside the range, and that setValue calls back while construction does not. A Recorder
 * counts those callbacks.
 */
#include "engine/GenericParameter.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// The callback captures this, so a Recorder must outlive every parameter built from it. In
// EveryKind, r is declared first, so it is constructed before the parameters and destroyed after
// them.
struct Recorder
{
    int calls = 0;
    GenericParameter::Callback callback() { return [this] (juce::AudioProcessorParameter*) { ++calls; }; }
};

// One parameter of each kind, as the texts in both directions are tried on all of them.
struct EveryKind
{
    Recorder r;
    GenericParameter choice { r.callback(), 0, 0, 17, 0, "c", false };
    // An integer range from 1 to 3 with default 2 gives a normalised default of (2 - 1) / (3 - 1)
    // = 0.5, as the constructor test checks.
    GenericParameter mode { r.callback(), 0, 1, 3, 2, "m", false };
    GenericParameter onOff { r.callback(), 0, false, "b", true };
    GenericParameter ranged { r.callback(), 0, 1.0f, 64.0f, 4.0f, "r", false };
    GenericParameter plain { r.callback(), 0, 0.5f, "f", true };

    std::array<const GenericParameter*, 5> All() const { return { &choice, &mode, &onOff, &ranged, &plain }; }
};

TEST (GenericParameter, ConstructorsNormaliseAndClampDefaults)
{
    Recorder r;
    // A default of 5 lies above the maximum 2 and clamps to 1; on the next line, -1 clamps to 0.
    EXPECT_FLOAT_EQ (GenericParameter (r.callback(), 0, 0, 2, 5, "a", false).getValue(), 1.0f);
    EXPECT_FLOAT_EQ (GenericParameter (r.callback(), 0, 0, 2, -1, "a", false).getValue(), 0.0f);
    EXPECT_FLOAT_EQ (GenericParameter (r.callback(), 0, 1, 3, 2, "a", false).getDefaultValue(), 0.5f);
    // A float range normalises linearly: (4 - 1) / (64 - 1) = 3/63.
    EXPECT_FLOAT_EQ (GenericParameter (r.callback(), 0, 1.0f, 64.0f, 4.0f, "a", false).getValue(), 3.0f / 63.0f);
    EXPECT_FLOAT_EQ (GenericParameter (r.callback(), 0, true, "a", false).getValue(), 1.0f);
    EXPECT_FLOAT_EQ (GenericParameter (r.callback(), 0, 0.44f, "a", true).getValue(), 0.44f);
    EXPECT_EQ (r.calls, 0);
}

// The text of a value, whichever value the host asks about.
TEST (GenericParameter, TextOfTheGivenValue)
{
    Recorder r;
    GenericParameter choice (r.callback(), 0, 0, 2, 2, "c", false);
    GenericParameter onOff (r.callback(), 0, true, "b", true);
    GenericParameter ranged (r.callback(), 0, 1.0f, 64.0f, 4.0f, "r", false);
    GenericParameter plain (r.callback(), 0, 0.5f, "f", true);

    struct Case { const GenericParameter& p; float value; const char* text; };
    const Case cases[] = {
        { choice, 0.0f, "0" }, { choice, 0.25f, "0" }, { choice, 0.75f, "2" }, { choice, 0.5f, "1" },
        { choice, 1.3f, "2" }, { choice, -0.4f, "0" },
        { onOff, 0.5f, "OFF" }, { onOff, 0.51f, "ON" }, { onOff, 0.0f, "OFF" },
        { ranged, 0.0f, "1" }, { ranged, 1.0f, "64" }, { ranged, 3.0f / 63.0f, "4" },
        { plain, 0.25f, "0.25" }, { plain, 0.0f, "0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.p.getText (c.value, 100), c.text) << c.p.name << " at " << c.value;
}

TEST (GenericParameter, TypingTheTextOfAValueGivesThatValueBack)
{
    const EveryKind kinds;

    for (const auto* p : kinds.All())
        for (float v : { 0.0f, 0.2f, 1.0f / 3.0f, 0.5f, 0.8f, 1.0f })
        {
            // The value may not come back unchanged: on the 0 to 17 choice, 0.2 reads as "3" and
            // returns 3/17. Only the text is required to match.
            const auto text = p->getText (v, 100);
            EXPECT_EQ (p->getText (p->getValueForText (text), 100), text) << p->name << " " << text;
        }

    EXPECT_FLOAT_EQ (kinds.ranged.getValueForText ("4"), 3.0f / 63.0f);
    EXPECT_FLOAT_EQ (kinds.mode.getValueForText ("3"), 1.0f);
    EXPECT_FLOAT_EQ (kinds.onOff.getValueForText ("ON"), 1.0f);
    EXPECT_FLOAT_EQ (kinds.onOff.getValueForText ("OFF"), 0.0f);
    // Out-of-range or meaningless text stays inside the parameter's range.
    EXPECT_FLOAT_EQ (kinds.choice.getValueForText ("40"), 1.0f);
    EXPECT_FLOAT_EQ (kinds.ranged.getValueForText ("-3"), 0.0f);
    EXPECT_FLOAT_EQ (kinds.plain.getValueForText ("abc"), 0.0f);
}

// What a host's text field may pass on: numbers the framework reads as not-a-number, infinite or far
// beyond an int. The value given back is one of the range, at the end the number lies beyond.
TEST (GenericParameter, TypedNumbersBeyondTheRangeGiveItsNearEnd)
{
    const EveryKind kinds;

    for (const auto* p : kinds.All())
    {
        for (const auto* high : { "inf", "3e9", "1e30", "5e9", " +INF " })
            EXPECT_EQ (p->getValueForText (high), 1.0f) << p->name << " " << high;
        for (const auto* low : { "-inf", "-3e9", "-1e30", "-5e9" })
            EXPECT_EQ (p->getValueForText (low), 0.0f) << p->name << " " << low;
        for (const auto* none : { "nan", "NaN", "-nan" })
            EXPECT_EQ (p->getValueForText (none), p->getValueForText ("abc")) << p->name << " " << none;
    }
}

TEST (GenericParameter, SetValueKeepsValuesInRangeAndAlwaysCallsBack)
{
    Recorder r;
    GenericParameter plain (r.callback(), 0, 0.5f, "f", true);

    plain.setValue (1.7f);
    EXPECT_FLOAT_EQ (plain.getValue(), 1.0f);
    plain.setValue (-2.0f);
    EXPECT_FLOAT_EQ (plain.getValue(), 0.0f);
    // NaN does not keep the previous 0; it gives 0.5. Every call here, whether clamped or NaN,
    // counts as a callback, which makes four.
    plain.setValue (std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (plain.getValue(), 0.5f);
    plain.setValue (0.3f);
    EXPECT_FLOAT_EQ (plain.getValue(), 0.3f);
    EXPECT_EQ (r.calls, 4);
}

TEST (GenericParameter, NamesStepsAndIntegerValue)
{
    Recorder r;
    GenericParameter rate (r.callback(), 0, 0.44f, "LFO1:Rate", true);
    GenericParameter choice (r.callback(), 0, 0, 17, 0, "LFO1:Waveform", false);
    GenericParameter onOff (r.callback(), 0, false, "b", true);

    // The argument is a maximum length: 0 or less gives an empty name, and 4 cuts "LFO1:Rate" to
    // "LFO1".
    EXPECT_EQ (rate.getName (0), "");
    EXPECT_EQ (rate.getName (-3), "");
    EXPECT_EQ (rate.getName (4), "LFO1");
    EXPECT_EQ (rate.getName (100), "LFO1:Rate");
    EXPECT_EQ (rate.getLabel(), "");
    // An integer-range parameter reports 2147483647 steps, while on/off reports 2.
    EXPECT_EQ (choice.getNumSteps(), 2147483647);
    EXPECT_EQ (onOff.getNumSteps(), 2);
    EXPECT_TRUE (rate.isAutomatable());
    EXPECT_FALSE (choice.isAutomatable());

    choice.setValue (8.5f / 17.0f);
    EXPECT_EQ (choice.GetIntegerValue(), 8); // 8.5 rounds to the even neighbour
    choice.setValue (9.5f / 17.0f);
    EXPECT_EQ (choice.GetIntegerValue(), 10);
}

TEST (GenericParameter, SetFromRealValueOnAPlainParameter)
{
    Recorder r;
    GenericParameter ranged (r.callback(), 0, 1.0f, 64.0f, 1.0f, "LFO1:RatioNum", false);
    // The real value 4 is stored as the normalised 3/63, and the call counts as exactly one
    // callback.
    ranged.SetFromRealValue (4.0f);
    EXPECT_FLOAT_EQ (ranged.getValue(), 3.0f / 63.0f);
    EXPECT_FLOAT_EQ (ranged.GetRealValue(), 4.0f);
    EXPECT_EQ (r.calls, 1);
}
} // namespace
