#include "engine/MemoryBlockText.h"

namespace
{
// The characters that the framework's decoder takes as one six-bit group each ('+' to 'z'); every
// other character (line breaks from re-wrapping, for instance) is skipped.
bool IsDecodedCharacter (juce::juce_wchar c) noexcept { return c >= '+' && c <= 'z'; }
} // namespace

bool MemoryBlockText::Decode (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes)
{
    const int dot = text.indexOfChar ('.');

    if (dot < 0)
        return false;

    const auto countText = text.substring (0, dot).trim();

    if (countText.isEmpty() || countText.length() > 12 || ! countText.containsOnly ("0123456789"))
        return false;

    const auto count = (juce::uint64) countText.getLargeIntValue();

    if (count > maxBytes)
        return false;

    juce::uint64 groups = 0;

    for (auto p = text.getCharPointer() + (dot + 1); ! p.isEmpty(); ++p)
        if (IsDecodedCharacter (*p))
            ++groups;

    if (count * 8 > groups * 6)
        return false;

    juce::MemoryBlock decoded;

    if (! decoded.fromBase64Encoding (text))
        return false;

    out = std::move (decoded);
    return true;
}
