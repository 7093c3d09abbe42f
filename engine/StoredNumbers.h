#pragma once

#include <juce_core/juce_core.h>
#include <optional>

// Numbers as the stored XML forms (state, presets, settings file) write and read them. Files come
// from anywhere, so every reader refuses what is not a finite number in range instead of passing
// NaN, infinities or wrapped integers on; the caller then uses its default. Writing never depends on
// the process locale, so a state saved under a German locale still reads "0.5", not "0,5".
//
// Threads: any but the audio thread (the text forms allocate); it keeps no state.
class StoredNumbers
{
public:
    // Optional leading white space, an optional sign, then decimal digits up to the first other
    // character. Nothing when there are no digits or the number does not fit an int.
    static std::optional<int> ReadInt (const juce::String& text);
    // The framework's number reading (C locale, prefix); nothing for text without a number or for
    // NaN and infinities.
    static std::optional<double> ReadDouble (const juce::String& text);

    // Attribute readers: a missing, malformed or non-finite value gives fallback.
    static int IntAttribute (const juce::XmlElement* element, const juce::String& name, int fallback);
    static double DoubleAttribute (const juce::XmlElement* element, const juce::String& name, double fallback);
    // As IntAttribute, but a value outside lo..hi also counts as missing.
    static int IntAttributeInRange (const juce::XmlElement* element, const juce::String& name,
                                    int lo, int hi, int fallback);
    // A number attribute truncated toward zero; a value that no int holds also counts as missing.
    static int TruncatedAttribute (const juce::XmlElement* element, const juce::String& name, int fallback);
    static juce::String StringAttribute (const juce::XmlElement* element, const juce::String& name,
                                         const juce::String& fallback = {});

    // Up to 20 significant digits in the shortest general form: 1.0 gives "1", 0.5 gives "0.5", and a
    // single-precision value keeps its whole double expansion, so it reads back bit for bit.
    static juce::String FormatDouble (double value);
};
