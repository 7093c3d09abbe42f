#include "engine/SysExTemplate.h"

namespace
{
// Every valid template is ASCII. Other bytes are refused before any of the framework's string functions
// read the text: they assume well-formed UTF-8, and a malformed sequence (an overlong encoding, which
// passes its validity check) made taking a part of a token write past the new string's end.
bool IsAscii (const juce::String& text) noexcept
{
    for (auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
        if ((unsigned char) *byte >= 0x80)
            return false;

    return true;
}
} // namespace

SysExTemplate::SysExTemplate (const juce::String& text)
{
    if (! IsAscii (text))
        return;

    // Every separator ends a token, so doubled separators leave empty tokens; quoted runs stay whole.
    tokens.addTokens (text, " ;:", "\"");

    // The end marker must be the last token exactly (lower case): anything else is no template at all.
    if (tokens.isEmpty() || tokens[tokens.size() - 1] != "f7")
        tokens.clear();

    sendable = ! tokens.isEmpty() && Compile();
}

bool SysExTemplate::ParseHexByte (const juce::String& token, int& byteOut)
{
    auto digits = token;

    if (digits.startsWithIgnoreCase ("0x"))
        digits = digits.substring (2);

    if (digits.isEmpty() || digits.length() > 2 || ! digits.containsOnly ("0123456789abcdefABCDEF"))
        return false;

    byteOut = digits.getHexValue32();
    return true;
}

bool SysExTemplate::Compile()
{
    if (tokens.size() > maxTokens)
        return false;

    steps.reserve ((size_t) tokens.size());
    bool checksumming = false;
    int bodyBytes = 0;

    for (const auto& token : tokens)
    {
        Step step { Op::byte, 0 };

        if (token == "#s" || token == "#t" || token == "#x")
        {
            step.op = token == "#s" ? Op::modeSum : (token == "#t" ? Op::modeTwosComplement : Op::modeXor);
            checksumming = true;
        }
        else if (token == "f0")
        {
            step.op = Op::start;
        }
        else if (token == "f7")
        {
            step.op = Op::end;
            bodyBytes += checksumming ? 1 : 0;
        }
        else if (token == "##")
        {
            step.op = Op::checksum;
            checksumming = false;
            ++bodyBytes;
        }
        else if (token == "--" || token == "xx")
        {
            step.op = token == "--" ? Op::channel : Op::value;
            hasValueToken = hasValueToken || step.op == Op::value;
            ++bodyBytes;
        }
        else
        {
            int byte = 0;

            // A status byte (80..FF) inside the body would end or corrupt the message on the wire.
            if (! ParseHexByte (token, byte) || byte > 0x7f)
                return false;

            step.byte = (uint8_t) byte;
            ++bodyBytes;
        }

        steps.push_back (step);
    }

    return bodyBytes <= maxBodyBytes;
}
