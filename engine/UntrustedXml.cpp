#include "engine/UntrustedXml.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
bool StartsWithIgnoringCase (const char* text, size_t available, const char* prefix)
{
    const auto length = std::strlen (prefix);

    if (available < length)
        return false;

    for (size_t i = 0; i < length; ++i)
        if (juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) text[i])
            != juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) (unsigned char) prefix[i]))
            return false;

    return true;
}

// Position just behind the terminator, or the end of the text when there is none.
size_t SkipPast (const char* text, size_t from, size_t numBytes, const char* terminator)
{
    const auto length = std::strlen (terminator);

    for (size_t i = from; i + length <= numBytes; ++i)
        if (std::memcmp (text + i, terminator, length) == 0)
            return i + length;

    return numBytes;
}

// Whether the character reference at text[from] ("&#") is digits closed by ';', decimal or after an
// 'x' hexadecimal, as every writer puts it. The parser reads a hexadecimal one up to the character
// after its digits and steps over that one too: a reference that the text ends in ("&#x", "&#x4")
// sent it past the end of the text.
bool IsClosedReference (const char* text, size_t from, size_t numBytes) noexcept
{
    size_t i = from + 2;
    const bool hex = i < numBytes && (text[i] == 'x' || text[i] == 'X');

    if (hex)
        ++i;

    const size_t firstDigit = i;

    while (i < numBytes && (hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) text[i]) >= 0
                                : (text[i] >= '0' && text[i] <= '9')))
        ++i;

    return i > firstDigit && i < numBytes && text[i] == ';';
}

// UTF-8 as the standard defines it. The framework's own check lets through characters written in more
// bytes than they need, surrogates and the like; its string functions then measure and copy such text
// inconsistently (taking part of a string wrote past the new one), so none of it gets in.
bool IsWellFormedUtf8 (const char* text, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < numBytes;)
    {
        const unsigned lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        // The bytes that follow the lead, and the range of the first of them, which rules out the
        // overlong forms, the surrogates and anything above U+10FFFF.
        size_t following = 0;
        unsigned low = 0x80, high = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)       following = 1;
        else if (lead == 0xe0)                  { following = 2; low = 0xa0; }
        else if (lead == 0xed)                  { following = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  following = 2;
        else if (lead == 0xf0)                  { following = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  following = 3;
        else if (lead == 0xf4)                  { following = 3; high = 0x8f; }
        else                                    return false;

        if (numBytes - i <= following || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (size_t k = 2; k <= following; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += following + 1;
    }

    return true;
}

// Earlier versions kept a VCA title's code points that are not characters (a lone surrogate, or a
// number past U+10FFFF, as a paste from a program that writes a broken encoding leaves them) and
// stored them as the framework's writer stores every code point beyond ASCII: as a decimal reference.
// Such a title is now kept with U+FFFD in their place, and its stored references are read the same
// way, so those projects and presets open with their patch. The framework's strings hold code points
// up to 0x1fffff, so no writer put a larger number; that, and every hexadecimal form, stays refused.
constexpr juce::uint32 largestStoredCodePoint = 0x1fffff;
const char* const replacementReference = "&#65533;";

bool IsStoredNonCharacter (juce::uint32 code) noexcept
{
    return (code >= 0xd800 && code <= 0xdfff) || (code > 0x10ffff && code <= largestStoredCodePoint);
}

// The text with each decimal reference to a stored non-character replaced by U+FFFD's; the text
// itself when it has none. Called once every reference is known to be closed (IsSafeToParse).
juce::String WithStoredNonCharactersReplaced (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();
    std::string replaced;
    size_t copiedUpTo = 0;

    for (size_t i = 0; i + 2 < numBytes; ++i)
    {
        if (bytes[i] != '&' || bytes[i + 1] != '#')
            continue;

        juce::uint32 code = 0;
        size_t end = i + 2;

        for (; end < numBytes && bytes[end] >= '0' && bytes[end] <= '9'; ++end)
            code = juce::jmin (code * 10 + (juce::uint32) (bytes[end] - '0'), largestStoredCodePoint + 1);

        if (end == i + 2 || end >= numBytes || bytes[end] != ';' || ! IsStoredNonCharacter (code))
            continue;

        replaced.append (bytes + copiedUpTo, i - copiedUpTo).append (replacementReference);
        copiedUpTo = end + 1;
        i = end;
    }

    if (copiedUpTo == 0)
        return text;

    replaced.append (bytes + copiedUpTo, numBytes - copiedUpTo);
    return juce::String::fromUTF8 (replaced.data(), (int) replaced.size());
}

// The parser turns a character reference into a character without asking whether it is one: a number
// past the last code point, a surrogate or a "number" with letters in it becomes bytes that are not
// UTF-8, which the framework's string functions then read past the end of. Every value the parser
// made (a text element's text is an attribute of its own) is checked; what earlier versions stored
// is replaced before the parse, so a document with any other such reference is refused as a whole.
bool ValuesAreWellFormed (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending { &root };

    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        for (int i = 0; i < element->getNumAttributes(); ++i)
        {
            const auto& value = element->getAttributeValue (i);

            if (! IsWellFormedUtf8 (value.toRawUTF8(), value.getNumBytesAsUTF8()))
                return false;
        }

        for (const auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return true;
}
} // namespace

bool UntrustedXml::IsSafeToParse (const char* text, size_t numBytes)
{
    bool rootStarted = false;
    int numTags = 0;
    size_t i = 0;

    while (i < numBytes)
    {
        if (text[i] == '&' && i + 1 < numBytes && text[i + 1] == '#' && ! IsClosedReference (text, i, numBytes))
            return false;

        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const char* tag = text + i;
        const size_t available = numBytes - i;

        if (StartsWithIgnoringCase (tag, available, "<!DOCTYPE") || StartsWithIgnoringCase (tag, available, "<!ENTITY"))
            return false;

        // Every '<' may open one more level of the parser's recursion; counting them all bounds it
        // however the parser reads a damaged document.
        if (++numTags > maxTags)
            return false;

        // Before the root element come only the declaration, instructions and comments, which the
        // parser skips to their ends just as this scan does. A processing instruction anywhere
        // after that start is refused: followed by text inside an element, it sends the parser
        // round in a loop, and no stored form has one.
        if (! rootStarted && StartsWithIgnoringCase (tag, available, "<?"))
        {
            i = SkipPast (text, i + 2, numBytes, "?>");
            continue;
        }

        if (! rootStarted && StartsWithIgnoringCase (tag, available, "<!--"))
        {
            i = SkipPast (text, i + 4, numBytes, "-->");
            continue;
        }

        if (StartsWithIgnoringCase (tag, available, "<?"))
            return false;

        rootStarted = true;
        ++i;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> UntrustedXml::Parse (const juce::String& text, size_t maxBytes)
{
    const auto numBytes = text.getNumBytesAsUTF8();

    // The parser can loop for ever on byte sequences that are not UTF-8, so those are refused too.
    if (numBytes > maxBytes || ! IsWellFormedUtf8 (text.toRawUTF8(), numBytes)
        || ! IsSafeToParse (text.toRawUTF8(), numBytes))
        return nullptr;

    juce::XmlDocument document (WithStoredNonCharactersReplaced (text));
    auto element = document.getDocumentElement();
    return element != nullptr && ValuesAreWellFormed (*element) ? std::move (element) : nullptr;
}

std::unique_ptr<juce::XmlElement> UntrustedXml::ParseUtf8 (const char* bytes, size_t numBytes, size_t maxBytes)
{
    if (numBytes > maxBytes || ! IsWellFormedUtf8 (bytes, numBytes))
        return nullptr;

    return Parse (juce::String::fromUTF8 (bytes, (int) numBytes), maxBytes);
}

std::unique_ptr<juce::XmlElement> UntrustedXml::ParseFile (const juce::File& file, size_t maxBytes)
{
    if (! file.existsAsFile() || file.getSize() < 0 || (juce::uint64) file.getSize() > maxBytes)
        return nullptr;

    juce::MemoryBlock content;

    if (! file.loadFileAsData (content) || content.getSize() > maxBytes)
        return nullptr;

    const auto* bytes = static_cast<const unsigned char*> (content.getData());
    const auto size = content.getSize();

    // UTF-16 (with its byte order mark) is converted by the framework; anything else is UTF-8, checked
    // as bytes, after a byte order mark if there is one.
    if (size >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff)))
        return Parse (juce::String::createStringFromData (bytes, (int) size), maxBytes);

    const size_t bom = size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf ? 3 : 0;
    return ParseUtf8 (reinterpret_cast<const char*> (bytes) + bom, size - bom, maxBytes);
}
