// Where the keyboard goes in the editor, driven by real X events (xdotool's clicks and key strokes
// through the X server, as a musician's): a key the editor does not use must change nothing in the
// patch, so that the host may have it; a control the user picked keeps the keys it takes.
// Runs alone (tests/CMakeLists.txt): another test's window on the shared display would take the
// pointer or the keyboard meanwhile.

#include "EditorTestSupport.h"
#include "MessageLoop.h"
#include "TestDisplay.h"
#include "XHostWindow.h"

#include "ui/frame/MainMenuBar.h"
#include "ui/frame/MainSplashScreen.h"

#include <algorithm>
#include <cstdlib>

using editortest::EditorFixture;

namespace
{
bool HasXdotool()
{
    return std::system ("command -v xdotool > /dev/null 2>&1") == 0;
}

void Xdotool (const juce::String& arguments)
{
    ASSERT_EQ (std::system (("xdotool " + arguments).toRawUTF8()), 0) << arguments;
}

juce::Component* FirstShown (juce::Component& panel, const std::function<bool (juce::Component&)>& wanted)
{
    for (auto* child : panel.getChildren())
        if (child->isVisible() && wanted (*child))
            return child;

    return nullptr;
}

// The component and the first of its parents with an ID ("new combo box in lfoPanel1").
juce::String Describe (const juce::Component* c)
{
    if (c == nullptr)
        return "nobody";

    auto* panel = c->getParentComponent();
    while (panel != nullptr && panel->getComponentID().isEmpty())
        panel = panel->getParentComponent();

    return c->getName() + (panel != nullptr ? " in " + panel->getComponentID() : juce::String());
}

bool IsKnob (juce::Component& c) { return dynamic_cast<juce::Slider*> (&c) != nullptr; }

// Counts what reaches the editor: the presses it hears for its children, the keys nobody used.
struct Witness : juce::MouseListener, juce::KeyListener
{
    void mouseUp (const juce::MouseEvent&) override { ++releases; }
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { ++unusedKeys; return false; }

    int releases = 0;
    int unusedKeys = 0;
};
} // namespace

// A press on a knob or the routing view takes no keys, and a page closed with its CLOSE button leaves
// none behind; before, the framework handed the keyboard to the nearest box or switch (LFO1's mode box
// for LFO1's rate knob and after a page, an envelope's curve switch), or a switch pressed earlier kept
// it, and an arrow key or Return changed that setting.
TEST_F (EditorFixture, KeysAfterAPressOnWhatTakesNoKeysChangeNothing)
{
    if (! testdisplay::HasDisplay() || ! HasXdotool())
        GTEST_SKIP() << "needs an X display and xdotool";

    auto& editor = OpenEditor();
    editor.setTopLeftPosition (0, 0);
    editor.setVisible (true);
    editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    testloop::PumpMessages (300);

    Witness witness;
    editor.GetContentComponent()->addMouseListener (&witness, true);
    editor.addKeyListener (&witness);

    auto state = [this]
    {
        juce::MemoryBlock block;
        host.processor->getStateInformation (block);
        return block;
    };

    // A real click; done says when the editor has handled it (by default: the release reached it).
    auto press = [&] (juce::Component& target, std::function<bool()> done = {})
    {
        const auto p = editor.getLocalPoint (&target, target.getLocalBounds().getCentre()) + editor.getScreenPosition();
        const int before = witness.releases;
        Xdotool ("mousemove " + juce::String (p.x) + " " + juce::String (p.y) + " click 1");
        ASSERT_TRUE (testloop::PumpUntil (done ? done : [&] { return witness.releases > before; }, 10000));
    };

    const char* const keys[] = { "Up", "Down", "Left", "Right", "Return" };

    auto knobOf = [this] (const char* panel) { return [this, panel] { return FirstShown (*PanelChild (panel), IsKnob); }; };

    // A page's CLOSE button; the page is gone once the click is handled.
    auto closeOf = [&editor] (const char* page)
    {
        return [&editor, page]
        {
            editor.ComponentTextParamChanged (editor.GetMenuBar(), 0, page);
            return static_cast<juce::Component*> (&editor.GetOverlay()->GetCloseButton());
        };
    };

    struct Case
    {
        const char* what;
        std::function<juce::Component*()> pressed;
        const char* pressedBefore; // a VCA1 control pressed first, which takes the keyboard then
        bool pressRemovesPage = false;
    };

    const Case cases[] = {
        { "LFO1's rate knob", knobOf ("lfoPanel1"), nullptr },
        { "EG1's first knob", knobOf ("egPanel1"), nullptr },
        { "slope 1's knob", knobOf ("slopePanel1"), nullptr },
        { "VCA1's gain knob", knobOf ("vcaPanel1"), nullptr },
        { "the routing view", [this] { return PanelChild ("routingView"); }, nullptr },
        { "the crossfader's knob after VCA1's output switch", knobOf ("xfadePanel"), "power" },
        { "LFO3's rate knob after VCA1's output switch", knobOf ("lfoPanel3"), "power" },
        { "CLOSE of the About page", closeOf ("About"), nullptr, true },
        { "CLOSE of the settings page", closeOf ("AudioCVSetting"), nullptr, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.pressedBefore != nullptr)
        {
            auto* first = PanelChild ("vcaPanel1")->findChildWithID (c.pressedBefore);
            ASSERT_NE (first, nullptr);
            press (*first);
            ASSERT_TRUE (first->hasKeyboardFocus (false));
        }

        auto* target = c.pressed();
        ASSERT_NE (target, nullptr);

        const auto before = state();
        const int unusedBefore = witness.unusedKeys;
        if (c.pressRemovesPage)
            press (*target, [&editor] { return editor.GetOverlay() == nullptr; });
        else
            press (*target);

        Xdotool ("key " + juce::StringArray (keys, (int) std::size (keys)).joinIntoString (" "));

        // Every key reaches the editor unused, in order; none on the way changed a setting or opened a menu.
        EXPECT_TRUE (testloop::PumpUntil ([&] { return witness.unusedKeys - unusedBefore == (int) std::size (keys); }, 5000))
            << (witness.unusedKeys - unusedBefore) << " of " << std::size (keys) << " keys reached the editor unused; "
            << "the keyboard is with " << Describe (juce::Component::getCurrentlyFocusedComponent());
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
        testloop::DrainMessages();
        EXPECT_TRUE (state() == before);
    }

    // A switch the user pressed keeps the keys it takes: Return switches VCA1's output back.
    {
        auto* outputSwitch = PanelChild ("vcaPanel1")->findChildWithID ("power");
        ASSERT_NE (outputSwitch, nullptr);
        const auto before = state();
        press (*outputSwitch);
        ASSERT_FALSE (state() == before);
        Xdotool ("key Return");
        EXPECT_TRUE (testloop::PumpUntil ([&] { return state() == before; }, 5000));
    }

    Xdotool ("mousemove 2000 2000");
    editor.removeKeyListener (&witness);
    editor.GetContentComponent()->removeMouseListener (&witness);
    editor.removeFromDesktop();
}

// On Linux the editor is an X window inside the host's: after a click in it the keys go to it. A key
// the editor does not use (the space bar after a knob was turned, Ctrl+S) must go on to the host's
// window, release after press, as it does by itself on macOS; before, the framework dropped it and the
// host's transport and shortcuts stopped working until the user clicked back into the host. Keys a
// text field takes stay in the field.
TEST_F (EditorFixture, KeysTheEditorDoesNotUseGoOnToTheHostsWindow)
{
    if (! testdisplay::HasDisplay() || ! HasXdotool())
        GTEST_SKIP() << "needs an X display and xdotool";

    XHostWindow hostWindow (900, 760);
    ASSERT_TRUE (hostWindow.IsOpen());

    auto& editor = OpenEditor();
    editor.setTopLeftPosition (0, 0);
    editor.setVisible (true);
    editor.addToDesktop (0, hostWindow.NativeHandle());
    testloop::PumpMessages (300);

    Witness witness;
    editor.GetContentComponent()->addMouseListener (&witness, true);

    auto* title = dynamic_cast<juce::Label*> (PanelChild ("vcaPanel1")->findChildWithID ("title"));
    ASSERT_NE (title, nullptr);

    using Events = std::vector<std::string>;
    const Events spaceBar { "press space", "release space" };

    struct Case
    {
        const char* what;
        juce::Component* pressed; // nothing: no press before the keys
        const char* keys;
        Events reachingTheHost;
    };

    const Case cases[] = {
        { "space after a knob", FirstShown (*PanelChild ("lfoPanel1"), IsKnob), "space", spaceBar },
        { "Ctrl+S after a knob", nullptr, "ctrl+s", { "press Control_L", "press s", "release s", "release Control_L" } },
        { "space and Return typed into VCA1's title", title, "space Return", {} },
        { "space after the title took its text", nullptr, "space", spaceBar },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (c.pressed != nullptr)
        {
            const auto p = editor.getLocalPoint (c.pressed, juce::Point<int> (10, 5)) + editor.getScreenPosition();
            const int before = witness.releases;
            Xdotool ("mousemove " + juce::String (p.x) + " " + juce::String (p.y) + " click 1");
            ASSERT_TRUE (testloop::PumpUntil ([&] { return witness.releases > before; }, 10000));
        }

        Xdotool (juce::String ("key ") + c.keys);

        // The host's events are all there once the editor has handled the last key: its release is
        // the last event the editor reads.
        Events reached;
        testloop::PumpUntil ([&]
        {
            for (auto& e : hostWindow.TakeKeyEvents())
                reached.push_back (e);

            return reached.size() >= c.reachingTheHost.size() && ! title->isBeingEdited()
                && ! juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::returnKey)
                && ! juce::KeyPress::isKeyCurrentlyDown (juce::KeyPress::spaceKey);
        }, 5000);
        testloop::PumpMessages (100);

        for (auto& e : hostWindow.TakeKeyEvents())
            reached.push_back (e);

        // xdotool releases a chord's keys in an order of its own.
        auto expected = c.reachingTheHost;
        std::sort (reached.begin(), reached.end());
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (reached, expected);
    }

    Xdotool ("mousemove 2000 2000");
    editor.GetContentComponent()->removeMouseListener (&witness);
    editor.removeFromDesktop();
}
