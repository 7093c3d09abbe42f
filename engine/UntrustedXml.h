#pragma once

#include <juce_core/juce_core.h>
#include <memory>

// XML documents read from outside (host state, preset files, the settings file). The framework's
// parser trusts its input: a document type with an entity that expands into itself makes it loop
// while memory grows, bytes that are not UTF-8 or a processing instruction followed by text inside
// an element make it loop for ever, a character reference that the text ends in sends it past the
// end, one that names no character becomes bytes that are not UTF-8, and nesting is parsed by
// recursion, one level per tag. This reader refuses all of these (the last but one after the parse,
// the others before the parser sees the text), so a hostile document costs no more than a linear
// scan and a shallow recursion.
//
// Threads: any but the audio thread (it allocates); it keeps no state.
class UntrustedXml
{
public:
    // The largest stored form (the plug-in state) has about a hundred tags; the cap keeps the
    // parser's recursion shallow enough for any host thread's stack.
    static constexpr int maxTags = 256;

    // The document element, or null for text that is not XML or not well-formed UTF-8 (no overlong
    // forms, surrogates or characters above U+10FFFF), declares a document type or entities, has a
    // character reference that is not digits closed by ';' or that names no character, has a
    // processing instruction after its root element starts, has more than maxTags tags, or is longer
    // than maxBytes (UTF-8). A decimal reference to a surrogate or to a number from U+110000 up to
    // 0x1fffff, which earlier versions stored for such code points in a title, reads as U+FFFD.
    static std::unique_ptr<juce::XmlElement> Parse (const juce::String& text, size_t maxBytes);
    // The same for bytes meant as UTF-8, checked before they become a string: the framework's string
    // takes bytes that are not UTF-8 apart and puts them together again in forms its parser then reads
    // past the end of.
    static std::unique_ptr<juce::XmlElement> ParseUtf8 (const char* bytes, size_t numBytes, size_t maxBytes);
    // The same for a file; null when it cannot be read or is larger than maxBytes.
    static std::unique_ptr<juce::XmlElement> ParseFile (const juce::File& file, size_t maxBytes);

    // True when the text passes the structural checks of Parse; only then is it parsed.
    static bool IsSafeToParse (const char* utf8, size_t numBytes);
};
