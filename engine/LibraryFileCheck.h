#pragma once

#include <juce_core/juce_core.h>

// Finds shared libraries that are cut short: an interrupted copy, download or unpacking leaves a
// library whose header still describes the parts the dynamic loader maps, but whose file ends before
// them. The loader accepts it and then touches the missing pages, which ends the whole process with a
// bus error (glibc) instead of an error the caller could report. Only ELF libraries are read (the
// format of Linux); a file that is no ELF library is left to the loader, which refuses it with an
// error of its own.
//
// Threads: any; it only reads files.
class LibraryFileCheck
{
public:
    // Whether the parts of this ELF library that the loader maps all lie within its file. True for a
    // file that is not an ELF library, or whose header cannot be read (the loader refuses those).
    static bool IsWhole (const juce::File& library);

    // The shared libraries (".so") inside a plug-in bundle that are not whole.
    static juce::Array<juce::File> CutShortLibrariesIn (const juce::File& bundle);
};
