#include "engine/OrderedMidiBuffer.h"

#include <cstring>
#include <limits>

namespace
{
// The bytes juce::MidiBuffer keeps of an event handed to it with maxBytes bytes: a SysEx up to its end
// marker, a meta event as long as it says, any other message as long as its status byte says, nothing
// for data without a status byte; never more than maxBytes (the first byte is read in any case).
int EventLength (const juce::uint8* data, int maxBytes) noexcept
{
    const auto status = (unsigned int) *data;

    if (status == 0xf0 || status == 0xf7)
    {
        int i = 1;

        while (i < maxBytes)
            if (data[i++] == 0xf7)
                break;

        return i;
    }

    if (status == 0xff)
    {
        if (maxBytes == 1)
            return 1;

        const auto length = juce::MidiMessage::readVariableLengthValue (data + 1, maxBytes - 1);
        return juce::jmin (maxBytes, length.value + 2 + length.bytesUsed);
    }

    if (status >= 0x80)
        return juce::jmin (maxBytes, juce::MidiMessage::getMessageLengthFromFirstByte ((juce::uint8) status));

    return 0;
}

// In front of each event: its sample position and its length.
constexpr int headerBytes = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
} // namespace

bool OrderedMidiBuffer::Add (const void* data, int maxBytes, int sampleNumber) noexcept
{
    // An event before the latest one has its place among the others: the buffer finds it.
    if (! buffer.isEmpty() && sampleNumber < lastPosition)
        return buffer.addEvent (data, maxBytes, sampleNumber);

    const auto* const bytes = static_cast<const juce::uint8*> (data);
    const int numBytes = EventLength (bytes, maxBytes);

    if (numBytes <= 0)
        return true;

    if (numBytes > (int) std::numeric_limits<juce::uint16>::max())
        return false;

    auto& storage = buffer.data;
    const int offset = storage.size();
    storage.insertMultiple (offset, 0, headerBytes + numBytes);

    auto* d = storage.begin() + offset;
    juce::writeUnaligned<juce::int32> (d, sampleNumber);
    juce::writeUnaligned<juce::uint16> (d + sizeof (juce::int32), (juce::uint16) numBytes);
    std::memcpy (d + headerBytes, bytes, (size_t) numBytes);
    lastPosition = sampleNumber;
    return true;
}

void OrderedMidiBuffer::CopyInto (juce::MidiBuffer& destination) const
{
    if (! destination.isEmpty())
    {
        destination.addEvents (buffer, 0, -1, 0);
        return;
    }

    // addEvents leaves out the events before sample 0, which lie in front of all others.
    const auto first = buffer.findNextSamplePosition (0);

    if (first == buffer.cend())
        return;

    const auto* const from = (*first).data - headerBytes;
    destination.data.addArray (from, (int) (buffer.data.end() - from));
}
