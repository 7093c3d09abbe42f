// libFuzzer target: arbitrary bytes as the state blob a host gives back. A blob that cannot be read
// must leave the patch exactly as it was; whatever came in, the patch must still save.

#include "engine/PluginState.h"
#include "tests/fuzz/FuzzEnvironment.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& processor = FuzzEnvironment::Get().processor;

    juce::MemoryBlock before;
    processor.getStateInformation (before);

    if (! PluginState::Read (processor, data, (int) size))
    {
        juce::MemoryBlock after;
        processor.getStateInformation (after);

        if (after != before)
            std::abort(); // a refused blob changed the patch
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    return 0;
}
