#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <vector>

// One SysEx template as the user typed it, parsed once on the message thread into a list of steps the
// audio thread can walk without touching a string. Immutable after construction, so a published template
// can be read by the audio thread while the interface builds its successor.
//
// Tokens: "f0" and "f7" mark the start and the end (they are not data), "#s" / "#t" / "#x" switch the
// checksum on in sum / two's complement / exclusive-or mode, "##" writes the checksum, "--" the channel,
// "xx" the value, anything else is one hexadecimal data byte.
class SysExTemplate
{
public:
    enum class Op : uint8_t { modeSum, modeTwosComplement, modeXor, start, end, checksum, channel, value, byte };

    struct Step
    {
        Op op;
        uint8_t byte; // the data byte of Op::byte
    };

    // The longest body (the bytes between F0 and F7) a template may produce.
    static constexpr int maxBodyBytes = 32;
    // Tokens that produce no byte (markers, mode switches) still cost the audio thread a step each.
    static constexpr int maxTokens = 128;

    SysExTemplate() = default;
    explicit SysExTemplate (const juce::String& text);

    // The accepted tokens: empty unless the text is ASCII and ended in the token "f7".
    const juce::StringArray& GetTokens() const noexcept { return tokens; }
    juce::String GetText() const { return tokens.joinIntoString (" "); }

    // True when the accepted tokens can all be sent: every data token is a 7-bit hexadecimal byte and the
    // body fits into maxBodyBytes. A template that is kept but not sendable produces no message.
    bool IsSendable() const noexcept { return sendable; }
    bool HasValueToken() const noexcept { return hasValueToken; }
    const std::vector<Step>& GetSteps() const noexcept { return steps; }

    // A data token: one or two hex digits, optionally after "0x". Nothing else counts as a byte, so a
    // mistyped marker ("XX", "#S") or a stray separator is refused rather than sent as 0.
    static bool ParseHexByte (const juce::String& token, int& byteOut);

private:
    bool Compile();

    juce::StringArray tokens;
    std::vector<Step> steps;
    bool sendable = false;
    bool hasValueToken = false;
};
