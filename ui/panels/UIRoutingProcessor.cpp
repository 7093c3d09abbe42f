#include "ui/panels/UIRoutingProcessor.h"

#include <limits>

namespace
{
constexpr int topRow = 0;
constexpr int bottomRow = 190;
constexpr float anchorOffset = 6.0f;
constexpr float cableThickness = 1.0f;
// Wide enough to catch a cable with the pointer without aiming at its one-pixel line.
constexpr float hitOutlineThickness = 10.0f;
constexpr float hoverTolerance = 1.0f;

constexpr juce::uint32 cableColour = 0xffffffff;
constexpr juce::uint32 hoveredCableColour = 0xff4dc1eb;
constexpr juce::uint32 pressedCableColour = 0x40ffffff;
constexpr juce::uint32 dragLineColour = 0xffffffff;

juce::Point<juce::int16> ToShortPoint (juce::Point<int> p) noexcept
{
    // The pointer may be dragged far outside the view; keep the stored ends representable.
    constexpr int lo = std::numeric_limits<juce::int16>::min();
    constexpr int hi = std::numeric_limits<juce::int16>::max();
    return { (juce::int16) juce::jlimit (lo, hi, p.x), (juce::int16) juce::jlimit (lo, hi, p.y) };
}

juce::Point<float> Anchor (const UIRoutingPinDown& pin) noexcept
{
    return pin.getPosition().toFloat() + juce::Point<float> (anchorOffset, anchorOffset);
}
} // namespace

// Top row: MIDI sources, the LFOs' FM inputs and outputs, slopes, envelopes and the sequencer's
// outputs; bottom row: each VCA's two sources, output and control, then the crossfader's.
const std::array<UIRoutingProcessor::PinPlace, UIRoutingProcessor::numPins> UIRoutingProcessor::pinTable { {
    { 16, topRow, 1, 0, 21 }, { 40, topRow, 1, 0, 22 }, { 64, topRow, 1, 0, 23 },
    { 118, topRow, 0, 0, 2 }, { 160, topRow, 1, 0, 11 },
    { 214, topRow, 0, 0, 4 }, { 256, topRow, 1, 0, 13 },
    { 310, topRow, 0, 0, 6 }, { 352, topRow, 1, 0, 15 },
    { 400, topRow, 1, 0, 9 }, { 428, topRow, 1, 0, 10 },
    { 488, topRow, 1, 0, 1 }, { 560, topRow, 1, 0, 3 }, { 632, topRow, 1, 0, 5 }, { 704, topRow, 1, 0, 7 },
    { 752, topRow, 1, 0, 25 }, { 776, topRow, 1, 0, 26 }, { 800, topRow, 1, 0, 27 }, { 824, topRow, 1, 0, 28 },
    { 22, bottomRow, 0, 1, 7 }, { 67, bottomRow, 0, 1, 8 }, { 101, bottomRow, 1, 1, 17 }, { 135, bottomRow, 0, 1, 9 },
    { 190, bottomRow, 0, 1, 10 }, { 235, bottomRow, 0, 1, 11 }, { 269, bottomRow, 1, 1, 18 }, { 303, bottomRow, 0, 1, 12 },
    { 358, bottomRow, 0, 1, 13 }, { 403, bottomRow, 0, 1, 14 }, { 437, bottomRow, 1, 1, 19 }, { 471, bottomRow, 0, 1, 15 },
    { 525, bottomRow, 0, 1, 16 }, { 570, bottomRow, 0, 1, 17 }, { 604, bottomRow, 1, 1, 20 }, { 638, bottomRow, 0, 1, 18 },
    { 693, bottomRow, 0, 1, 19 }, { 727, bottomRow, 0, 1, 20 }, { 761, bottomRow, 1, 1, 24 }, { 806, bottomRow, 0, 1, 21 },
} };

UIRoutingProcessor::UIRoutingProcessor()
{
    for (auto& pin : pins)
    {
        pin = std::make_unique<UIRoutingPinDown>();
        addAndMakeVisible (*pin);
    }

    setSize (600, 400);

    for (size_t i = 0; i < pins.size(); ++i)
    {
        auto& pin = *pins[i];
        const auto& place = pinTable[i];
        pin.addMouseListener (this, true);
        pin.SetIsSource (place.isSource);
        pin.SetFlipped (place.flipped);
        pin.SetPinId (place.pinId);
    }
}

UIRoutingProcessor::~UIRoutingProcessor()
{
    cables.clear();
    heldPin = nullptr;

    for (auto& pin : pins)
        pin->removeMouseListener (this);
}

void UIRoutingProcessor::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

//==============================================================================
UIRoutingPinDown* UIRoutingProcessor::GetPin (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numPins) ? pins[(size_t) index].get() : nullptr;
}

UIRoutingPinDown* UIRoutingProcessor::FindSourcePin (int sourceNumber) const noexcept
{
    for (auto& pin : pins)
        if (pin->IsSource() == 1 && pin->GetPinId() == sourceNumber)
            return pin.get();

    return nullptr;
}

UIRoutingPinDown* UIRoutingProcessor::FindDestinationPin (int routeNumber) const noexcept
{
    for (auto& pin : pins)
        if (pin->IsSource() == 0 && pin->GetPinId() == routeNumber)
            return pin.get();

    return nullptr;
}

//==============================================================================
void UIRoutingProcessor::ConnectJacks (UIRoutingPinDown* source, UIRoutingPinDown* destination)
{
    if (source == nullptr || destination == nullptr || source->IsSource() == destination->IsSource())
        return;

    // Only our own jacks: a cable keeps plain pointers to both ends.
    if (source->getParentComponent() != this || destination->getParentComponent() != this)
        return;

    // Given the other way round, the pair still means the same cable.
    if (source->IsSource() != 1)
        std::swap (source, destination);

    for (const auto& cable : cables)
        if (cable.sourcePin == source && cable.destinationPin == destination)
            return;

    // A destination has one source: take away the cable it has. This looks the cable up once rather
    // than walking the vector while DisconnectJack shrinks it.
    const auto existing = std::find_if (cables.begin(), cables.end(),
                                        [destination] (const RoutingCable& c) { return c.destinationPin == destination; });
    if (existing != cables.end())
    {
        const Component::SafePointer<UIRoutingProcessor> self (this);
        DisconnectJack (destination);

        if (self == nullptr)
            return;

        // A listener that answered the removal with a cable of its own to this destination keeps it.
        for (const auto& cable : cables)
            if (cable.destinationPin == destination)
                return;
    }

    source->SetConnected (true);
    destination->SetConnected (true);
    cables.push_back ({ source, destination, {}, false });

    const Component::SafePointer<UIRoutingProcessor> self (this);
    listeners.SendParamChanged (this, destination->GetPinId(), (float) source->GetPinId());

    if (self != nullptr)
        repaint();
}

void UIRoutingProcessor::DisconnectJack (UIRoutingPinDown* destination)
{
    if (destination == nullptr)
        return;

    const auto endsHere = [destination] (const RoutingCable& c) { return c.destinationPin == destination; };

    if (std::none_of (cables.begin(), cables.end(), endsHere))
        return;

    // Reported while the cable still exists, as the listener may want to look at it.
    const Component::SafePointer<UIRoutingProcessor> self (this);
    listeners.SendParamChanged (this, destination->GetPinId(), 0.0f);

    if (self == nullptr)
        return;

    // Found again: the listener may have changed the cables while it was told.
    const auto cable = std::find_if (cables.begin(), cables.end(), endsHere);
    if (cable != cables.end())
    {
        auto* source = cable->sourcePin;
        cable->destinationPin->SetConnected (false);
        source->SetConnected (false);
        cables.erase (cable);

        for (const auto& other : cables)
            if (other.sourcePin == source)
                source->SetConnected (true);
    }

    repaint();
}

void UIRoutingProcessor::ClearCables()
{
    for (auto& cable : cables)
    {
        cable.sourcePin->SetConnected (false);
        cable.destinationPin->SetConnected (false);
    }

    cables.clear();
    repaint();
}

void UIRoutingProcessor::SetParamFromProcessor (int route, int source)
{
    if (source == 0)
        return;

    ConnectJacks (FindSourcePin (source), FindDestinationPin (route));
}

void UIRoutingProcessor::SetRoutingViewActive (bool active)
{
    routingViewActive = active;

    // A jack clicked for click-to-connect waits for its partner only in this view: elsewhere a click
    // joins nothing, so the wait ends when the view is left. A button held on a jack meanwhile keeps
    // its drag.
    if (! active && dragging && ! isMouseButtonDown (true))
    {
        ClearDrag();
        repaint();
    }
}

//==============================================================================
UIRoutingPinDown* UIRoutingProcessor::PinOf (const juce::MouseEvent& e) const noexcept
{
    for (auto& pin : pins)
        if (e.eventComponent == pin.get())
            return pin.get();

    return nullptr;
}

void UIRoutingProcessor::ConnectEitherWay (UIRoutingPinDown* a, UIRoutingPinDown* b)
{
    if (a == nullptr || b == nullptr)
        return;

    if (a->IsSource() == 1)
        ConnectJacks (a, b);
    else
        ConnectJacks (b, a);
}

void UIRoutingProcessor::ClearDrag() noexcept
{
    dragging = false;
    dragLineVisible = false;
    heldPin = nullptr;
}

void UIRoutingProcessor::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();

    if (dragging)
    {
        dragEnd = ToShortPoint (position);
        dragLineVisible = true;
    }

    for (auto& cable : cables)
        cable.hovered = false;

    // Over a jack the jack is what the pointer means, not a cable passing underneath it.
    if (e.eventComponent == this)
        for (auto& cable : cables)
            if (cable.hitPath.contains (position.toFloat(), hoverTolerance))
            {
                cable.hovered = true;
                break;
            }

    repaint();
}

void UIRoutingProcessor::mouseDown (const juce::MouseEvent& e)
{
    if (! routingViewActive)
        showCablesWhilePressed = true;

    const Component::SafePointer<UIRoutingProcessor> self (this);

    if (e.getNumberOfClicks() >= 2)
    {
        const auto hovered = std::find_if (cables.begin(), cables.end(), [] (const RoutingCable& c) { return c.hovered; });
        if (hovered != cables.end())
            DisconnectJack (hovered->destinationPin);

        if (self == nullptr)
            return;
    }

    if (auto* pin = PinOf (e))
    {
        if (dragging && heldPin != nullptr && heldPin != pin)
        {
            // The second click of click-to-connect.
            auto* first = heldPin;
            dragging = false;
            heldPin = nullptr;
            ConnectEitherWay (first, pin);

            if (self != nullptr)
                repaint();
        }
        else
        {
            heldPin = pin;
            dragStart = dragEnd = ToShortPoint (pin->getPosition() + juce::Point<int> ((int) anchorOffset, (int) anchorOffset));
            dragging = true;
        }
    }
    else
    {
        ClearDrag();
    }
}

void UIRoutingProcessor::mouseDrag (const juce::MouseEvent& e)
{
    if (auto* pin = PinOf (e))
    {
        dragEnd = ToShortPoint (pin->getPosition() + e.getPosition());

        if (dragging)
            dragLineVisible = true;
    }

    repaint();
}

void UIRoutingProcessor::mouseUp (const juce::MouseEvent& e)
{
    if (auto* pressed = PinOf (e))
    {
        const auto releasePoint = pressed->getPosition() + e.getPosition();
        // Outside the view there is no component at all; over the view or a cable there is no jack.
        auto* target = dynamic_cast<UIRoutingPinDown*> (getComponentAt (releasePoint));

        if (target != nullptr && target != pressed && target->getParentComponent() == this)
        {
            const Component::SafePointer<UIRoutingProcessor> self (this);
            ConnectEitherWay (pressed, target);

            if (self == nullptr)
                return;
        }

        if (target != pressed)
            dragging = false;
    }

    if (! dragging)
    {
        dragLineVisible = false;
        heldPin = nullptr;
    }

    if (! routingViewActive)
    {
        showCablesWhilePressed = false;
        ClearDrag();
    }
}

//==============================================================================
juce::Path UIRoutingProcessor::CurveBetween (juce::Point<float> start, float control1X, float control2X,
                                             juce::Point<float> end) const
{
    const float middle = (float) getHeight() / 2.0f;
    juce::Path path;
    path.startNewSubPath (start);
    path.cubicTo (control1X, middle, control2X, middle, end.x, end.y);
    return path;
}

juce::Path UIRoutingProcessor::CableCurve (const RoutingCable& cable) const
{
    return CurveBetween (Anchor (*cable.sourcePin), (float) cable.sourcePin->getX(),
                         (float) cable.destinationPin->getX(), Anchor (*cable.destinationPin));
}

void UIRoutingProcessor::DrawCables (juce::Graphics& g, juce::Colour (*colourOf) (const RoutingCable&))
{
    for (auto& cable : cables)
    {
        const auto curve = CableCurve (cable);
        g.setColour (colourOf (cable));
        g.strokePath (curve, juce::PathStrokeType (cableThickness));

        if (cable.hitPath.isEmpty())
            juce::PathStrokeType (hitOutlineThickness).createStrokedPath (cable.hitPath, curve, {}, 1.0f);
    }
}

void UIRoutingProcessor::paint (juce::Graphics& g)
{
    if (dragLineVisible && dragging)
    {
        g.setColour (juce::Colour (dragLineColour));
        g.strokePath (CurveBetween (dragStart.toFloat(), (float) dragStart.x, (float) dragEnd.x, dragEnd.toFloat()),
                      juce::PathStrokeType (cableThickness));
    }

    if (routingViewActive)
        DrawCables (g, [] (const RoutingCable& c) { return juce::Colour (c.hovered ? hoveredCableColour : cableColour); });

    if (showCablesWhilePressed)
        DrawCables (g, [] (const RoutingCable&) { return juce::Colour (pressedCableColour); });
}

void UIRoutingProcessor::resized()
{
    for (size_t i = 0; i < pins.size(); ++i)
        pins[i]->setBounds (pinTable[i].x, pinTable[i].y, UIRoutingPinDown::jackWidth, UIRoutingPinDown::jackHeight);

    // The curves bend about half the view's height: outlines built for another height no longer match.
    if (getHeight() != outlineHeight)
    {
        outlineHeight = getHeight();
        for (auto& cable : cables)
            cable.hitPath.clear();
    }
}
