#pragma once

// Points HOME at a fresh temporary folder for the life of the object. The framework reads HOME each
// time it resolves the user's folders, so files the code under test writes land there.

#include <juce_core/juce_core.h>
#include <cstdlib>

namespace testhome
{
class TempHome
{
public:
    TempHome()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("olvarin-home", {}, false))
    {
        folder.createDirectory();
        if (const char* old = std::getenv ("HOME"))
            previous = old;
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~TempHome()
    {
        if (previous.isNotEmpty())
            setenv ("HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
        folder.deleteRecursively();
    }

    const juce::File folder;

private:
    juce::String previous;
};
} // namespace testhome
