#pragma once

// Drives a component with the mouse as the windowing system does: the component is put on the desktop
// and mouse events go in through its peer, so JUCE itself finds the component under the pointer, sends
// drags and the release to the pressed component, tells its mouse listeners and counts double clicks.
// Needs an X display (the test suite runs under xvfb-run); tests call HasDisplay first and skip
// without one.

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

namespace testmouse
{
inline int IgnoreXError (void*, void*)
{
    return 0;
}

// Xvfb runs no window manager, so some window properties JUCE sets are refused; the test acts as the
// host would and ignores such errors instead of letting Xlib end the program.
inline bool HasDisplay()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return false;

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<void* (*) (int (*) (void*, void*))> (dlsym (x11, "XSetErrorHandler")))
            setHandler (IgnoreXError);

    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

class PeerMouse
{
public:
    explicit PeerMouse (juce::Component& windowToUse) : window (windowToUse)
    {
        window.setTopLeftPosition (0, 0);
        window.setVisible (true);
        window.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        peer = window.getPeer();
        // The mouse source remembers its last click; a pause keeps one test's clicks from pairing with
        // the next test's into a double click.
        Clock() += 2000;
        // The mouse source also remembers where it was: start away from the window, so the first
        // move of a test is a move even onto the point where the last test ended.
        Send (offWindow, {});
    }

    ~PeerMouse()
    {
        Send (offWindow, {});
        window.removeFromDesktop();
    }

    bool IsReady() const noexcept { return peer != nullptr; }

    // Positions are in the window component's own coordinates.
    void Move (juce::Point<int> p) { Send (p, {}); }
    void Press (juce::Point<int> p) { Send (p, leftButton()); }
    void DragTo (juce::Point<int> p) { Send (p, leftButton()); }
    void Release (juce::Point<int> p) { Send (p, {}); }

    void Click (juce::Point<int> p)
    {
        Move (p);
        Press (p);
        Release (p);
    }

    void DoubleClick (juce::Point<int> p)
    {
        Click (p);
        Press (p);
        Release (p);
    }

    // Press at `from`, move half-way and on to `to` with the button held, release there.
    void Drag (juce::Point<int> from, juce::Point<int> to)
    {
        Move (from);
        Press (from);
        DragTo ((from + to) / 2);
        DragTo (to);
        Release (to);
    }

private:
    static juce::ModifierKeys leftButton() { return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier); }

    static juce::int64& Clock()
    {
        static juce::int64 clock = juce::Time::currentTimeMillis();
        return clock;
    }

    void Send (juce::Point<int> p, juce::ModifierKeys mods)
    {
        if (peer == nullptr)
            return;

        Clock() += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                Clock());
    }

    juce::Component& window;
    juce::ComponentPeer* peer = nullptr;
    static constexpr juce::Point<int> offWindow { -1000, -1000 };
};
} // namespace testmouse
