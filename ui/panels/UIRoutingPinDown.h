#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One jack of the routing view: a small plug body with an arrow that shows the signal's direction.

    A source jack stands for a module output, a destination jack for a module input; `pinId` is the
    engine's number for it (source number or route number). The jack handles no mouse events itself:
    the routing view listens to them. Message thread only.
*/
class UIRoutingPinDown : public juce::Component
{
public:
    static constexpr int jackWidth = 12;
    static constexpr int jackHeight = 14;

    UIRoutingPinDown();
    ~UIRoutingPinDown() override;

    void SetIsSource (int source);
    int IsSource() const noexcept { return isSource; }
    // 0 for the top row (rounded end up), 1 for the bottom row (rounded end down); rebuilds the shapes
    // from the current kind, so it must follow SetIsSource.
    void SetFlipped (int flippedRow);
    int GetFlipped() const noexcept { return flipped; }
    void SetPinId (int id) noexcept { pinId = id; }
    int GetPinId() const noexcept { return pinId; }
    void SetConnected (bool isConnected);
    bool IsConnected() const noexcept { return connected; }

    // Whether the arrow points up (towards the top of the view).
    bool ArrowPointsUp() const noexcept { return arrowUp; }

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void BuildShapes (bool roundedEndDown, bool arrowPointsUp);

    int isSource = 0;
    int flipped = 0;
    int pinId = 0;
    bool connected = false;
    bool arrowUp = false;
    juce::Path bodyPath, arrowPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIRoutingPinDown)
};
