#pragma once

// The X display that tests needing a window, a menu or a peer run on (the suite runs under xvfb-run;
// such tests call HasDisplay first and skip without one). Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace testdisplay
{
inline int IgnoreXError (void*, void*)
{
    return 0;
}

// Xvfb runs no window manager, so some window properties JUCE (or a hosted plug-in) asks for are
// refused, and Xlib's default error handler would end the program over them. JUCE installs its lenient
// handler only in standalone apps; the tests act as the host would and ignore such errors. A plug-in's
// own copy of the framework may put the default handler back when its last window goes, so tests that
// host one call this again after every editor opened or closed.
inline void IgnoreXErrors()
{
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<void* (*) (int (*) (void*, void*))> (dlsym (x11, "XSetErrorHandler")))
            setHandler (IgnoreXError);
}

// Whether there is a display to open windows on (ignoring the errors above from now on).
inline bool HasDisplay()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;

    IgnoreXErrors();
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}
} // namespace testdisplay
