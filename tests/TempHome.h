#pragma once

// Points HOME at a fresh temporary folder for the life of the object. The framework reads HOME each
// time it resolves the user's folders, so files the code under test writes land there.
//
// The folder is created atomically under a unique name: ctest runs each test in its own process, in
// parallel, and a name that was merely free when looked at could be taken (and later deleted) by
// another test meanwhile.

#include <juce_core/juce_core.h>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace testhome
{
class TempHome
{
public:
    TempHome() : folder (CreateUniqueFolder())
    {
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
    static juce::File CreateUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("olvarin-home-XXXXXX").getFullPathName().toStdString();
        // Without its own folder a test would write into the real user's settings.
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary home folder");
        return juce::File (pattern);
    }

    juce::String previous;
};
} // namespace testhome
