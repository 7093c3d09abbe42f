#include <gtest/gtest.h>

#include "ParamRecorder.h"
#include "TestDisplay.h"
#include "TestMouse.h"
#include "ui/panels/UIRoutingProcessor.h"

#include <set>
#include <utility>
#include <vector>

namespace
{
using Report = std::pair<int, int>; // (route, source); source 0 for a removed cable

using paramtest::Message;

// The view sends value changes only.
struct RecordingListener : paramtest::Recorder
{
    RecordingListener() { refusedKinds = { Message::gestureBegin, Message::gestureEnd, Message::textCommand }; }
};

// What the view reported, as (route, source) pairs.
std::vector<Report> Routes (const paramtest::Recorder& recorder)
{
    std::vector<Report> routes;
    for (const auto& change : recorder.Changes())
        routes.emplace_back (change.index, (int) change.value);
    return routes;
}

// Every cable joins a source to a destination, no pair twice, one cable per destination, and a jack is
// lit exactly while a cable joins it.
::testing::AssertionResult CablesConsistent (const UIRoutingProcessor& view)
{
    std::set<const UIRoutingPinDown*> destinations, joined;
    for (const auto& cable : view.GetCables())
    {
        if (cable.sourcePin == nullptr || cable.destinationPin == nullptr)
            return ::testing::AssertionFailure() << "a cable end is missing";
        if (cable.sourcePin->IsSource() != 1 || cable.destinationPin->IsSource() != 0)
            return ::testing::AssertionFailure() << "a cable runs between jacks of the wrong kinds";
        if (! destinations.insert (cable.destinationPin).second)
            return ::testing::AssertionFailure() << "route " << cable.destinationPin->GetPinId() << " has two cables";
        joined.insert (cable.sourcePin);
        joined.insert (cable.destinationPin);
    }

    for (int i = 0; i < UIRoutingProcessor::numPins; ++i)
    {
        const auto* pin = view.GetPin (i);
        if (pin->IsConnected() != (joined.count (pin) > 0))
            return ::testing::AssertionFailure() << "jack " << pin->GetPinId() << " is lit wrongly";
    }
    return ::testing::AssertionSuccess();
}

class RoutingViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.setBounds (0, 0, 841, 210);
        view.AddListener (&listener);
    }

    juce::Point<int> Source (int number) const { return view.FindSourcePin (number)->getBounds().getCentre(); }
    juce::Point<int> Destination (int route) const { return view.FindDestinationPin (route)->getBounds().getCentre(); }

    // Half-way along the drawn curve of the cable from source to route.
    juce::Point<int> CableMiddle (int source, int route) const
    {
        const auto* s = view.FindSourcePin (source);
        const auto* d = view.FindDestinationPin (route);
        const juce::Point<float> p0 (s->getX() + 6.0f, s->getY() + 6.0f), p3 (d->getX() + 6.0f, d->getY() + 6.0f);
        const juce::Point<float> p1 ((float) s->getX(), view.getHeight() / 2.0f), p2 ((float) d->getX(), view.getHeight() / 2.0f);
        return ((p0 + p3) * 0.125f + (p1 + p2) * 0.375f).roundToInt();
    }

    juce::Image Render() { return view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f); }

    UIRoutingProcessor view;
    RecordingListener listener;
};

#define REQUIRE_DISPLAY()                                   \
    if (! testdisplay::HasDisplay())                          \
        GTEST_SKIP() << "needs an X display (xvfb-run)";

// The brightest pixel of a small square, as the curves are anti-aliased.
juce::Colour Brightest (const juce::Image& image, juce::Point<int> centre)
{
    juce::Colour best (0u);
    for (int y = centre.y - 2; y <= centre.y + 2; ++y)
        for (int x = centre.x - 2; x <= centre.x + 2; ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}

// A line drawn in this colour: fully opaque where the anti-aliased line covers most of a pixel.
::testing::AssertionResult Opaque (juce::Colour pixel, juce::uint32 rgb)
{
    const juce::Colour expected (0xff000000u | rgb);
    if (pixel.getAlpha() > 0xc0 && std::abs (pixel.getRed() - expected.getRed()) <= 2
        && std::abs (pixel.getGreen() - expected.getGreen()) <= 2 && std::abs (pixel.getBlue() - expected.getBlue()) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << pixel.toDisplayString (true);
}
} // namespace

//==============================================================================
TEST_F (RoutingViewTest, JacksFollowTheirTableAndPointTheWaySignalsFlow)
{
    int sources = 0;
    for (int i = 0; i < UIRoutingProcessor::numPins; ++i)
        sources += view.GetPin (i)->IsSource();
    EXPECT_EQ (sources, 21);

    struct Case { int number; bool source; juce::Point<int> position; bool arrowUp; };
    const Case cases[] = {
        { 21, true, { 16, 0 }, false },    // top-row source: its arrow points down into the field
        { 2, false, { 118, 0 }, true },    // top-row destination: up towards its module
        { 17, true, { 101, 190 }, true },  // bottom-row source: up into the field
        { 21, false, { 806, 190 }, false } // bottom-row destination: down towards its module
    };

    const auto image = Render();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.number);
        auto* pin = c.source ? view.FindSourcePin (c.number) : view.FindDestinationPin (c.number);
        ASSERT_NE (pin, nullptr);
        EXPECT_EQ (pin->getBounds(), juce::Rectangle<int> (c.position.x, c.position.y, 12, 14));
        EXPECT_EQ (pin->ArrowPointsUp(), c.arrowUp);
        // (4, 10) lies inside the upward arrow only; unconnected arrows are black.
        const auto pixel = image.getPixelAt (c.position.x + 4, c.position.y + 10);
        EXPECT_EQ (pixel == juce::Colour (0xff000000), c.arrowUp) << pixel.toDisplayString (true);
    }

    for (int missing : { 2, 4, 6, 8, 12, 14, 16, 29, 0 })
        EXPECT_EQ (view.FindSourcePin (missing), nullptr) << missing;
    for (int missing : { 0, 1, 3, 5, 22 })
        EXPECT_EQ (view.FindDestinationPin (missing), nullptr) << missing;
}

TEST_F (RoutingViewTest, DraggingBetweenJacksOfEitherKindConnects)
{
    REQUIRE_DISPLAY();

    struct Case { bool fromSource; int from; int to; Report expected; };
    const Case cases[] = {
        { true, 11, 10, { 10, 11 } },   // LFO 1 out to VCA 2 SRC 1, downwards
        { false, 12, 13, { 12, 13 } },  // VCA 2 CTRL to LFO 2 out, upwards
        { true, 17, 7, { 7, 17 } },     // VCA 1 out into its own SRC 1, along the bottom row
        { false, 2, 28, { 2, 28 } },    // LFO 1 FM to the sequencer's fourth output, along the top row
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.from);
        UIRoutingProcessor fresh;
        fresh.setBounds (0, 0, 841, 210);
        RecordingListener heard;
        fresh.AddListener (&heard);
        auto* a = c.fromSource ? fresh.FindSourcePin (c.from) : fresh.FindDestinationPin (c.from);
        auto* b = c.fromSource ? fresh.FindDestinationPin (c.to) : fresh.FindSourcePin (c.to);

        testmouse::PeerMouse mouse (fresh);
        ASSERT_TRUE (mouse.IsReady());
        mouse.Drag (a->getBounds().getCentre(), b->getBounds().getCentre());

        EXPECT_EQ (Routes (heard), std::vector<Report> { c.expected });
        ASSERT_EQ (fresh.GetCables().size(), 1u);
        EXPECT_TRUE (a->IsConnected() && b->IsConnected());
        EXPECT_FALSE (fresh.IsDragging());
        EXPECT_TRUE (CablesConsistent (fresh));
    }
}

TEST_F (RoutingViewTest, DropsThatJoinNothingReportNothing)
{
    REQUIRE_DISPLAY();

    const std::pair<juce::Point<int>, juce::Point<int>> drops[] = {
        { Source (11), Source (13) },                   // two sources
        { Destination (7), Destination (8) },           // two destinations
        { Source (11), Source (11) + juce::Point<int> (2, 2) }, // back on the starting jack
        { Source (11), { 400, 100 } },                  // the empty field
        { Destination (9), { 1200, -300 } },            // outside the view altogether
    };

    testmouse::PeerMouse mouse (view);
    ASSERT_TRUE (mouse.IsReady());

    for (const auto& [from, to] : drops)
    {
        SCOPED_TRACE (to.toString());
        mouse.Drag (from, to);
        EXPECT_TRUE (Routes (listener).empty());
        EXPECT_TRUE (view.GetCables().empty());
        // With the routing view inactive every release ends the drag.
        EXPECT_FALSE (view.IsDragging());
    }
}

TEST_F (RoutingViewTest, ClickingOneJackAndThenAnotherConnectsWhileTheViewIsActive)
{
    REQUIRE_DISPLAY();
    view.SetRoutingViewActive (true);
    testmouse::PeerMouse mouse (view);

    mouse.Click (Destination (15));
    EXPECT_TRUE (view.IsDragging()); // waiting for the second jack
    mouse.Move ({ 300, 120 });
    mouse.Click (Destination (14)); // same kind: refused, and the wait ends
    EXPECT_TRUE (Routes (listener).empty());
    EXPECT_FALSE (view.IsDragging());

    mouse.Click (Destination (15));
    mouse.Click (Source (24));
    EXPECT_EQ (Routes (listener), (std::vector<Report> { { 15, 24 } }));
    EXPECT_FALSE (view.IsDragging());

    // A press on the empty field abandons a pending click.
    mouse.Click (Source (9));
    mouse.Click ({ 420, 90 });
    mouse.Click (Destination (16));
    EXPECT_EQ (Routes (listener).size(), 1u);

    // So does leaving the view (for the waveform editor's, say): a click on a jack there, where a
    // click joins nothing, does not complete the click made before, and no line follows the pointer.
    mouse.Click ({ 420, 90 });
    for (const auto first : { Source (9), Destination (16) })
    {
        mouse.Click (first);
        ASSERT_TRUE (view.IsDragging());
        view.SetRoutingViewActive (false);
        mouse.Move ({ 300, 120 });
        EXPECT_FALSE (view.IsDragging());
        mouse.Click (first == Source (9) ? Destination (16) : Source (9));
        EXPECT_EQ (Routes (listener).size(), 1u) << "a click in another view completed a connection";
        view.SetRoutingViewActive (true);
        mouse.Click (Destination (17));
        EXPECT_EQ (Routes (listener).size(), 1u);
        mouse.Click ({ 420, 90 });
    }
}

TEST_F (RoutingViewTest, ANewSourceReplacesTheDestinationsCable)
{
    REQUIRE_DISPLAY();
    testmouse::PeerMouse mouse (view);

    mouse.Drag (Source (11), Destination (7));
    mouse.Drag (Source (11), Destination (8));
    mouse.Drag (Destination (7), Source (13));
    mouse.Drag (Source (13), Destination (7)); // the pair exists: nothing new

    const std::vector<Report> expected { { 7, 11 }, { 8, 11 }, { 7, 0 }, { 7, 13 } };
    EXPECT_EQ (Routes (listener), expected);
    EXPECT_EQ (view.GetCables().size(), 2u);
    EXPECT_TRUE (view.FindSourcePin (11)->IsConnected()); // still feeds route 8
    EXPECT_TRUE (CablesConsistent (view));

    mouse.Drag (Source (15), Destination (8));
    EXPECT_FALSE (view.FindSourcePin (11)->IsConnected()); // its last cable went
    EXPECT_TRUE (CablesConsistent (view));
}

TEST_F (RoutingViewTest, DoubleClickOnAPaintedCableRemovesIt)
{
    REQUIRE_DISPLAY();
    view.SetParamFromProcessor (10, 11);
    view.SetParamFromProcessor (12, 11);
    listener.messages.clear();

    testmouse::PeerMouse mouse (view);

    // Never painted: nothing to hit yet.
    mouse.Move (CableMiddle (11, 10));
    mouse.DoubleClick (CableMiddle (11, 10));
    EXPECT_TRUE (Routes (listener).empty());

    view.SetRoutingViewActive (true);
    Render();

    mouse.DoubleClick ({ 600, 60 }); // away from every cable
    mouse.DoubleClick (Source (11)); // on a jack, over the cables' ends
    EXPECT_TRUE (Routes (listener).empty());

    mouse.Move (CableMiddle (11, 10));
    EXPECT_TRUE (view.GetCables()[0].hovered);
    mouse.DoubleClick (CableMiddle (11, 10));

    EXPECT_EQ (Routes (listener), (std::vector<Report> { { 10, 0 } }));
    ASSERT_EQ (view.GetCables().size(), 1u);
    EXPECT_EQ (view.GetCables()[0].destinationPin->GetPinId(), 12);
    EXPECT_TRUE (view.FindSourcePin (11)->IsConnected());
    EXPECT_TRUE (CablesConsistent (view));
}

TEST_F (RoutingViewTest, CablesShowPermanentlyOnlyWhileTheViewIsActive)
{
    REQUIRE_DISPLAY();
    view.SetParamFromProcessor (10, 11);
    const auto middle = CableMiddle (11, 10);

    EXPECT_EQ (Brightest (Render(), middle).getAlpha(), 0); // inactive and not pressed

    view.SetRoutingViewActive (true);
    EXPECT_TRUE (Opaque (Brightest (Render(), middle), 0xffffff));

    testmouse::PeerMouse mouse (view);
    mouse.Move (middle);
    EXPECT_TRUE (Opaque (Brightest (Render(), middle), 0x4dc1eb)); // hovered

    view.SetRoutingViewActive (false);
    mouse.Move ({ 600, 60 });
    mouse.Press ({ 600, 60 });
    const auto pressed = Brightest (Render(), middle);
    // Translucent white while a button is held on the view.
    EXPECT_TRUE (pressed.getAlpha() > 0x20 && pressed.getAlpha() <= 0x40) << pressed.toDisplayString (true);
    EXPECT_EQ (pressed.withAlpha (1.0f), juce::Colours::white);
    mouse.Release ({ 600, 60 });
    EXPECT_EQ (Brightest (Render(), middle).getAlpha(), 0);

    // A lit jack has a white arrow.
    const auto jack = view.FindDestinationPin (10)->getPosition();
    EXPECT_EQ (Render().getPixelAt (jack.x + 6, jack.y + 8), juce::Colour (0xffffffff));
}

TEST_F (RoutingViewTest, StoredRoutesShowAsCablesWhereBothEndsHaveJacks)
{
    struct Case { int route, source; bool cable; };
    const Case cases[] = {
        { 7, 11, true }, { 21, 24, true }, { 2, 28, true },
        { 7, 2, false },  // the inverted envelope output has no jack
        { 7, 12, false }, { 7, 29, false }, { 7, 40, false }, { 7, -3, false },
        { 0, 11, false }, { 1, 9, false }, { 5, 9, false }, { 22, 11, false }, { -1, 11, false },
        { 7, 0, false },  // no source: not even a removal
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.route) + " <- " + juce::String (c.source));
        view.ClearCables();
        listener.messages.clear();

        view.SetParamFromProcessor (c.route, c.source);

        EXPECT_EQ (view.GetCables().size(), c.cable ? 1u : 0u);
        EXPECT_EQ (Routes (listener), (c.cable ? std::vector<Report> { { c.route, c.source } } : std::vector<Report> {}));
        EXPECT_TRUE (CablesConsistent (view));
    }

    view.ClearCables();
    EXPECT_TRUE (view.GetCables().empty());
    EXPECT_TRUE (CablesConsistent (view));
}

TEST_F (RoutingViewTest, AListenerThatRebuildsTheCablesWhileTold)
{
    // The removal of a replaced cable is reported while the view is in the middle of replacing it; a
    // listener that answers by clearing or rebuilding the cables must leave a consistent view.
    view.SetParamFromProcessor (7, 11);
    view.SetParamFromProcessor (8, 11);

    listener.onMessage = [this] (const Message& m)
    {
        if (m.kind == Message::changed && (int) m.value == 0)
        {
            listener.onMessage = nullptr;
            view.ClearCables();
            view.SetParamFromProcessor (9, 13);
        }
    };
    view.SetParamFromProcessor (7, 15);

    EXPECT_TRUE (CablesConsistent (view));
    ASSERT_EQ (view.GetCables().size(), 2u);
    EXPECT_EQ (view.GetCables()[0].destinationPin->GetPinId(), 9);
    EXPECT_EQ (view.GetCables()[1].sourcePin->GetPinId(), 15);

    // Reversed arguments or foreign jacks never make a cable of the wrong shape.
    UIRoutingProcessor other;
    view.ConnectJacks (view.FindDestinationPin (10), view.FindSourcePin (17));
    view.ConnectJacks (other.FindSourcePin (17), view.FindDestinationPin (11));
    view.ConnectJacks (nullptr, view.FindDestinationPin (12));
    view.DisconnectJack (nullptr);
    view.DisconnectJack (view.FindDestinationPin (13)); // no cable: no report
    EXPECT_EQ (view.GetCables().size(), 3u);
    EXPECT_TRUE (CablesConsistent (view));
}
