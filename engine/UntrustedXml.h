#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// XML documents read from outside (host state, preset files, the settings file). The framework's
// parser trusts its input: a document type with an entity that expands into itself makes it loop
// while memory grows, and deep nesting is parsed by recursion. This reader refuses both before the
// parser sees the text, so a hostile document costs no more than a linear scan.
class UntrustedXml
{
public:
    // No stored form nests deeper than a handful of levels.
    static constexpr int maxDepth = 32;

    // The document element, or null for text that is not XML, declares a document type or entities,
    // nests deeper than maxDepth, or is longer than maxBytes (UTF-8).
    static std::unique_ptr<juce::XmlElement> Parse (const juce::String& text, size_t maxBytes);
    // The same for a file; null when it cannot be read or is larger than maxBytes.
    static std::unique_ptr<juce::XmlElement> ParseFile (const juce::File& file, size_t maxBytes);

    // True when the text has no document type or entity declaration and no element nesting deeper
    // than maxDepth; only then is it handed to the parser.
    static bool IsSafeToParse (const char* utf8, size_t numBytes);
};
