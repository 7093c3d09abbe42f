#include "engine/MidiOutTarget.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{
juce::StringArray Tokens (std::initializer_list<const char*> tokens)
{
    juce::StringArray result;
    for (auto* t : tokens)
        result.add (t);
    return result;
}

juce::String Repeat (const char* token, int count)
{
    juce::StringArray parts;
    for (int i = 0; i < count; ++i)
        parts.add (token);
    return parts.joinIntoString (" ");
}

// What the tokenizer keeps (token count; 0 = no template) and whether the template can be sent.
TEST (MidiOutTarget, TemplateParsing)
{
    const struct
    {
        juce::String text;
        int numTokens;
        bool sendable;
    } cases[] = {
        { "f0 41 10 #s 40 00 xx ## f7", 9, true },
        { "f0 41 10 #s 40 00 xx ## F7", 0, false }, // the end marker is case-sensitive
        { "f0 41 10 f7 ", 0, false },               // a trailing separator leaves an empty last token
        { "", 0, false },
        { "f0;41:10 f7", 4, true },
        { "f0;41  10 f7", 5, false },               // kept as typed, but an empty token is no byte
        { "f0 -- #x 0x7f 7 ## f7", 7, true },
        { "f0 4g f7", 3, false },
        { "f0 XX f7", 3, false },                   // a mistyped marker is not the byte 00
        { "f0 #S 01 f7", 4, false },
        { "f0 123 f7", 3, false },
        { "F0 01 f7", 3, false },                   // upper-case F0 is a data byte, and not a 7-bit one
        { "f0 80 f7", 3, false },
        // The body limit of 32 bytes, counting the checksum byte that "f7" appends while checksumming.
        { "f0 " + Repeat ("01", 32) + " f7", 34, true },
        { "f0 " + Repeat ("01", 33) + " f7", 35, false },
        { "f0 #s " + Repeat ("01", 31) + " f7", 34, true },
        { "f0 #s " + Repeat ("01", 32) + " f7", 35, false },
        { "f0 " + Repeat ("#s", 200) + " f7", 202, false },
        // Anything but ASCII is no template: a letter outside it, and a malformed sequence (an overlong
        // encoding the framework lets through) found by the fuzzer, which overran a string while parsing.
        { juce::CharPointer_UTF8 ("f0 0x\xc3\xa9 f7"), 0, false },
        { juce::String (juce::CharPointer_UTF8 ("0x\xf0\xbe\xae\x8e\xf0\x8e\xbe\xbe" "00x\xf0\x8e\xbe\xbe" "00 f7")), 0, false },
    };

    for (const auto& c : cases)
    {
        MidiOutTarget target;
        SCOPED_TRACE (c.text);
        EXPECT_EQ (target.ParseSysExTemplate (c.text), c.sendable);
        EXPECT_EQ (target.IsSysExValid(), c.sendable);
        EXPECT_EQ (target.GetSysExTokens().size(), c.numTokens);
    }

    MidiOutTarget target;
    target.ParseSysExTemplate ("f0;41  10 f7");
    EXPECT_EQ (target.GetSysExTokens(), Tokens ({ "f0", "41", "", "10", "f7" }));
}

TEST (MidiOutTarget, TemplateTextAndReplacement)
{
    MidiOutTarget target;
    EXPECT_EQ (target.GetSysExText(), "");

    target.ParseSysExTemplate ("f0;41:10 f7");
    EXPECT_EQ (target.GetSysExText(), "f0 41 10 f7");

    // A rejected text leaves the target without any template, not with the previous one.
    target.ParseSysExTemplate ("f0 41 10");
    EXPECT_EQ (target.GetSysExText(), "");
    EXPECT_FALSE (target.IsSysExValid());

    const MidiOutTarget::TemplateReader reader (target);
    EXPECT_TRUE (reader.Get().GetSteps().empty());
}

// Value conversion: clamp, map onto the range with truncation, split by the kind of message.
TEST (MidiOutTarget, ValueConversion)
{
    const struct
    {
        int rangeMin, rangeMax, lsbController, eventType;
        float x;
        int msb, lsb, value14;
    } cases[] = {
        { 0, 127, -1, 1, 1.0f, 127, 0, 0 },
        { 0, 127, -1, 1, 0.5f, 63, 0, 0 },     // 63.5 truncated
        { 0, 127, -1, 1, 1.3f, 127, 0, 0 },
        { 0, 127, -1, 1, -0.2f, 0, 0, 0 },
        { 0, 127, -1, 1, NAN, 0, 0, 0 },
        { 127, 0, -1, 1, 1.0f, 0, 0, 0 },      // inverted range
        { 127, 0, -1, 1, 0.0f, 127, 0, 0 },
        { 127, 0, -1, 1, 0.5f, 64, 0, 0 },     // 127 + trunc(-63.5)
        { 0, 16383, 33, 1, 0.5f, 63, 127, 0 }, // 8191
        { 0, 16383, 33, 1, 1.0f, 127, 127, 0 },
        { 0, 128, 33, 1, 1.0f, 1, 0, 0 },
        { 0, 16383, -1, 3, 1.0f, 0, 0, 16383 },
        { 16383, 0, -1, 4, 0.0f, 0, 0, 16383 },
        { 10, 20, -1, 2, 0.5f, 15, 0, 0 },
    };

    for (const auto& c : cases)
    {
        MidiOutTarget target;
        target.SetEventType (c.eventType);
        target.SetCcMsb (1);
        target.SetCcLsb (c.lsbController);
        target.SetRangeMin (c.rangeMin);
        target.SetRangeMax (c.rangeMax);
        target.SetValue (c.x);

        SCOPED_TRACE (testing::Message() << c.rangeMin << ".." << c.rangeMax << " type " << c.eventType << " x " << c.x);
        EXPECT_EQ (target.GetMsbValue(), c.msb);
        EXPECT_EQ (target.GetLsbValue(), c.lsb);
        EXPECT_EQ (target.GetValue14(), c.value14);
    }
}

TEST (MidiOutTarget, ControllerNumbersAndRange)
{
    MidiOutTarget target;
    EXPECT_EQ (target.GetCcMsb(), -1);
    EXPECT_FALSE (target.HasCcLsb());
    EXPECT_EQ (target.GetRangeMax(), 127);

    target.SetCcLsb (33); // switching the LSB on widens the range to 14 bits
    EXPECT_EQ (target.GetRangeMin(), 0);
    EXPECT_EQ (target.GetRangeMax(), 16383);
    EXPECT_TRUE (target.Is14Bit());

    target.SetRangeMax (8191);
    target.SetCcLsb (40); // another LSB number keeps the range set since
    EXPECT_EQ (target.GetRangeMax(), 8191);
    EXPECT_EQ (target.GetCcLsb(), 40);

    target.SetCcMsb (7); // the controller number switches the LSB off and keeps the range
    EXPECT_FALSE (target.HasCcLsb());
    EXPECT_EQ (target.GetRangeMax(), 8191);

    target.SetRangeMax (127);
    EXPECT_FALSE (target.Is14Bit());
    target.SetRangeMax (128);
    EXPECT_TRUE (target.Is14Bit());

    // Ranges stay within what 14 bits can carry.
    target.SetRangeMax (20000);
    target.SetRangeMin (-5);
    EXPECT_EQ (target.GetRangeMax(), 16383);
    EXPECT_EQ (target.GetRangeMin(), 0);

    target.SetCcLsb (-7); // any negative number means no LSB controller
    EXPECT_EQ (target.GetCcLsb(), -1);

    target.SetName ("VCA1 > Cutoff");
    EXPECT_EQ (target.GetName(), "VCA1 > Cutoff");
}

TEST (MidiOutTarget, ChangeDetectionFollowsMarks)
{
    MidiOutTarget target;
    target.SetCcMsb (1);
    target.SetCcLsb (33);
    EXPECT_FALSE (target.HasChanged());

    target.SetValue (0.5f); // 8191: MSB 63, LSB 127
    EXPECT_TRUE (target.HasChanged());
    EXPECT_EQ (target.MarkMsbSent(), 63);
    EXPECT_TRUE (target.HasChanged()); // the LSB is still unsent
    EXPECT_EQ (target.MarkLsbSent(), 127);
    EXPECT_FALSE (target.HasChanged());

    target.SetValue (0.5f);
    EXPECT_FALSE (target.HasChanged());

    target.SetEventType (MidiOutTarget::eventRpn);
    target.SetValue (1.0f);
    EXPECT_TRUE (target.HasChanged());
    EXPECT_EQ (target.MarkValue14Sent(), 16383);
    EXPECT_FALSE (target.HasChanged());
}

// The interface replaces the template while the audio thread reads it: the reader always sees one whole
// template, never a freed or half-built one (ThreadSanitizer and AddressSanitizer watch this in the
// sanitizer builds).
TEST (MidiOutTarget, TemplateSwapWhileReading)
{
    MidiOutTarget target;
    const juce::String shortText = "f0 01 xx f7", longText = "f0 #t 01 02 03 04 05 xx ## f7";
    std::atomic<bool> done { false };

    std::thread writer ([&]
    {
        for (int i = 0; i < 2000; ++i)
            target.ParseSysExTemplate (i % 2 == 0 ? shortText : longText);
        done = true;
    });

    int reads = 0;
    while (! done || reads < 100)
    {
        const MidiOutTarget::TemplateReader reader (target);
        const auto steps = reader.Get().GetSteps().size();
        ASSERT_TRUE (steps == 0 || steps == 4 || steps == 10) << steps;
        ++reads;
    }

    writer.join();
}
} // namespace
