// Tips of the editor's controls as a musician meets them: the real X pointer, moved through the X
// server, rests on a control with a tip, and the tip shows inside the editor within the tooltip delay,
// drawn by the plug-in's look-and-feel at the interface's scale, without taking the keyboard.
// Runs alone (tests/CMakeLists.txt): the pointer is the display's, and another test's window could lie
// under it meanwhile.

#include "EditorTestSupport.h"
#include "MessageLoop.h"
#include "TestDisplay.h"

#include "ui/frame/About.h"
#include "ui/frame/MainMenuBar.h"
#include "ui/frame/MainSplashScreen.h"

#include <cstdlib>

using editortest::EditorFixture;

namespace
{
// The tip shown inside the component, if any. Asked without isShowing(), which asks the X server
// whether the window is minimised: asked at every turn of the loop, that would read the pointer's
// events off the connection before the framework's handler could see them.
juce::TooltipWindow* ShownTip (juce::Component& root)
{
    if (auto* tip = dynamic_cast<juce::TooltipWindow*> (&root); tip != nullptr && tip->isVisible())
        return tip;

    for (auto* child : root.getChildren())
        if (auto* tip = child->isVisible() ? ShownTip (*child) : nullptr)
            return tip;

    return nullptr;
}

bool HasXdotool()
{
    return std::system ("command -v xdotool > /dev/null 2>&1") == 0;
}

// The pointer moved through the X server, as the user's hand moves it.
void MovePointer (juce::Point<int> screenPosition)
{
    const auto command = "xdotool mousemove " + juce::String (screenPosition.x) + " " + juce::String (screenPosition.y);
    ASSERT_EQ (std::system (command.toRawUTF8()), 0) << command;
}

// Where the pointer rests between cases: off every scale's editor (the display clamps it to its corner).
const juce::Point<int> awayFromTheEditor { 5000, 5000 };

// The same text drawn by the look-and-feel at the tip's size, as the tip's own paint would draw it.
juce::Image DrawnTip (juce::LookAndFeel& lookAndFeel, const juce::String& text, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    lookAndFeel.drawTooltip (g, text, width, height);
    return image;
}

bool SamePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

// Before, the editor had no tooltip window at all: resting on "CHECK FOR UPDATES" never showed the
// maker's address, at any scale.
TEST_F (EditorFixture, HoverOnTheUpdateLinkShowsTheMakersAddressAtEveryScale)
{
    if (! testdisplay::HasDisplay() || ! HasXdotool())
        GTEST_SKIP() << "needs an X display and xdotool";

    struct Case
    {
        const char* what;
        float storedScale; // the editor keeps it within what the display allows
    };

    const Case cases[] = {
        { "the smallest scale", 0.5f },
        { "the design size", 1.0f },
        { "the largest scale the display allows", 8.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MovePointer (awayFromTheEditor);
        WriteSettings ("<UiScale Factor=\"" + juce::String (c.storedScale) + "\"/>");

        auto& editor = OpenEditor();
        editor.setTopLeftPosition (0, 0);
        editor.setVisible (true);
        editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        testloop::PumpMessages (300);

        // The About page, which takes the keyboard (and with it the window's focus, as a click would).
        editor.ComponentTextParamChanged (editor.GetMenuBar(), 0, "About");
        ASSERT_NE (editor.GetOverlay(), nullptr);
        auto* about = dynamic_cast<About*> (editor.GetOverlay()->GetPage());
        ASSERT_NE (about, nullptr);
        ASSERT_TRUE (testloop::PumpUntil ([] { return juce::Process::isForegroundProcess(); }, 5000))
            << "the editor's window never had the focus";
        auto* const focused = juce::Component::getCurrentlyFocusedComponent();
        EXPECT_EQ (ShownTip (editor), nullptr) << "a tip showed with the pointer away";

        auto& link = about->GetUpdateLink();
        MovePointer (link.localPointToGlobal (link.getLocalBounds().getCentre()));

        // The delay is 0.7 s; the bound only keeps a loaded machine from failing the test.
        ASSERT_TRUE (testloop::PumpUntil ([&] { return ShownTip (editor) != nullptr; }, 5000))
            << "no tip showed while the pointer rested on the link";
        auto& tip = *ShownTip (editor);

        EXPECT_EQ (&tip.getLookAndFeel(), &editor.getLookAndFeel()) << "not drawn by the plug-in's look-and-feel";
        EXPECT_TRUE (editor.getScreenBounds().contains (tip.getScreenBounds()))
            << tip.getScreenBounds().toString() << " outside the editor " << editor.getScreenBounds().toString();
        EXPECT_NEAR ((float) tip.getScreenBounds().getWidth(), (float) tip.getWidth() * editor.GetCurrentScale(), 2.0f)
            << "not at the interface's scale " << editor.GetCurrentScale();
        EXPECT_TRUE (SamePixels (tip.createComponentSnapshot (tip.getLocalBounds(), true, 1.0f),
                                 DrawnTip (editor.getLookAndFeel(), About::makerSite, tip.getWidth(), tip.getHeight())))
            << "the tip does not show " << About::makerSite;
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focused) << "the tip took the keyboard";

        MovePointer (awayFromTheEditor);
        EXPECT_TRUE (testloop::PumpUntil ([&] { return ShownTip (editor) == nullptr; }, 5000))
            << "the tip stayed after the pointer left";

        editor.removeFromDesktop();
        CloseEditor();
    }
}
