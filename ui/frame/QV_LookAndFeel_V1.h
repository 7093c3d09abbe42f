#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's one look-and-feel: JUCE's classic V2 look turned dark, with a grey-blue body colour,
    one cyan accent, translucent white text and the two embedded typefaces.

    Every operation not overridden here keeps V2's behaviour. The editor makes its instance the
    process-wide default so that popup menus, alert windows and tooltips, which inherit from no
    parent, use it too; typefaces are resolved through the default as well.

    Threads: message thread. JUCE calls the drawing and layout operations while it paints and lays
    out components, and getTypefaceForFont when a font first needs its typeface; the colour table is
    set once in the constructor and never changed afterwards.
*/
class QV_LookAndFeel_V1 : public juce::LookAndFeel_V2
{
public:
    /** The value text box of a slider: its text shows only while the mouse is over it, and it
        swallows wheel movements so that they do not turn the slider underneath. */
    class SliderLabelComp : public juce::Label
    {
    public:
        SliderLabelComp();

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    };

    // Palette shared with the panels that draw parts of their own.
    static constexpr juce::uint32 bodyColour = 0xff3b3f44;
    static constexpr juce::uint32 accentColour = 0xff4dc1eb;
    static constexpr juce::uint32 textColour = 0xa8ffffff;
    static constexpr juce::uint32 hiddenOutlineColour = 0x00485056;

    /** Typeface names the interface's fonts may ask for; any other name gets the monospace face. */
    static constexpr const char* monospaceTypefaceName = "Bitstream_Mono";
    static constexpr const char* condensedTypefaceName = "078MKS";

    QV_LookAndFeel_V1();
    ~QV_LookAndFeel_V1() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    //==============================================================================
    // Sliders
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider&) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    //==============================================================================
    // Buttons
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOver, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOver, bool isButtonDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isMouseOver, bool isButtonDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool isMouseOver, bool isButtonDown) override;

    //==============================================================================
    // Scroll bars
    bool areScrollbarButtonsVisible() override;
    void drawScrollbarButton (juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                              bool isScrollbarVertical, bool isMouseOver, bool isButtonDown) override;
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;

    //==============================================================================
    // Popup menus
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    void preparePopupMenuWindow (juce::Component& menuWindow) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;

    //==============================================================================
    // Text editors, combo boxes, labels, windows
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawResizableFrame (juce::Graphics&, int width, int height, const juce::BorderSize<int>&) override;

private:
    /** Text height of buttons, popup-menu items and headers, and combo boxes. */
    const float defaultFontHeight = 11.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QV_LookAndFeel_V1)
};
