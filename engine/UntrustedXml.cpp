#include "engine/UntrustedXml.h"

#include <cstring>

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
} // namespace

bool UntrustedXml::IsSafeToParse (const char* text, size_t numBytes)
{
    bool rootStarted = false;
    int numTags = 0;
    size_t i = 0;

    while (i < numBytes)
    {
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
    if (numBytes > maxBytes || ! juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), (int) numBytes)
        || ! IsSafeToParse (text.toRawUTF8(), numBytes))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

std::unique_ptr<juce::XmlElement> UntrustedXml::ParseFile (const juce::File& file, size_t maxBytes)
{
    if (! file.existsAsFile() || file.getSize() < 0 || (juce::uint64) file.getSize() > maxBytes)
        return nullptr;

    juce::MemoryBlock content;

    if (! file.loadFileAsData (content) || content.getSize() > maxBytes)
        return nullptr;

    return Parse (juce::String::createStringFromData (content.getData(), (int) content.getSize()), maxBytes);
}
