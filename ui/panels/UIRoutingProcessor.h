#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"
#include "ui/panels/RoutingCable.h"
#include "ui/panels/UIRoutingPinDown.h"

#include <array>
#include <memory>
#include <vector>

/** The routing view: a row of jacks along the top edge and one along the bottom edge for the module
    outputs and inputs of the routing matrix, joined by patch cables.

    The user connects a source and a destination by dragging from one jack to the other (or clicking
    one and then the other) and removes a cable by double-clicking it. Every change is reported to the
    listeners as ComponentParamChanged (view, route number, source number), 0 for a removed cable. The
    cables exist only here: the main panel rebuilds them from the routing parameters with ClearCables
    and SetParamFromProcessor, which reports each cable like a user connection.

    Message thread only: the main panel's calls, the mouse callbacks (the view listens to the mouse
    events of every jack) and paint.
*/
class UIRoutingProcessor : public juce::Component
{
public:
    static constexpr int numPins = 39;

    UIRoutingProcessor();
    ~UIRoutingProcessor() override;

    void AddListener (ComponentParamChangedListener* listener);

    // Joins a source jack to a destination jack, replacing the destination's cable; nothing happens for
    // a null jack, two jacks of one kind or a pair that is already joined.
    void ConnectJacks (UIRoutingPinDown* source, UIRoutingPinDown* destination);
    // Removes the cable that ends at this destination, if there is one, and reports (route, 0).
    void DisconnectJack (UIRoutingPinDown* destination);
    // Removes every cable without reporting anything.
    void ClearCables();
    // Shows a stored route as a cable; a route or source without a jack shows nothing.
    void SetParamFromProcessor (int route, int source);
    // Cables are drawn permanently while active, otherwise only while a button is held on the view.
    // Leaving the view ends a click-to-connect that waits for its second jack.
    void SetRoutingViewActive (bool active);

    //==========================================================================
    // Read-only views for the main panel and tests
    const std::vector<RoutingCable>& GetCables() const noexcept { return cables; }
    UIRoutingPinDown* FindSourcePin (int sourceNumber) const noexcept;
    UIRoutingPinDown* FindDestinationPin (int routeNumber) const noexcept;
    UIRoutingPinDown* GetPin (int index) const noexcept;
    bool IsRoutingViewActive() const noexcept { return routingViewActive; }
    bool IsDragging() const noexcept { return dragging; }

    //==========================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    struct PinPlace
    {
        int x, y, isSource, flipped, pinId;
    };
    static const std::array<PinPlace, numPins> pinTable;

    // The jack an event came from, or null when it came from the view itself (or anything else).
    UIRoutingPinDown* PinOf (const juce::MouseEvent&) const noexcept;
    // Joins two jacks in either order: the source goes first.
    void ConnectEitherWay (UIRoutingPinDown* a, UIRoutingPinDown* b);
    void ClearDrag() noexcept;
    juce::Path CurveBetween (juce::Point<float> start, float control1X, float control2X, juce::Point<float> end) const;
    juce::Path CableCurve (const RoutingCable&) const;
    void DrawCables (juce::Graphics&, juce::Colour (*colourOf) (const RoutingCable&));

    ComponentParamBroadcaster listeners;
    std::vector<RoutingCable> cables;
    std::array<std::unique_ptr<UIRoutingPinDown>, numPins> pins;
    UIRoutingPinDown* heldPin = nullptr;
    juce::Point<juce::int16> dragStart, dragEnd;
    bool dragging = false;
    bool dragLineVisible = false;
    bool routingViewActive = false;
    bool showCablesWhilePressed = false;
    // The height the cables' hit outlines were built for.
    int outlineHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIRoutingProcessor)
};
