#pragma once

// Synthesised mouse gestures on a waveform editor, delivered the way JUCE delivers them: to the
// component under the mouse first, then to the editor, which listens to every handle's events.
// Positions are given in the editor's pixels and converted into the target's coordinates at each
// event, as they would be for a handle that moves under the mouse.

#include "TestMouse.h"

#include "ui/panels/WaveformEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace wavetest
{
class EditorMouse
{
public:
    explicit EditorMouse (WaveformEditor& editorIn) : editor (editorIn) {}

    void Down (juce::Component& target, juce::Point<float> at, int clicks = 1)
    {
        component = &target;
        downAt = at;
        numClicks = clicks;
        dragged = false;
        downTime = juce::Time (juce::Time::currentTimeMillis());
        Deliver (&juce::MouseListener::mouseDown, Make (at));
    }

    void DragTo (juce::Point<float> at)
    {
        dragged = true;
        lastAt = at;
        Deliver (&juce::MouseListener::mouseDrag, Make (at));
    }

    void Up (juce::Point<float> at)
    {
        Deliver (&juce::MouseListener::mouseUp, Make (at));
        component = nullptr;
    }

    void Up() { Up (dragged ? lastAt : downAt); }

    // A press and release in place, counted as the clicks-th click of a series.
    void Click (juce::Component& target, juce::Point<float> at, int clicks = 1)
    {
        Down (target, at, clicks);
        Up (at);
    }

    void DoubleClick (juce::Component& target, juce::Point<float> at)
    {
        Click (target, at, 1);
        Click (target, at, 2);
    }

    void Drag (juce::Component& target, juce::Point<float> from, juce::Point<float> to, int clicks = 1)
    {
        Down (target, from, clicks);
        DragTo (to);
        Up (to);
    }

    // The centre of a handle in the editor's pixels.
    static juce::Point<float> CentreOf (const juce::Component& handle)
    {
        return handle.getBounds().getCentre().toFloat();
    }

private:
    juce::MouseEvent Make (juce::Point<float> at) const
    {
        const auto position = component->getLocalPoint (&editor, at);
        const auto downPosition = component->getLocalPoint (&editor, downAt);
        return testmouse::MouseEventOn (*component, position, downPosition, numClicks, testmouse::LeftButton(),
                                        dragged, downTime);
    }

    void Deliver (void (juce::MouseListener::*method) (const juce::MouseEvent&), const juce::MouseEvent& e)
    {
        auto* target = component;
        (target->*method) (e);

        // The handle may be gone after the editor handled the event: only the editor is called now.
        if (target != &editor)
            (editor.*method) (e);
    }

    WaveformEditor& editor;
    juce::Component* component = nullptr;
    juce::Point<float> downAt, lastAt;
    juce::Time downTime;
    int numClicks = 1;
    bool dragged = false;
};
} // namespace wavetest
