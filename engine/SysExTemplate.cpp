#include "engine/SysExTemplate.h"

SysExTemplate::SysExTemplate (const juce::String& text)
{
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
