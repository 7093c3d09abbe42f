#pragma once

#include <juce_core/juce_core.h>

// The framework's memory-block text form (the byte count in decimal, a full stop, then one character
// per six bits), as preset files and the hosted sequencer's stored state carry it.
//
// The framework's decoder sizes the block from the count before the full stop without looking at
// it: a negative count throws and a huge one allocates gigabytes. Decode checks the count against
// the text that follows before anything is allocated.
//
// Threads: any but the audio thread (it allocates); it keeps no state.
class MemoryBlockText
{
public:
    // Decodes text into out. False, with out untouched, when there is no full stop, the count is not
    // a plain non-negative number, exceeds maxBytes, or is larger than the characters behind the full
    // stop can hold.
    static bool Decode (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes);
};
