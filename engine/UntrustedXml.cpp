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
    int depth = 0;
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

        if (StartsWithIgnoringCase (tag, available, "<!--"))
        {
            i = SkipPast (text, i + 4, numBytes, "-->");
            continue;
        }

        if (StartsWithIgnoringCase (tag, available, "<![CDATA["))
        {
            i = SkipPast (text, i + 9, numBytes, "]]>");
            continue;
        }

        if (available > 1 && (tag[1] == '?' || tag[1] == '!'))
        {
            i = SkipPast (text, i + 2, numBytes, ">");
            continue;
        }

        const bool closing = available > 1 && tag[1] == '/';

        if (! closing && ++depth > maxDepth)
            return false;

        // To the end of the tag; a '>' inside a quoted attribute value does not end it.
        char quote = 0;
        char previous = 0;
        ++i;

        for (; i < numBytes; ++i)
        {
            const char c = text[i];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                ++i;
                break;
            }

            previous = c;
        }

        // Closing and empty tags end a level; never below the top, so stray closing tags cannot
        // buy room for deeper nesting further on.
        if ((closing || previous == '/') && depth > 0)
            --depth;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> UntrustedXml::Parse (const juce::String& text, size_t maxBytes)
{
    const auto numBytes = text.getNumBytesAsUTF8();

    if (numBytes > maxBytes || ! IsSafeToParse (text.toRawUTF8(), numBytes))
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
