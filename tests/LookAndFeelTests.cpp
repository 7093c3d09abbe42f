#include <gtest/gtest.h>

#include "MessageLoop.h"
#include "TestDisplay.h"
#include "TestMouse.h"

#include "ui/frame/QV_LookAndFeel_V1.h"

#include <cmath>
#include <functional>
#include <memory>

using testdisplay::HasDisplay;
using testloop::PumpMessages;

namespace
{
constexpr juce::uint32 backdropColour = 0xff808080;
constexpr float pi = juce::MathConstants<float>::pi;

// Paints its child over an opaque grey, so translucent colours can be checked as composited.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (backdropColour)); }
};

juce::Image Render (juce::Component& component)
{
    Backdrop backdrop;
    backdrop.setSize (component.getWidth(), component.getHeight());
    component.setTopLeftPosition (0, 0);
    backdrop.addAndMakeVisible (component);
    auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);
    backdrop.removeChildComponent (&component);
    return image;
}

juce::Colour Over (juce::uint32 argb)
{
    return juce::Colour (backdropColour).overlaidWith (juce::Colour (argb));
}

::testing::AssertionResult Near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const int diffs[] = { actual.getAlpha() - expected.getAlpha(), actual.getRed() - expected.getRed(),
                          actual.getGreen() - expected.getGreen(), actual.getBlue() - expected.getBlue() };

    for (const int d : diffs)
        if (std::abs (d) > tolerance)
            return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true)
                                                 << ", expected " << expected.toDisplayString (true);

    return ::testing::AssertionSuccess();
}

bool Contains (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> match)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (match (image.getPixelAt (x, y)))
                return true;

    return false;
}

bool Contains (const juce::Image& image, juce::Colour colour, int tolerance = 6)
{
    return Contains (image, image.getBounds(), [&] (juce::Colour c) { return static_cast<bool> (Near (c, colour, tolerance)); });
}

class LookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // As the editor does: the default decides the look of parentless windows and resolves typefaces.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        juce::Typeface::clearTypefaceCache();
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::Typeface::clearTypefaceCache();
    }

    QV_LookAndFeel_V1 lookAndFeel;
};

//==============================================================================
// The knob used by the slider tests: 61 x 61 gives radius 28 about the pixel-centred point
// (30.5, 30.5); the sweep runs from nine o'clock over twelve to three o'clock.
constexpr int knobSize = 61;
constexpr float knobCentre = 30.5f;
constexpr float sweepStart = 1.5f * pi;
constexpr float sweepEnd = 2.5f * pi;

std::unique_ptr<juce::Slider> MakeKnob (double min, double max, double value, int size = knobSize)
{
    auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob->setRotaryParameters (sweepStart, sweepEnd, true);
    knob->setRange (min, max);
    knob->setValue (value, juce::dontSendNotification);
    knob->setSize (size, size);
    return knob;
}

// The pixel at `distance` from the knob's centre in the direction `angle` (clockwise from twelve).
juce::Colour KnobPixel (const juce::Image& image, float angle, float distance)
{
    return image.getPixelAt ((int) std::floor (knobCentre + distance * std::sin (angle)),
                             (int) std::floor (knobCentre - distance * std::cos (angle)));
}

// Inside the 2-pixel ring of track and value sector that the body leaves visible (radius 26..28).
constexpr float ringDistance = 27.2f;
} // namespace

//==============================================================================
TEST_F (LookAndFeelTest, PaletteReplacesTheClassicDefaultsAndKeepsTheRest)
{
    const std::pair<int, juce::uint32> expected[] = {
        // the dark palette
        { juce::TextButton::buttonColourId, 0xff3b3f44 }, { juce::TextButton::buttonOnColourId, 0xff4dc1eb },
        { juce::TextButton::textColourOffId, 0xa8ffffff }, { juce::ToggleButton::textColourId, 0xa8ffffff },
        { juce::TextEditor::backgroundColourId, 0x19ffffff }, { juce::TextEditor::textColourId, 0xffffffff },
        { juce::TextEditor::highlightColourId, 0x804dc1eb }, { juce::TextEditor::highlightedTextColourId, 0xffffffff },
        { juce::TextEditor::focusedOutlineColourId, 0xa8ffffff }, { juce::TextEditor::shadowColourId, 0x00000000 },
        { juce::CaretComponent::caretColourId, 0xffffffff }, { juce::Label::textColourId, 0xa8ffffff },
        { juce::ScrollBar::backgroundColourId, 0x37000000 }, { juce::ScrollBar::thumbColourId, 0xff3b3f44 },
        { juce::PopupMenu::backgroundColourId, 0xfe3b3f44 }, { juce::PopupMenu::textColourId, 0xa8ffffff },
        { juce::PopupMenu::headerTextColourId, 0x4dffffff }, { juce::PopupMenu::highlightedTextColourId, 0xff000000 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xbe4dc1eb }, { juce::ComboBox::outlineColourId, 0x00485056 },
        { juce::ComboBox::textColourId, 0xa8ffffff }, { juce::ComboBox::backgroundColourId, 0xff3b3f44 },
        { juce::TextPropertyComponent::outlineColourId, 0x00485056 },
        { juce::BooleanPropertyComponent::outlineColourId, 0x00485056 }, { juce::ListBox::outlineColourId, 0x00485056 },
        { juce::Slider::thumbColourId, 0xa8ffffff }, { juce::Slider::textBoxTextColourId, 0xa8ffffff },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 }, { juce::Slider::textBoxOutlineColourId, 0x00485056 },
        // classic defaults the visible controls still rely on
        { juce::TextButton::textColourOnId, 0xff000000 }, { juce::Label::outlineColourId, 0x00000000 },
        { juce::ComboBox::arrowColourId, 0x99000000 }, { juce::Slider::rotarySliderFillColourId, 0x7f0000ff },
        { juce::Slider::textBoxHighlightColourId, 0x401111ee }, { juce::AlertWindow::backgroundColourId, 0xffededed },
        { juce::TooltipWindow::backgroundColourId, 0xffeeeebb }, { juce::ResizableWindow::backgroundColourId, 0xff777777 },
    };

    for (const auto& [id, argb] : expected)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << "colour id 0x" << juce::String::toHexString (id);
}

TEST_F (LookAndFeelTest, TypefaceLookupByName)
{
    const juce::String mono = "Bitstream Vera Sans Mono";
    const juce::String condensed = lookAndFeel.getTypefaceForFont (juce::Font ("078MKS", 11.0f, 0))->getName();

    struct Case { juce::Font font; juce::String family; };
    const Case cases[] = {
        { juce::Font ("Bitstream_Mono", 11.0f, juce::Font::plain), mono },
        { juce::Font ("Bitstream_Mono", 9.0f, juce::Font::bold), mono },       // style plays no part
        { juce::Font ("078MKS", 11.0f, juce::Font::plain), condensed },
        { juce::Font ("078MKS ", 11.0f, juce::Font::plain), mono },            // exact match only
        { juce::Font ("078mks", 11.0f, juce::Font::plain), mono },
        { juce::Font(), mono },                                                  // no name at all
        { juce::Font (juce::Font::getDefaultSerifFontName(), 11.0f, 0), mono },
        { juce::Font (juce::Font::getDefaultMonospacedFontName(), 11.0f, 0), mono },
        { juce::Font ("DejaVu Sans", 11.0f, 0), mono },
    };

    EXPECT_NE (condensed, mono);

    for (const auto& [font, family] : cases)
    {
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), family) << "font name '" << font.getTypefaceName() << "'";
    }

    // The faces are loaded once per process and shared by every look-and-feel.
    QV_LookAndFeel_V1 another;
    EXPECT_EQ (another.getTypefaceForFont (juce::Font ("Bitstream_Mono", 11.0f, 0)),
               lookAndFeel.getTypefaceForFont (juce::Font (12.0f)));
}

//==============================================================================
TEST_F (LookAndFeelTest, KnobAtMinimumAndMaximum)
{
    auto knob = MakeKnob (0.0, 1.0, 0.0);
    const auto atMin = Render (*knob);
    knob->setValue (1.0, juce::dontSendNotification);
    const auto atMax = Render (*knob);

    // The ring at twelve o'clock is track at the minimum and value sector at the maximum; six o'clock
    // is outside the sweep.
    EXPECT_TRUE (Near (KnobPixel (atMin, 0.0f, ringDistance), Over (0x33000000)));
    EXPECT_TRUE (Near (KnobPixel (atMax, 0.0f, ringDistance), Over (0xff4dc1eb)));
    EXPECT_TRUE (Near (KnobPixel (atMin, pi, ringDistance), Over (backdropColour)));
    EXPECT_TRUE (Near (KnobPixel (atMax, pi, ringDistance), Over (backdropColour)));
    EXPECT_FALSE (Contains (atMin, juce::Colour (0xff4dc1eb)));

    // The black pointer line runs from 7/12 to 11/12 of the radius towards the value.
    EXPECT_TRUE (Near (KnobPixel (atMin, sweepStart, 20.0f), juce::Colours::black, 8));
    EXPECT_TRUE (Near (KnobPixel (atMax, sweepEnd, 20.0f), juce::Colours::black, 8));
    EXPECT_FALSE (Near (KnobPixel (atMax, sweepStart, 20.0f), juce::Colours::black, 40));

    // The cap darkens the body except for the segment beyond its flat side, towards the pointer: a point
    // left of the centre is bright at the minimum and under the cap at the maximum.
    const auto capped = [&] (int px, int py) { return atMin.getPixelAt (px, py).overlaidWith (juce::Colour (0x80383c42)); };
    EXPECT_TRUE (Near (atMax.getPixelAt (11, 34), capped (11, 34), 4));
    // The flat side lies 0.6 x 24 = 14.4 pixels from the centre: 12.5..13.5 pixels towards the pointer is
    // still under the cap, 14.5..15.5 already in the bright segment.
    EXPECT_TRUE (Near (atMax.getPixelAt (17, 30), atMin.getPixelAt (17, 30), 2));
    EXPECT_TRUE (Near (atMax.getPixelAt (15, 30), capped (15, 30), 4));

    // Slider text colour follows the hover state of the last paint: hidden while not hovered.
    EXPECT_EQ (knob->findColour (juce::Slider::textBoxTextColourId), juce::Colours::transparentBlack);
}

TEST_F (LookAndFeelTest, KnobValueSectorFollowsTheRange)
{
    const float upperLeft = 1.75f * pi, upperRight = 2.25f * pi;
    const auto value = Over (0xff4dc1eb), track = Over (0x33000000);

    struct Case { double min, max, value; juce::Colour left, right; };
    const Case cases[] = {
        { -1.0, 1.0, 0.0, track, track },   // symmetric range: fills from the middle, empty at 0
        { -1.0, 1.0, -1.0, value, track },  // from the start of the sweep to its middle
        { -1.0, 1.0, 1.0, track, value },   // from the middle to the end
        { -1.0, 2.0, 2.0, value, value },   // not symmetric: fills from the start
        { -1.0, 2.0, -1.0, track, track },
        { 0.0, 1.0, 0.5, value, track },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.min) + ".." + juce::String (c.max) + " at " + juce::String (c.value));
        auto knob = MakeKnob (c.min, c.max, c.value);
        const auto image = Render (*knob);
        EXPECT_TRUE (Near (KnobPixel (image, upperLeft, ringDistance), c.left, 10));
        EXPECT_TRUE (Near (KnobPixel (image, upperRight, ringDistance), c.right, 10));
    }
}

TEST_F (LookAndFeelTest, SmallKnobsAreDrawnInTheClassicStyle)
{
    // 28 x 28 gives radius 12 (small knob), 30 x 30 radius 13 (large knob with the cyan value sector).
    auto small = MakeKnob (0.0, 1.0, 1.0, 28);
    auto large = MakeKnob (0.0, 1.0, 1.0, 30);
    const auto smallImage = Render (*small);

    EXPECT_FALSE (Contains (smallImage, juce::Colour (0xff4dc1eb), 20));
    EXPECT_TRUE (Contains (Render (*large), juce::Colour (0xff4dc1eb), 6));
    // Ring of the small knob in the slider's fill colour at 0.7 alpha (not hovered).
    EXPECT_TRUE (Contains (smallImage, Over (0xb20000ff), 6));

    small->setEnabled (false);
    EXPECT_TRUE (Contains (Render (*small), Over (0x80808080), 6));
}

TEST_F (LookAndFeelTest, DisablingALargeKnobChangesNothing)
{
    auto knob = MakeKnob (-1.0, 1.0, 0.6);
    const auto enabled = Render (*knob);
    knob->setEnabled (false);
    const auto disabled = Render (*knob);

    for (int y = 0; y < knobSize; ++y)
        for (int x = 0; x < knobSize; ++x)
            ASSERT_EQ (enabled.getPixelAt (x, y), disabled.getPixelAt (x, y)) << x << "," << y;
}

TEST_F (LookAndFeelTest, SliderValueTextShowsOnlyWhileTheMouseIsOverIt)
{
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxBelow);
    slider.setSize (60, 80);
    slider.setRange (0.0, 1.0);

    auto* box = dynamic_cast<QV_LookAndFeel_V1::SliderLabelComp*> (slider.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getFont().getTypefaceName(), "Bitstream_Mono");
    EXPECT_EQ (box->getFont().getHeight(), 11.0f);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (box->findColour (juce::TextEditor::textColourId).getARGB(), 0xffffffffu);

    const auto event = testmouse::MouseEventOn (*box, {}, {}, 0, juce::ModifierKeys());
    box->mouseEnter (event);
    EXPECT_EQ (box->findColour (juce::Label::textColourId).getARGB(), 0xa8ffffffu);
    box->mouseExit (event);
    EXPECT_EQ (box->findColour (juce::Label::textColourId), juce::Colours::transparentBlack);

    // A wheel over the value text must not turn the knob.
    juce::MouseWheelDetails wheel { 0.0f, 1.0f, false, false, false };
    box->mouseWheelMove (event, wheel);
    EXPECT_EQ (slider.getValue(), 0.0);

    // The popup value display (never enabled by the panels) sits below, in small bold text.
    EXPECT_EQ (lookAndFeel.getSliderPopupPlacement (slider), juce::BubbleComponent::below);
    EXPECT_EQ (lookAndFeel.getSliderPopupFont (slider).getHeight(), 10.0f);
    EXPECT_TRUE (lookAndFeel.getSliderPopupFont (slider).isBold());
}

//==============================================================================
TEST_F (LookAndFeelTest, TextButtonsAreFlatRoundedBodies)
{
    const auto unfocused = [] (juce::uint32 argb) { return juce::Colour (argb).withMultipliedSaturation (0.9f); };

    juce::TextButton plain ("B"), toggledOn ("B"), toggling ("B"), disabled ("B");
    toggledOn.setToggleState (true, juce::dontSendNotification);
    toggling.setClickingTogglesState (true);   // toggling buttons always show the accent body
    disabled.setEnabled (false);

    struct Case { juce::TextButton& button; juce::Colour body; };
    const Case cases[] = {
        { plain, unfocused (0xff3b3f44) },
        { toggledOn, unfocused (0xff4dc1eb) },
        { toggling, juce::Colour (0xff4dc1eb) },
        { disabled, unfocused (0xff3b3f44).withMultipliedAlpha (0.5f) },
    };

    for (const auto& c : cases)
    {
        c.button.setSize (60, 20);
        const auto image = Render (c.button);
        EXPECT_TRUE (Near (image.getPixelAt (3, 10), Over (c.body.getARGB()))) << c.button.getToggleState();
        EXPECT_TRUE (Near (image.getPixelAt (0, 0), Over (backdropColour), 40));  // rounded corner
    }
    EXPECT_EQ (lookAndFeel.getTextButtonFont (plain, 40).getHeight(), 11.0f);
}

TEST_F (LookAndFeelTest, ToggleButtonTickSitsAtTheSamePlaceWhateverItsHeight)
{
    for (const int height : { 12, 30 })
    {
        juce::ToggleButton button ("x");
        button.setSize (60, height);
        button.setToggleState (true, juce::dontSendNotification);
        EXPECT_TRUE (Near (Render (button).getPixelAt (5, 4), juce::Colour (0xff4dc1eb))) << height;

        button.setToggleState (false, juce::dontSendNotification);
        EXPECT_FALSE (Near (Render (button).getPixelAt (5, 4), juce::Colour (0xff4dc1eb), 30)) << height;
    }
}

TEST_F (LookAndFeelTest, LabelsHaveRoundedBackgroundsAndNoOutline)
{
    juce::Label label ({}, {});
    label.setSize (80, 20);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff203040));
    label.setColour (juce::Label::outlineColourId, juce::Colours::red);
    const auto image = Render (label);

    EXPECT_TRUE (Near (image.getPixelAt (40, 10), juce::Colour (0xff203040)));
    EXPECT_TRUE (Near (image.getPixelAt (40, 0), juce::Colour (0xff203040)));  // edge: background, not outline
    EXPECT_TRUE (Near (image.getPixelAt (0, 0), Over (backdropColour), 40));
    EXPECT_FALSE (Contains (image, juce::Colours::red, 60));
}

TEST_F (LookAndFeelTest, ComboBoxArrowCrescentAndDisabledState)
{
    constexpr int w = 100, h = 20;
    const auto body = juce::Colour (0xff3b3f44);
    const juce::Point<int> arrowPoint (w - h / 2, 8);   // inside the arrow triangle of the button area
    const juce::Point<int> crescentPoint (w - h - 1, h / 2);

    juce::ComboBox box;
    box.setSize (w, h);
    auto image = Render (box);
    EXPECT_TRUE (Near (image.getPixelAt (50, 2), body));
    EXPECT_TRUE (Near (image.getPixelAt (arrowPoint.x, arrowPoint.y), body.overlaidWith (juce::Colour (0x99000000)), 6));
    EXPECT_TRUE (Near (image.getPixelAt (crescentPoint.x, crescentPoint.y), body));

    box.setEditableText (true);
    image = Render (box);
    EXPECT_TRUE (Near (image.getPixelAt (crescentPoint.x, crescentPoint.y), body.overlaidWith (juce::Colour (0x40000000)), 8));

    box.setEnabled (false);
    image = Render (box);
    EXPECT_TRUE (Near (image.getPixelAt (arrowPoint.x, arrowPoint.y), body));
}

TEST_F (LookAndFeelTest, TextEditorTakesThePaletteColoursWhenPainted)
{
    juce::TextEditor editor;
    editor.setSize (80, 20);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::red);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colours::green);
    const auto image = Render (editor);

    EXPECT_EQ (editor.findColour (juce::TextEditor::textColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ (editor.findColour (juce::TextEditor::highlightColourId).getARGB(), 0x804dc1ebu);
    EXPECT_TRUE (Near (image.getPixelAt (40, 10), juce::Colour (0xff3b3f44).overlaidWith (juce::Colour (0x19ffffff))));
}

TEST_F (LookAndFeelTest, ScrollBarSlotHasAGapOnlyAboveFifteenPixels)
{
    for (const int width : { 15, 16 })
    {
        juce::ScrollBar bar (true);
        bar.setSize (width, 200);
        bar.setRangeLimits (0.0, 100.0);
        bar.setCurrentRange (0.0, 10.0);
        const auto edge = Render (bar).getPixelAt (0, 140);   // beside the slot, well below the thumb
        EXPECT_TRUE (Near (edge, width > 15 ? Over (backdropColour) : Over (0x37000000))) << width;
    }
    EXPECT_FALSE (lookAndFeel.areScrollbarButtonsVisible());
}

//==============================================================================
TEST_F (LookAndFeelTest, PopupMenuItemsAndBackground)
{
    constexpr int w = 120, h = 12;
    const auto drawItem = [this] (const juce::String& text, bool highlighted, bool ticked)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (backdropColour));
        lookAndFeel.drawPopupMenuItem (g, { 0, 0, w, h }, false, true, highlighted, ticked, false, text, {}, nullptr, nullptr);
        return image;
    };
    const auto same = [] (const juce::Image& x, const juce::Image& y)
    {
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < w; ++px)
                if (x.getPixelAt (px, py) != y.getPixelAt (px, py))
                    return false;
        return true;
    };

    // Lower case is drawn in upper case.
    EXPECT_TRUE (same (drawItem ("preset", false, false), drawItem ("PRESET", false, false)));

    // A ticked item shows in the accent colour, with no tick mark in its empty left column.
    const auto ticked = drawItem ("M", false, true);
    const juce::Rectangle<int> leftColumn (3, 1, (10 * 5) / 4, 10);
    EXPECT_TRUE (Contains (ticked, juce::Colour (0xff4dc1eb), 40));
    EXPECT_FALSE (Contains (ticked, leftColumn, [] (juce::Colour c) { return c != juce::Colour (backdropColour); }));

    // Highlighted (even when ticked): highlight background and text colours.
    const auto highlighted = drawItem ("M", true, true);
    EXPECT_TRUE (Near (highlighted.getPixelAt (5, 5), Over (0xbe4dc1eb)));
    EXPECT_FALSE (Contains (highlighted, juce::Colour (0xff4dc1eb), 6));

    // Items are 12 high whatever the menu's standard item height.
    for (const int standard : { 0, 12, 20, 40 })
    {
        int idealW = 0, idealH = 0;
        lookAndFeel.getIdealPopupMenuItemSize ("LOAD PRESET", false, standard, idealW, idealH);
        EXPECT_EQ (idealH, 12) << standard;
        EXPECT_EQ (idealW, juce::Font (11.0f).getStringWidth ("LOAD PRESET") + 24);
    }

    int sepW = 0, sepH = 0;
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 0, sepW, sepH);
    EXPECT_EQ (sepW, 50);
    EXPECT_EQ (sepH, 10);

    // Rounded, one-pixel dark rim round the translucent body.
    juce::Image background (juce::Image::ARGB, 100, 50, true);
    {
        juce::Graphics g (background);
        g.fillAll (juce::Colour (backdropColour));
        lookAndFeel.drawPopupMenuBackground (g, 100, 50);
    }
    EXPECT_TRUE (Near (background.getPixelAt (0, 0), Over (backdropColour), 40));
    EXPECT_TRUE (Near (background.getPixelAt (0, 25), Over (0xbe000000)));
    EXPECT_TRUE (Near (background.getPixelAt (50, 25), Over (0xbe000000).overlaidWith (juce::Colour (0xfe3b3f44))));
}

//==============================================================================
// Menus and alert windows need a display; CI runs these under xvfb-run.
namespace
{
// The shape of the plug-in's view: the host's holder, the editor as its first child, and the
// editor's content component "mainRescaleComp" carrying the interface's scale.
struct ScaledEditor
{
    explicit ScaledEditor (float scale)
    {
        holder.setSize ((int) (840 * scale), (int) (718 * scale));
        holder.addAndMakeVisible (editor);
        editor.setBounds (holder.getLocalBounds());
        editor.addAndMakeVisible (content);
        content.setComponentID ("mainRescaleComp");
        content.setBounds (0, 0, 840, 718);
        content.setTransform (juce::AffineTransform::scale (scale));
        content.addAndMakeVisible (button);
        button.setBounds (600, 600, 80, 20);
        holder.addToDesktop (0);
        holder.setVisible (true);
    }

    ~ScaledEditor()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        PumpMessages (100);
    }

    juce::Component holder, editor, content;
    juce::TextButton button { "menu" };
};

juce::PopupMenu MakeMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "load preset");
    menu.addItem (2, "save preset", true, true);
    menu.addSeparator();
    menu.addItem (3, "about");
    return menu;
}
} // namespace

TEST_F (LookAndFeelTest, PopupMenusAreScaledInsideTheEditorContent)
{
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    ScaledEditor view (1.5f);
    MakeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&view.button));

    ASSERT_EQ (view.content.getNumChildComponents(), 2);
    auto* menuWindow = view.content.getChildComponent (1);
    EXPECT_TRUE (view.content.getLocalBounds().contains (menuWindow->getBounds()));
    EXPECT_TRUE (view.editor.getScreenBounds().contains (menuWindow->getScreenBounds()));
    EXPECT_NEAR (menuWindow->getScreenBounds().getWidth(), 1.5 * menuWindow->getWidth(), 1.0);
}

TEST_F (LookAndFeelTest, PopupMenusInsideTheEditorShowWhatLiesBehindTheirRoundedCorners)
{
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    // A menu inside the editor is a component, so its corners show the interface behind them even
    // where the window system has no translucent windows (an X server without a compositor).
    for (const float scale : { 1.0f, 2.0f })
    {
        ScaledEditor view (scale);
        MakeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&view.button));
        ASSERT_EQ (view.content.getNumChildComponents(), 2);
        auto* menuWindow = view.content.getChildComponent (1);

        const auto image = menuWindow->createComponentSnapshot (menuWindow->getLocalBounds(), true, 1.0f);
        const auto right = image.getWidth() - 1, bottom = image.getHeight() - 1;

        for (const auto& corner : { juce::Point<int> (0, 0), { right, 0 }, { 0, bottom }, { right, bottom } })
            EXPECT_LT (image.getPixelAt (corner.x, corner.y).getAlpha(), 0x40) << "scale " << scale << " at " << corner.toString();

        // The body itself stays as drawn.
        EXPECT_TRUE (Near (image.getPixelAt (image.getWidth() / 2, 2), juce::Colour (0xbe000000).overlaidWith (juce::Colour (0xfe3b3f44)), 8));
    }
}

TEST_F (LookAndFeelTest, PopupMenusGoToANamedParentOrTheirOwnWindow)
{
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    ScaledEditor view (1.0f);
    juce::Component otherParent;
    view.editor.addAndMakeVisible (otherParent);
    otherParent.setBounds (0, 0, 400, 400);

    MakeMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&view.button).withParentComponent (&otherParent));
    EXPECT_EQ (otherParent.getNumChildComponents(), 1);
    EXPECT_EQ (view.content.getNumChildComponents(), 1);
    juce::PopupMenu::dismissAllActiveMenus();
    PumpMessages (100);

    // Without a target there is nothing to follow: the menu is a desktop window of its own.
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    MakeMenu().showMenuAsync (juce::PopupMenu::Options());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopWindows + 1);
    EXPECT_EQ (view.content.getNumChildComponents(), 1);
}

TEST_F (LookAndFeelTest, AlertWindowsUseTheDefaultLookAndFeel)
{
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    bool dismissed = false;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::NoIcon)
                                      .withTitle ("Preset")
                                      .withMessage ("Could not read the file.")
                                      .withButton ("OK"),
                                  [&dismissed] (int) { dismissed = true; });

    juce::AlertWindow* alert = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* a = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            alert = a;

    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (&alert->getLookAndFeel(), &lookAndFeel);
    EXPECT_TRUE (Near (alert->createComponentSnapshot ({ 0, 0, 10, 10 }).getPixelAt (4, 4), juce::Colour (0xffededed)));

    alert->exitModalState (1);
    PumpMessages (100);
    EXPECT_TRUE (dismissed);
}
