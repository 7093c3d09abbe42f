#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The two typefaces compiled into the plug-in, loaded from memory once per process.

    Kept until JUCE shuts down (after every look-and-feel that hands them out is gone), so editors
    that open and close repeatedly never reload the font files.

    Threads: made by the first caller of getInstance (the look-and-feel's typeface lookup on the
    message thread); JUCE's singleton guard serialises that creation, and the two typefaces never
    change afterwards.
*/
class EmbeddedTypefaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces();
    ~EmbeddedTypefaces() override;

    /** Bitstream Vera Sans Mono: the face of all text. */
    juce::Typeface::Ptr GetMonospace() const;
    /** The condensed display face. */
    juce::Typeface::Ptr GetCondensed() const;

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)

private:
    const juce::Typeface::Ptr monospace;
    const juce::Typeface::Ptr condensed;

    JUCE_DECLARE_NON_COPYABLE (EmbeddedTypefaces)
};
