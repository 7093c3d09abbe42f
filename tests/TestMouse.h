#pragma once

// Synthesised mouse input, both ways the tests use it:
//  - events made here and handed to a component's own mouse methods (headless, no display needed):
//    MouseEventOn and the gestures built on it;
//  - PeerMouse, events sent in through a window's peer as the windowing system sends them, so that
//    JUCE itself finds the component under the pointer, sends drags and the release to the pressed
//    component, tells its mouse listeners and counts double clicks (needs an X display: call
//    testdisplay::HasDisplay first and skip without one).
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testmouse
{
inline juce::ModifierKeys LeftButton()
{
    return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
}

// A mouse event on the component at position (in its own coordinates), the button having gone down at
// downPosition at downTime, counted as the clicks-th click of a series.
inline juce::MouseEvent MouseEventOn (juce::Component& component, juce::Point<float> position,
                                      juce::Point<float> downPosition, int clicks, juce::ModifierKeys mods,
                                      bool dragged, juce::Time downTime)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, juce::Time::getCurrentTime(),
                             downPosition, downTime, clicks, dragged);
}

// The same, pressed just now, and counted as dragged when the mouse is away from where it was pressed.
inline juce::MouseEvent MouseEventOn (juce::Component& component, juce::Point<float> position = {},
                                      juce::Point<float> downPosition = {}, int clicks = 1,
                                      juce::ModifierKeys mods = LeftButton())
{
    return MouseEventOn (component, position, downPosition, clicks, mods, position != downPosition,
                         juce::Time::getCurrentTime());
}

inline juce::Point<float> CentreOf (const juce::Component& component)
{
    return component.getLocalBounds().getCentre().toFloat();
}

// A press and release in place.
inline void ClickAt (juce::Component& component, juce::Point<float> at)
{
    const auto event = MouseEventOn (component, at, at);
    component.mouseDown (event);
    component.mouseUp (event);
}

inline void DoubleClick (juce::Component& component)
{
    const auto centre = CentreOf (component);
    component.mouseDoubleClick (MouseEventOn (component, centre, centre, 2));
}

// Hover events as the component under the pointer sends them to its mouse listeners: the component
// itself and every parent.
inline void Hover (juce::Component& component, bool enter)
{
    const auto e = MouseEventOn (component, { 1.0f, 1.0f }, { 1.0f, 1.0f }, 0);

    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (enter)
            c->mouseEnter (e);
        else
            c->mouseExit (e);
    }
}

// A drag across a knob: press at its centre, move up by pixels in four steps, release.
inline void DragKnob (juce::Slider& knob, float pixelsUp)
{
    auto& component = static_cast<juce::Component&> (knob);
    const auto start = CentreOf (knob);
    component.mouseDown (MouseEventOn (knob, start, start));

    for (int step = 1; step <= 4; ++step)
        component.mouseDrag (MouseEventOn (knob, start.translated (0.0f, -pixelsUp * (float) step / 4.0f), start));

    component.mouseUp (MouseEventOn (knob, start.translated (0.0f, -pixelsUp), start));
}

//==============================================================================
// The mouse through a window's peer. The window component is put on the desktop for the object's life;
// positions are in its own coordinates.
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
        Pause (2000);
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

    void Move (juce::Point<int> p) { Send (p, {}); }
    void Press (juce::Point<int> p) { Send (p, LeftButton()); }
    void DragTo (juce::Point<int> p) { Send (p, LeftButton()); }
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

    // Press at `from`, move there in `steps` even steps with the button held, release there.
    void Drag (juce::Point<int> from, juce::Point<int> to, int steps = 2)
    {
        Move (from);
        Press (from);
        for (int step = 1; step <= steps; ++step)
            DragTo ((from * (steps - step) + to * step) / steps);
        Release (to);
    }

    // A drag up from the centre of a component inside the window, in four steps.
    void DragUp (juce::Component& target, int pixels)
    {
        const auto centre = CentreOf (target);
        Drag (centre, centre.translated (0, -pixels), 4);
    }

    // The centre of a component inside the window, in the window's coordinates.
    juce::Point<int> CentreOf (juce::Component& target) const
    {
        return window.getLocalPoint (&target, target.getLocalBounds().getCentre());
    }

    void Move (juce::Component& target) { Move (CentreOf (target)); }
    void Click (juce::Component& target) { Click (CentreOf (target)); }

    // Lets time pass between events, so that presses at one place do not count as a series of clicks.
    void Pause (int milliseconds) { Clock() += milliseconds; }

private:
    // One clock for every PeerMouse, as the mouse source JUCE keeps is one for the whole process.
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
