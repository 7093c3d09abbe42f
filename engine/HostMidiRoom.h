#pragma once

#include <cstddef>

// What the host can take of one block's MIDI out, counted down as messages are added to it. An LV2 host
// hands the plug-in an atom sequence of a capacity it chooses, in which each message takes a 16-byte time
// stamp and header and its bytes padded to 8; JUCE's VST3 wrapper passes the host at most 2048 events of a
// block. What goes beyond is lost at the end of the block: so a message is added only while the room
// takes it whole, and one that is not added is not taken as sent either (its target sends its latest
// value at its next tick that has room).
//
// Threads: the audio thread only, within one block.
class HostMidiRoom
{
public:
    // JUCE's VST3 wrapper hands the host no more events than this of one block.
    static constexpr int vst3WrapperEvents = 2048;

    static HostMidiRoom Unlimited() noexcept { return {}; }
    // An LV2 atom sequence with this many bytes left for the block's MIDI events.
    static HostMidiRoom Lv2SequenceBytes (size_t bytes) noexcept;
    // This many events, whatever their size.
    static HostMidiRoom Events (size_t count) noexcept;

    // Takes the room of numMessages messages of numBytes each when all of them fit and returns true;
    // otherwise takes nothing and returns false.
    bool Take (int numMessages, int numBytes) noexcept;
    // Takes the room of one message that the host gets in any case (one passed through from the input);
    // one that does not fit leaves no room for anything else.
    void Reserve (int numBytes) noexcept;

    bool IsUnlimited() const noexcept { return unit == Unit::none; }
    size_t Left() const noexcept { return left; }

private:
    enum class Unit { none, lv2Bytes, events };

    size_t CostOf (int numMessages, int numBytes) const noexcept;

    Unit unit = Unit::none;
    size_t left = 0;
};
