#pragma once

#include <juce_graphics/juce_graphics.h>

class UIRoutingPinDown;

/** One patch cable of the routing view, from a source jack to a destination jack.

    The jacks belong to the view. `hitPath`, a wide outline of the drawn curve used to find the cable
    under the pointer, is built the first time the cable is painted. Message thread only.
*/
struct RoutingCable
{
    UIRoutingPinDown* sourcePin = nullptr;
    UIRoutingPinDown* destinationPin = nullptr;
    juce::Path hitPath;
    bool hovered = false;
};
