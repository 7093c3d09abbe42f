#pragma once

#include <juce_core/juce_core.h>

// Writes a stored XML document (a preset, the settings file) over a file as a whole, the way the
// framework's XmlElement::writeTo writes it (the XML declaration, UTF-8, lines wrapped at 60), into a
// temporary file beside it that then replaces it.
//
// The framework's own writer trusts the stream: a write cut short (a full disk, a quota) does not
// always fail the stream, so a truncated temporary file replaced a whole one and the write still
// counted as done. Here the temporary file must hold every byte before it replaces anything.
// Any thread; the caller keeps others off the same file.
class XmlFileWriter
{
public:
    // True when file now holds document. False, with file as it was (or still absent), otherwise.
    static bool WriteOver (const juce::XmlElement& document, const juce::File& file);
};
