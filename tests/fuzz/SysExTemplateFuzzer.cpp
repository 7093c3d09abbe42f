// libFuzzer target: any text as a SysEx template. A template must either be refused or produce
// messages that start with F0, end with F7 and carry only 7-bit bytes in between.

#include "engine/MidiOutManager.h"
#include "engine/SysExTemplate.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Templates reach the engine only as text: from the editor or from stored documents, which are
    // refused unless they are valid UTF-8. The framework's strings assume valid UTF-8 throughout
    // (splitting other bytes into tokens reads out of bounds), so other bytes are no template input.
    const auto* bytes = reinterpret_cast<const char*> (data);

    if (! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return 0;

    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    const SysExTemplate parsed (text);

    static MidiOutManager manager (48000.0);
    manager.SelectDevice ((int) manager.GetDeviceNames().size()); // to the host
    manager.SetOutMode (1);
    manager.SetMsgRate (500);
    manager.SetChannel (1 + (int) (size % 16));
    manager.SetTargetActive (0, 1.0f);
    manager.SetTargetSysEx (text, 0);

    OrderedMidiBuffer buffer;
    buffer.Reserve (1 << 16);

    for (int i = 0; i < 2048; ++i)
    {
        manager.SetTargetValue (0, (float) (i % 97) / 96.0f);
        manager.GenerateMidiForSample (i, buffer);
    }

    for (const auto event : buffer.Get())
    {
        if (! parsed.IsSendable())
            std::abort(); // an unsendable template produced a message

        if (event.numBytes < 2 || event.data[0] != 0xf0 || event.data[event.numBytes - 1] != 0xf7)
            std::abort();

        for (int b = 1; b < event.numBytes - 1; ++b)
            if (event.data[b] >= 0x80)
                std::abort();
    }

    return 0;
}
