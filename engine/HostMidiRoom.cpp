#include "engine/HostMidiRoom.h"

namespace
{
// An LV2 atom event: a 64-bit time stamp, then the atom header (size and type, 32 bits each), then the
// body padded to 64 bits.
constexpr size_t lv2EventHeaderBytes = 16;

constexpr size_t PaddedTo8 (size_t bytes) noexcept { return (bytes + 7) & ~(size_t) 7; }
} // namespace

HostMidiRoom HostMidiRoom::Lv2SequenceBytes (size_t bytes) noexcept
{
    HostMidiRoom room;
    room.unit = Unit::lv2Bytes;
    room.left = bytes;
    return room;
}

HostMidiRoom HostMidiRoom::Events (size_t count) noexcept
{
    HostMidiRoom room;
    room.unit = Unit::events;
    room.left = count;
    return room;
}

size_t HostMidiRoom::CostOf (int numMessages, int numBytes) const noexcept
{
    const auto messages = (size_t) (numMessages > 0 ? numMessages : 0);
    const auto bytes = (size_t) (numBytes > 0 ? numBytes : 0);
    return unit == Unit::lv2Bytes ? messages * (lv2EventHeaderBytes + PaddedTo8 (bytes)) : messages;
}

bool HostMidiRoom::Take (int numMessages, int numBytes) noexcept
{
    if (unit == Unit::none)
        return true;

    const auto cost = CostOf (numMessages, numBytes);

    if (cost > left)
        return false;

    left -= cost;
    return true;
}

void HostMidiRoom::Reserve (int numBytes) noexcept
{
    if (! Take (1, numBytes))
        left = 0;
}
