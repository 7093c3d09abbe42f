// libFuzzer target: arbitrary bytes as the shared settings file. Every reader must give a usable
// value, and a writer must either keep the file's other settings or leave an unreadable file alone.
// Run with HOME pointed at a scratch folder: the settings file lives there.

#include "engine/CustomSettingsFile.h"
#include "tests/fuzz/FuzzEnvironment.h"
#include "tests/fuzz/FuzzTarget.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzEnvironment::Get();

    const auto settings = GetSettingsFile();
    settings.getParentDirectory().createDirectory();
    settings.replaceWithData (data, size);

    const auto scale = ReadUiScale();

    if (! std::isfinite (scale) || scale < 0.5f)
        std::abort(); // the interface cannot be shown at this scale

    const auto audioCv = ReadAudioCvEnabled();
    const auto externalWindow = ReadExtWindowEnabled();

    WriteUiScale (1.25f);

    // The writer rewrote the file, keeping the settings it does not own, or left it untouched.
    juce::MemoryBlock after;
    settings.loadFileAsData (after);

    if (after != juce::MemoryBlock (data, size)
        && (ReadAudioCvEnabled() != audioCv || ReadExtWindowEnabled() != externalWindow))
        std::abort();

    return 0;
}
