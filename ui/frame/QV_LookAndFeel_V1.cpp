/*
 * A dark look-and-feel for JUCE controls. The constructor applies the palette table over the base
 * look-and-feel's defaults. Every font it hands out goes through getTypefaceForFont, which picks
 * one of two embedded faces. The rest of the overrides draw knobs, buttons, toggles, scrollbars,
 * popup menus, text fields, combo boxes and labels in flat rounded shapes. Popup menus are placed
 * inside the editor's scaled content component, found by its component ID, so they are drawn at
 * the interface's scale. A slider's value text is hidden until hovered: drawRotarySlider sets the
 * slider's text-box colour on each repaint, and SliderLabelComp sets the label's own colour on
 * mouse enter and exit.
 */
#include "ui/frame/QV_LookAndFeel_V1.h"

#include "ui/frame/EmbeddedTypefaces.h"

#include <cmath>
#include <utility>

namespace
{
// The colours that turn V2 dark; every other colour keeps V2's default.
constexpr std::pair<int, juce::uint32> paletteColours[] = {
    { juce::TextButton::buttonColourId,                   QV_LookAndFeel_V1::bodyColour },
    { juce::TextButton::buttonOnColourId,                 QV_LookAndFeel_V1::accentColour },
    { juce::TextButton::textColourOffId,                  QV_LookAndFeel_V1::textColour },
    { juce::ToggleButton::textColourId,                   QV_LookAndFeel_V1::textColour },
    { juce::TextEditor::backgroundColourId,               0x19ffffff },
    { juce::TextEditor::textColourId,                     0xffffffff },
    { juce::TextEditor::highlightColourId,                0x804dc1eb },
    { juce::TextEditor::highlightedTextColourId,          0xffffffff },
    { juce::TextEditor::focusedOutlineColourId,           QV_LookAndFeel_V1::textColour },
    { juce::TextEditor::shadowColourId,                   0x00000000 },
    { juce::CaretComponent::caretColourId,                0xffffffff },
    { juce::Label::textColourId,                          QV_LookAndFeel_V1::textColour },
    { juce::ScrollBar::backgroundColourId,                0x37000000 },
    { juce::ScrollBar::thumbColourId,                     QV_LookAndFeel_V1::bodyColour },
    // Alpha 0xfe rather than 0xff: JUCE then treats the menu window as see-through, so the
    // rounded corners of the menu background show what lies behind them.
    { juce::PopupMenu::backgroundColourId,                0xfe3b3f44 },
    { juce::PopupMenu::textColourId,                      QV_LookAndFeel_V1::textColour },
    { juce::PopupMenu::headerTextColourId,                0x4dffffff },
    { juce::PopupMenu::highlightedTextColourId,           0xff000000 },
    { juce::PopupMenu::highlightedBackgroundColourId,     0xbe4dc1eb },
    { juce::ComboBox::outlineColourId,                    QV_LookAndFeel_V1::hiddenOutlineColour },
    { juce::ComboBox::textColourId,                       QV_LookAndFeel_V1::textColour },
    { juce::ComboBox::backgroundColourId,                 QV_LookAndFeel_V1::bodyColour },
    { juce::TextPropertyComponent::outlineColourId,       QV_LookAndFeel_V1::hiddenOutlineColour },
    { juce::BooleanPropertyComponent::outlineColourId,    QV_LookAndFeel_V1::hiddenOutlineColour },
    { juce::ListBox::outlineColourId,                     QV_LookAndFeel_V1::hiddenOutlineColour },
    { juce::Slider::thumbColourId,                        QV_LookAndFeel_V1::textColour },
    { juce::Slider::textBoxTextColourId,                  QV_LookAndFeel_V1::textColour },
    { juce::Slider::textBoxBackgroundColourId,            0x00000000 },
    { juce::Slider::textBoxOutlineColourId,               QV_LookAndFeel_V1::hiddenOutlineColour },
};

// Looked up among the direct children of the editor in getParentComponentForMenuOptions, so it
// must equal the ID given to the editor's scaled content component; if no child carries it, menus
// get no parent.
constexpr const char* scaledContentId = "mainRescaleComp";

// A disabled slider never counts as hovered, so its value text stays hidden and the small knob
// keeps its dimmer colour.
bool IsHovered (const juce::Slider& slider)
{
    return slider.isMouseOverOrDragging() && slider.isEnabled();
}

/** A disc of the given radius about the origin with the segment beyond the chord at
    `chordDistance` on the negative-y side cut off, so its flat side faces "up" (the pointer). */
juce::Path MakeCapShape (float radius, float chordDistance)
{
    // Angles run clockwise from twelve o'clock; the chord's ends sit where cos(angle) = d / r.
    const float chordAngle = std::acos (juce::jlimit (-1.0f, 1.0f, chordDistance / radius));

    juce::Path cap;
    // The arc runs clockwise from chordAngle through six o'clock to 2π − chordAngle, so it covers
    // the side away from the pointer, and closeSubPath then draws the straight chord across the
    // top. With chordDistance = 0.6 × radius, chordAngle = acos(0.6) ≈ 0.93 rad (about 53°), so
    // the arc spans about 254°. The jlimit above keeps acos defined when chordDistance exceeds
    // radius.
    cap.addCentredArc (0.0f, 0.0f, radius, radius, 0.0f,
                       chordAngle, juce::MathConstants<float>::twoPi - chordAngle, true);
    cap.closeSubPath();
    return cap;
}
} // namespace

//==============================================================================
QV_LookAndFeel_V1::SliderLabelComp::SliderLabelComp()
    : juce::Label ({}, {})
{
}

// Looks the colour up on the label itself, which falls back to the look-and-feel's palette value
// unless the label has its own. This shows the text while the pointer is over the text box, where
// the slider's hover state may not cover it.
void QV_LookAndFeel_V1::SliderLabelComp::mouseEnter (const juce::MouseEvent&)
{
    setColour (juce::Label::textColourId, findColour (juce::Slider::textBoxTextColourId));
}

// Hides the text again; drawRotarySlider separately sets the slider's colour from the slider's own
// hover state.
void QV_LookAndFeel_V1::SliderLabelComp::mouseExit (const juce::MouseEvent&)
{
    setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
}

void QV_LookAndFeel_V1::SliderLabelComp::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    // Swallowed on purpose: a wheel over the value text must not turn the knob.
}

//==============================================================================
QV_LookAndFeel_V1::QV_LookAndFeel_V1()
{
    // Runs once per instance; a panel's later setColour on a single component still overrides
    // these for that component.
    for (const auto& [id, argb] : paletteColours)
        setColour (id, juce::Colour (argb));
}

QV_LookAndFeel_V1::~QV_LookAndFeel_V1() = default;

juce::Typeface::Ptr QV_LookAndFeel_V1::getTypefaceForFont (const juce::Font& font)
{
    // Exact, case-sensitive match: every other name, JUCE's generic default names included, is set
    // in the monospace face, and the style flags play no part.
    auto& typefaces = *EmbeddedTypefaces::getInstance();

    // Compared against the face name only, so a font made with just a height (as in
    // getTextButtonFont) lands on the monospace face.
    if (font.getTypefaceName() == condensedTypefaceName)
        return typefaces.GetCondensed();

    return typefaces.GetMonospace();
}

//==============================================================================
void QV_LookAndFeel_V1::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // Integer halves are taken before the 2-pixel margin, e.g. a 41 × 50 box gives min(20, 25) − 2
    // = 18.
    const float radius = (float) (juce::jmin (width / 2, height / 2) - 2);
    const juce::Point<float> centre ((float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f);
    const float diameter = radius * 2.0f;
    const juce::Rectangle<float> square (centre.x - radius, centre.y - radius, diameter, diameter);
    // sliderPos is the value's proportion of the range (0 to 1), mapped linearly onto the sweep.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool hovered = IsHovered (slider);
    // The pointer and cap are built pointing up (negative y) around the origin; this transform
    // turns them to the value's angle and moves them to the knob's centre.
    const auto toKnob = juce::AffineTransform::rotation (angle).translated (centre);

    // Bipolar ranges (such as -1..1) fill from the middle of the sweep towards the value.
    float arcFrom = rotaryStartAngle;
    float arcTo = angle;

    // Only an exactly symmetric range counts as bipolar, e.g. -1..1 or -24..24; a range of -1..2
    // fills from the start of the sweep.
    if (slider.getMinimum() + slider.getMaximum() == 0.0)
    {
        const float middle = rotaryStartAngle + (rotaryEndAngle - rotaryStartAngle) * 0.5f;
        // The two ternaries keep arcFrom ≤ arcTo on both sides of the middle. At sliderPos 0.25
        // the sector runs from the value up to the middle; at exactly 0.5 it has zero width.
        arcFrom = sliderPos > 0.5f ? middle : angle;
        arcTo = sliderPos > 0.5f ? angle : middle;
    }

    // Knobs with a radius above 12 pixels get the full drawing; smaller ones get a ring with a
    // pointer bar in the fill colour.
    if (radius > 12.0f)
    {
        juce::Path track;
        // An inner proportion of 0 makes a solid wedge rather than a ring; the body drawn later
        // hides all but its outer 2 pixels.
        track.addPieSegment (square, rotaryStartAngle, rotaryEndAngle, 0.0f);
        g.setColour (juce::Colour (0x33000000));
        g.fillPath (track);

        juce::Path valueSector;
        valueSector.addPieSegment (square, arcFrom, arcTo, 0.0f);
        g.setColour (juce::Colour (accentColour));
        g.fillPath (valueSector);

        // The body covers all but a 2-pixel ring of the track and the value sector.
        const auto body = square.reduced (2.0f);
        // The gradient runs diagonally from 0.6 × radius up-left of the centre to 0.6 × radius
        // down-right, so the body is lit from the upper left.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffadbac7), centre - juce::Point<float> (0.6f * radius, 0.6f * radius),
                                                 juce::Colour (0xff292c2e), centre + juce::Point<float> (0.6f * radius, 0.6f * radius),
                                                 false));
        g.fillEllipse (body);
        g.setColour (juce::Colour (0x40000000));
        g.drawEllipse (body, 1.0f);

        juce::Path pointer;
        // The pointer line spans 7/12 to 11/12 of the radius from the centre, e.g. radius 24 gives
        // y from −14 to −22 before toKnob turns it.
        pointer.startNewSubPath (0.0f, -radius * 7.0f / 12.0f);
        pointer.lineTo (0.0f, -radius * 11.0f / 12.0f);
        g.setColour (juce::Colours::black);
        g.strokePath (pointer, juce::PathStrokeType (1.0f), toKnob);

        // The darkened cap leaves a bright segment of the body between its flat side and the rim,
        // across which the pointer line runs.
        const float capRadius = radius - 4.0f;
        g.setColour (juce::Colour (0x80383c42));
        // Drawn after the pointer and semi-transparent. With radius 24, capRadius is 20 and the
        // chord sits 12 pixels out, so the pointer (14 to 22) lies over the bright segment and the
        // rim.
        g.fillPath (MakeCapShape (capRadius, 0.6f * capRadius), toKnob);
    }
    else
    {
        // The small knob uses the slider's fill colour at 0.7 alpha, full alpha while hovered, and
        // a fixed grey when disabled.
        if (slider.isEnabled())
            g.setColour (slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (hovered ? 1.0f : 0.7f));
        else
            g.setColour (juce::Colour (0x80808080));

        juce::Path p;
        // Ring of 0.8 × diameter; createStrokedPath replaces p with the outline stroked 0.1 ×
        // diameter wide, then a bar 0.2 × diameter wide runs from the centre to the rim. For
        // radius 10: a 16-pixel ring, 2 pixels thick, with a 4-pixel bar.
        p.addEllipse (-0.4f * diameter, -0.4f * diameter, diameter * 0.8f, diameter * 0.8f);
        juce::PathStrokeType (diameter * 0.1f).createStrokedPath (p, p);
        p.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, -radius), diameter * 0.2f);
        g.fillPath (p, toKnob);
    }

    // The value text of a slider with a text box shows only while the mouse is over the slider.
    slider.setColour (juce::Slider::textBoxTextColourId,
                      hovered ? findColour (juce::Slider::textBoxTextColourId) : juce::Colours::transparentBlack);
}

juce::Label* QV_LookAndFeel_V1::createSliderTextBox (juce::Slider& slider)
{
    // Held in a unique_ptr until it is returned, so it is freed if a setter throws before release.
    auto label = std::make_unique<SliderLabelComp>();

    label->setFont (juce::Font (monospaceTypefaceName, 11.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);

    // Bar sliders draw their value over the bar, so the label's background stays transparent and
    // the editing background is only 0.7 opaque.
    const bool isBar = slider.getSliderStyle() == juce::Slider::LinearBar
                    || slider.getSliderStyle() == juce::Slider::LinearBarVertical;

    // Sets the starting visibility to match the hover state at creation; after that,
    // SliderLabelComp's mouse handlers change it.
    label->setColour (juce::Label::textColourId,
                      IsHovered (slider) ? findColour (juce::Slider::textBoxTextColourId) : juce::Colours::transparentBlack);
    label->setColour (juce::Label::backgroundColourId,
                      isBar ? juce::Colours::transparentBlack : slider.findColour (juce::Slider::textBoxBackgroundColourId));
    label->setColour (juce::Label::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    // While the value is being typed, the editor's text uses the palette's highlighted-text
    // colour, not the slider's text-box colour.
    label->setColour (juce::TextEditor::textColourId, findColour (juce::TextEditor::highlightedTextColourId));
    label->setColour (juce::TextEditor::backgroundColourId,
                      slider.findColour (juce::Slider::textBoxBackgroundColourId).withAlpha (isBar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, slider.findColour (juce::Slider::textBoxOutlineColourId));
    label->setColour (juce::TextEditor::highlightColourId, slider.findColour (juce::Slider::textBoxHighlightColourId));

    // JUCE's slider takes ownership of the text box it asks for.
    return label.release();
}

juce::Font QV_LookAndFeel_V1::getSliderPopupFont (juce::Slider&)
{
    // Has no face name, so getTypefaceForFont renders it in the monospace face.
    return juce::Font (10.0f, juce::Font::bold);
}

int QV_LookAndFeel_V1::getSliderPopupPlacement (juce::Slider&)
{
    return juce::BubbleComponent::below;
}

void QV_LookAndFeel_V1::drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>&,
                                    const juce::Rectangle<float>&)
{
    // The popup value display is bare text: no bubble body, no outline.
}

//==============================================================================
juce::Font QV_LookAndFeel_V1::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (defaultFontHeight, juce::Font::plain);
}

void QV_LookAndFeel_V1::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool isMouseOver, bool isButtonDown)
{
    // hasKeyboardFocus(true) also counts focus held by a child, so such a button is drawn more
    // saturated (×1.3) and any other button slightly muted (×0.9).
    auto base = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f);

    // A press contrasts twice as strongly as a hover; a disabled button is then drawn at half
    // alpha.
    if (isButtonDown)
        base = base.contrasting (0.2f);
    else if (isMouseOver)
        base = base.contrasting (0.1f);

    base = base.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Buttons that toggle are always drawn in the accent colour; their state shows in the text colour.
    g.setColour (button.getClickingTogglesState() ? button.findColour (juce::TextButton::buttonOnColourId) : base);
    // The 3-pixel corner radius applies to every button; connected edges are not squared off.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 3.0f);
}

void QV_LookAndFeel_V1::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // defaultFontHeight truncated to int serves both as the font height and as the cap on each
    // side's indent.
    const int fontHeight = (int) defaultFontHeight;
    g.setFont (getTextButtonFont (button, fontHeight));
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    // Example: a 60 × 20 button gives yIndent min(4, 6) = 4, cornerSize 10 and a left indent of
    // min(fontHeight, 2 + 5) = 7, or 2 + 2 = 4 when connected on the left; with both sides at 7
    // the text is 46 pixels wide.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    // A button too narrow for its indents draws no text at all rather than squeezing it.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 0);
}

void QV_LookAndFeel_V1::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown)
{
    // The position and size passed here are ignored by drawTickBox, which always draws at the
    // button's top-left.
    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - 9.0f) * 0.5f, 9.0f, 9.0f,
                 button.getToggleState(), button.isEnabled(), isMouseOver, isButtonDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (defaultFontHeight);

    // setOpacity after setColour halves the text's alpha for a disabled toggle.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text starts 14 pixels in, just right of the tick box, which spans x 1 to 10.
    g.drawFittedText (button.getButtonText(), 14, 0, button.getWidth() - 16, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

void QV_LookAndFeel_V1::drawTickBox (juce::Graphics& g, juce::Component&, float, float, float, float, bool ticked,
                                     bool, bool, bool)
{
    // Always at the same place in the button, whatever its height: the panels line their
    // toggles up by the top edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1c2024), 1.0f, 1.0f,
                                             juce::Colour (0xff67727e), 10.0f, 10.0f, false));
    // The outer disc is 9 pixels wide with its gradient running diagonally across it.
    g.fillEllipse (1.0f, 0.0f, 9.0f, 9.0f);

    // The inner 6-pixel dot is the accent colour when ticked, otherwise a dark translucent fill.
    g.setColour (juce::Colour (ticked ? accentColour : 0xa8000000));
    g.fillEllipse (2.5f, 1.5f, 6.0f, 6.0f);
}

//==============================================================================
bool QV_LookAndFeel_V1::areScrollbarButtonsVisible()
{
    // With buttons hidden, JUCE does not normally call drawScrollbarButton; it stays drawable
    // should buttons be turned on.
    return false;
}

void QV_LookAndFeel_V1::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& scrollbar, int width, int height,
                                             int buttonDirection, bool, bool, bool isButtonDown)
{
    const auto w = (float) width;
    const auto h = (float) height;
    juce::Path p;

    // Each direction's triangle points by its apex: 0 up, 1 right, 2 down, 3 left; any other value
    // leaves the path empty and nothing is drawn.
    if (buttonDirection == 0)
        p.addTriangle (w * 0.5f, h * 0.2f, w * 0.1f, h * 0.7f, w * 0.9f, h * 0.7f);
    else if (buttonDirection == 1)
        p.addTriangle (w * 0.8f, h * 0.5f, w * 0.3f, h * 0.1f, w * 0.3f, h * 0.9f);
    else if (buttonDirection == 2)
        p.addTriangle (w * 0.5f, h * 0.8f, w * 0.1f, h * 0.3f, w * 0.9f, h * 0.3f);
    else if (buttonDirection == 3)
        p.addTriangle (w * 0.2f, h * 0.5f, w * 0.7f, h * 0.1f, w * 0.7f, h * 0.9f);

    const auto thumb = scrollbar.findColour (juce::ScrollBar::thumbColourId);
    g.setColour (isButtonDown ? thumb.contrasting (0.2f) : thumb);
    g.fillPath (p);
}

void QV_LookAndFeel_V1::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    // The 1-pixel gap appears only when both sides exceed 15 pixels; thinner bars use their full
    // area.
    const float gap = juce::jmin (width, height) > 15 ? 1.0f : 0.0f;
    const float thumbIndent = gap + 1.0f;
    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    juce::Path slot, thumb;

    if (isScrollbarVertical)
    {
        // A corner radius of half the width rounds the ends into a pill; the horizontal case uses
        // half the height.
        slot.addRoundedRectangle (fx + gap, fy + gap, fw - gap * 2.0f, fh - gap * 2.0f, (fw - gap * 2.0f) * 0.5f);

        // With thumbSize 0 the thumb path stays empty, so both fills of it draw nothing.
        if (thumbSize > 0)
            thumb.addRoundedRectangle (fx + thumbIndent, (float) thumbStartPosition + thumbIndent,
                                       fw - thumbIndent * 2.0f, (float) thumbSize - thumbIndent * 2.0f,
                                       (fw - thumbIndent * 2.0f) * 0.5f);
    }
    else
    {
        slot.addRoundedRectangle (fx + gap, fy + gap, fw - gap * 2.0f, fh - gap * 2.0f, (fh - gap * 2.0f) * 0.5f);

        if (thumbSize > 0)
            thumb.addRoundedRectangle ((float) thumbStartPosition + thumbIndent, fy + thumbIndent,
                                       (float) thumbSize - thumbIndent * 2.0f, fh - thumbIndent * 2.0f,
                                       (fh - thumbIndent * 2.0f) * 0.5f);
    }

    g.setColour (scrollbar.findColour (juce::ScrollBar::backgroundColourId));
    g.fillPath (slot);

    const auto thumbColour = scrollbar.findColour (juce::ScrollBar::thumbColourId);
    g.setColour (thumbColour);
    g.fillPath (thumb);

    // A second coat on the far half gives a translucent thumb a subtle two-tone look.
    const juce::Graphics::ScopedSaveState saved (g);

    // The clip keeps the right half of a vertical bar or the bottom half of a horizontal one;
    // width − width / 2 covers the odd pixel. Filling the thumb again there doubles its coverage
    // in that half.
    if (isScrollbarVertical)
        g.reduceClipRegion (x + width / 2, y, width - width / 2, height);
    else
        g.reduceClipRegion (x, y + height / 2, width, height - height / 2);

    g.fillPath (thumb);
}

//==============================================================================
juce::Component* QV_LookAndFeel_V1::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    // A parent set by the caller always wins; only menus without one are placed inside the editor.
    if (auto* parent = options.getParentComponent())
        return parent;

    auto* target = options.getTargetComponent();

    if (target == nullptr)
        return nullptr;

    // The top-level component is the host's holder of the editor; the editor's scaled content
    // component carries the interface's scale, so a menu placed inside it is drawn at that scale.
    auto* topLevel = target->getTopLevelComponent();

    // getChildComponent(0) is taken as the editor, and findChildWithID searches only its direct
    // children. Returning nullptr, here or when no child has the ID, shows the menu as a window of
    // its own.
    if (topLevel->getNumChildComponents() == 0)
        return nullptr;

    return topLevel->getChildComponent (0)->findChildWithID (scaledContentId);
}

void QV_LookAndFeel_V1::preparePopupMenuWindow (juce::Component& menuWindow)
{
    // JUCE makes a menu opaque (and paints it white first) wherever the window system cannot show
    // translucent windows, such as an X server without a compositor. A menu placed inside the
    // editor is no window of its own, so its rounded corners can always show the interface behind.
    if (menuWindow.getParentComponent() != nullptr && ! findColour (juce::PopupMenu::backgroundColourId).isOpaque())
        menuWindow.setOpaque (false);
}

juce::Font QV_LookAndFeel_V1::getPopupMenuFont()
{
    return juce::Font (defaultFontHeight, juce::Font::plain);
}

void QV_LookAndFeel_V1::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // A separator takes half the standard item height, or 10 pixels when no standard height is
        // given.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();

    // The font is capped at the standard item height only for measuring the width; the height
    // returned stays fixed.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight)
        font.setHeight ((float) standardMenuItemHeight);

    // Measured before the text is drawn in upper case, so wide capitals may be squeezed a little.
    idealWidth = font.getStringWidth (text) + 24;
    // Every item is 12 pixels tall whatever the font or standard height; the extra 24 pixels of
    // width leave room for the left margin and a submenu arrow.
    idealHeight = 12;
}

void QV_LookAndFeel_V1::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The darker rounded rectangle shows as a 1-pixel border around the inner fill drawn over it.
    g.setColour (juce::Colour (0xbe000000));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 6.0f);
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRoundedRectangle (1.0f, 1.0f, (float) width - 2.0f, (float) height - 2.0f, 5.0f);
}

void QV_LookAndFeel_V1::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable*, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        // A separator is two one-pixel lines, dark over light, near the row's vertical middle.
        auto r = area.reduced (5, 0);
        r.removeFromTop (r.getHeight() / 2 - 1);

        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto itemTextColour = textColourToUse != nullptr ? *textColourToUse
                                                           : findColour (juce::PopupMenu::textColourId);
    // A highlighted item fills this inset area, not the full row.
    auto r = area.reduced (3, 1);

    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        // A ticked item shows by its colour alone; no tick mark is drawn.
        g.setColour (isTicked ? juce::Colour (accentColour) : itemTextColour);
    }

    // setOpacity after setColour dims an inactive item's text and arrow to 0.3 of their colour.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    // The height is forced to defaultFontHeight whatever getPopupMenuFont returns.
    font.setHeight (defaultFontHeight);
    g.setFont (font);

    const int centreY = r.getCentreY();
    // A left margin of 5/4 of the row's height takes the place of a tick column, e.g. a 12-pixel
    // row gives r 10 pixels tall and a 12-pixel margin.
    r.removeFromLeft (juce::jmin (r.getWidth(), (r.getHeight() * 5) / 4));

    if (hasSubMenu)
    {
        // The arrow is 0.6 of the font's ascent tall and 0.6 of that wide, pointing right at the
        // row's vertical centre.
        const float arrowH = 0.6f * getPopupMenuFont().getAscent();
        const float x = (float) r.removeFromRight ((int) arrowH).getX();
        const float cy = (float) centreY;

        juce::Path arrow;
        arrow.addTriangle (x, cy - arrowH * 0.5f, x, cy + arrowH * 0.5f, x + arrowH * 0.6f, cy);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    // Item text is drawn in upper case on a single line, so a long label is shrunk or cut rather
    // than wrapped.
    g.drawFittedText (text.toUpperCase(), r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        // The shortcut text is three quarters of the item's font height, right-aligned in the same
        // area as the item text.
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void QV_LookAndFeel_V1::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::String& sectionName)
{
    auto font = getPopupMenuFont();
    font.setHeight (defaultFontHeight);
    g.setFont (font);
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The header is drawn 6 pixels in from the area's top-left in a box one font height plus 2
    // pixels tall, with its text at the bottom left.
    g.drawFittedText (sectionName, area.getX() + 6, area.getY() + 6, area.getWidth() - 2, (int) defaultFontHeight + 2,
                      juce::Justification::bottomLeft, 1);
}

//==============================================================================
void QV_LookAndFeel_V1::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    const auto bounds = editor.getLocalBounds().toFloat();
    // The opaque button colour goes down first so the translucent text-editor background has a
    // solid base.
    g.setColour (findColour (juce::TextButton::buttonColourId));
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (findColour (juce::TextEditor::backgroundColourId));
    // The loop below runs on every paint, so colours a panel sets on a text field last only until
    // it is next drawn.
    g.fillRoundedRectangle (bounds, 6.0f);

    // Text fields keep the palette's text and selection colours whatever a panel set on them.
    for (const auto id : { juce::TextEditor::textColourId, juce::TextEditor::highlightColourId,
                           juce::TextEditor::highlightedTextColourId })
        editor.setColour (id, findColour (id));
}

void QV_LookAndFeel_V1::drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&)
{
    // Text fields sit on their rounded background without an outline.
}

juce::Font QV_LookAndFeel_V1::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (defaultFontHeight, juce::Font::plain);
}

void QV_LookAndFeel_V1::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text leaves a square, as wide as the box is tall, free at the right for the arrow.
    label.setBounds (0, 0, box.getWidth() - box.getHeight(), box.getHeight());
    label.setFont (getComboBoxFont (box));
}

void QV_LookAndFeel_V1::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                      int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto background = box.findColour (juce::ComboBox::backgroundColourId);
    const auto arrowColour = box.findColour (juce::ComboBox::arrowColourId);
    const float w = (float) width, h = (float) height;

    g.setColour (background);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 6.0f);

    if (box.isTextEditable())
    {
        // Two offset circles leave a thin crescent that marks an editable box.
        g.setColour (arrowColour.withAlpha (0.25f));
        // The second circle, drawn 1 pixel further left in the background colour, covers most of
        // the first and leaves a thin crescent on its right edge, one box-height left of the box's
        // right end.
        g.fillEllipse (w - 2.0f * h, 0.0f, h, h);
        g.setColour (background);
        g.fillEllipse (w - 2.0f * h - 1.0f, 0.0f, h, h);
    }

    // A disabled box shows no arrow.
    if (box.isEnabled())
    {
        const float bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
        juce::Path arrow;
        // A downward triangle spanning the middle half of the button area.
        arrow.addTriangle (bx + bw * 0.25f, by + bh * 0.25f,
                           bx + bw * 0.75f, by + bh * 0.25f,
                           bx + bw * 0.5f, by + bh * 0.75f);
        g.setColour (arrowColour);
        g.fillPath (arrow);
    }
}

void QV_LookAndFeel_V1::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (label.findColour (juce::Label::backgroundColourId));
    // The rounded background is drawn even during editing; only the text is skipped, since the
    // editor shows it.
    g.fillRoundedRectangle (label.getLocalBounds().toFloat(), 6.0f);

    if (label.isBeingEdited())
        return;

    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = getLabelFont (label);

    g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
    g.setFont (font);

    const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    // The line count is how many font heights fit in the text area, at least one, e.g. a 30-pixel
    // area with an 11-pixel font allows 2 lines.
    g.drawFittedText (label.getText(), textArea, label.getJustificationType(),
                      juce::jmax (1, (int) ((float) textArea.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

// Drawing nothing here leaves resizable windows with no frame.
void QV_LookAndFeel_V1::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&)
{
    // Windows of the plug-in are frameless.
}
