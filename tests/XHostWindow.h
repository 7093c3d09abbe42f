#pragma once

// A plain X window of another client, standing for a host's window that holds the plug-in's editor:
// it maps itself at the top-left of the screen and notes every key event that reaches it. Xlib is
// looked up at run time and kept out of this header, so that no X name meets the framework's.
// One thread (the test's).

#include <string>
#include <vector>

class XHostWindow
{
public:
    XHostWindow (int width, int height);
    ~XHostWindow();

    XHostWindow (const XHostWindow&) = delete;
    XHostWindow& operator= (const XHostWindow&) = delete;

    bool IsOpen() const noexcept { return id != 0; }
    // The X window's id, for juce::Component::addToDesktop.
    void* NativeHandle() const noexcept { return reinterpret_cast<void*> (id); }

    // The key events that reached the window since the last call, oldest first, as "press space",
    // "release Return" (the key's name for the keyboard's first level).
    std::vector<std::string> TakeKeyEvents();

private:
    void* x11 = nullptr;
    void* display = nullptr;
    unsigned long id = 0;
};
