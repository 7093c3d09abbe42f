#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The MIDI of one block, written in time order. Each event goes after every event at or before its
// sample position, exactly where juce::MidiBuffer::addEvent puts it and in the same bytes, but an event
// at or after the latest one is appended at once: addEvent walks every event in front of the new one's
// place, so a block of n events cost about n * n / 2 steps (a flood of a few thousand controllers passed
// through a block of 64 samples, or dense NRPN in long blocks, took the block many times its length).
//
// Threads: whichever thread owns the buffer, one at a time; for the block's buffers the audio thread,
// which never allocates here while the events fit the storage reserved beforehand.
class OrderedMidiBuffer
{
public:
    // Storage for this many bytes of events (a juce::MidiBuffer keeps 6 bytes in front of each event's
    // own). Not on the audio thread.
    void Reserve (size_t bytes) { buffer.ensureSize (bytes); }
    void Clear() noexcept { buffer.clear(); }

    // As juce::MidiBuffer::addEvent (data, maxBytes, sampleNumber): the same event in the same place, and
    // the same answer (false for an event of 64 KB or more, which is not added).
    bool Add (const void* data, int maxBytes, int sampleNumber) noexcept;

    const juce::MidiBuffer& Get() const noexcept { return buffer; }

    // Adds every event from sample 0 on to destination, as destination.addEvents (Get(), 0, -1, 0) does:
    // an empty destination takes their bytes as they stand.
    void CopyInto (juce::MidiBuffer& destination) const;

private:
    juce::MidiBuffer buffer;
    // The sample position of the last event in buffer, while it holds any.
    int lastPosition = 0;
};
