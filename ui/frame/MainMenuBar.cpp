/*
 * Draws the editor's top bar, with a menu label, one or two slanted tabs and wordmarks, and turns
 * presses on it into text commands for its listeners. A press on the menu label opens a popup menu
 * whose choices either run the preset load or save action directly on the processor or are sent up
 * as commands. A press inside a tab's x range selects that tab, repaints, and sends the matching
 * view command, but only while the second tab is available. The selected tab, the tab availability
 * and the menu width are the state that paint reads.
 */
#include "ui/frame/MainMenuBar.h"

#include "engine/OlvarinAudioProcessor.h"
#include "engine/PresetFiles.h"
#include "ui/frame/QV_LookAndFeel_V1.h"
#include "ui/frame/Wordmarks.h"

namespace
{
constexpr juce::uint32 barColour = 0xff202121;
constexpr juce::uint32 pageColour = 0xff303336;
constexpr juce::uint32 unselectedTabColour = 0x73303336;
constexpr juce::uint32 wordmarkColour = 0xffaddcee;
constexpr juce::uint32 dimmedWordmarkColour = 0xa6addcee;

// Where a press selects a tab, in the bar's x (inclusive).
constexpr int firstTabLeft = 204, firstTabRight = 359;
constexpr int secondTabLeft = 360, secondTabRight = 515;

// Builds a closed four-corner outline, a to d in order, used for every bar and tab shape.
juce::Path Quad (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Point<float> d)
{
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    p.lineTo (c);
    p.lineTo (d);
    p.closeSubPath();
    return p;
}
} // namespace

MainMenuBar::MainMenuBar (OlvarinAudioProcessor* processorIn)
    : processor (processorIn),
      presetActions { PresetFiles::LoadPresetFromFile, PresetFiles::SavePresetToFile },
      menuLabel ("new label", TRANS ("> MENU")),
      makerWordmark (Wordmarks::MakerWordmark()),
      mainCaption (Wordmarks::MainTabCaption()),
      caldrinCaption (Wordmarks::CaldrinTabCaption())
{
    addAndMakeVisible (menuLabel);
    menuLabel.setFont (juce::Font (QV_LookAndFeel_V1::monospaceTypefaceName, 11.0f, juce::Font::plain));
    menuLabel.setJustificationType (juce::Justification::centredLeft);
    menuLabel.setEditable (false, false, false);
    menuLabel.setColour (juce::Label::textColourId, juce::Colour (0xa8ffffff));
    menuLabel.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    menuLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));

    // Presses on the label reach mouseDown, which tells them apart by their event component.
    menuLabel.addMouseListener (this, true);

    BuildTabShapes();
    setSize (1600, 400);
}

// Pairs with the constructor's addMouseListener on the label, so the label stops reporting to this
// bar once it is gone.
MainMenuBar::~MainMenuBar()
{
    menuLabel.removeMouseListener (this);
}

void MainMenuBar::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void MainMenuBar::SetSelectedTab (int tab)
{
    // Only stores the value; the bar shows it at its next paint.
    selectedTab = tab;
}

void MainMenuBar::SetSeqTabAvailable (bool available)
{
    // An unchanged value returns early, so repeated calls cause no repaint.
    if (available == seqTabAvailable)
        return;

    seqTabAvailable = available;
    repaint();
}

void MainMenuBar::SetMenuWidth (float width)
{
    // The maker wordmark is placed from this width: a width of 1152 puts its 84-pixel box at x
    // 1060.
    menuWidth = width;
    repaint();
}

void MainMenuBar::SetPresetActions (PresetActions actions)
{
    presetActions = std::move (actions);
}

void MainMenuBar::Send (const juce::String& command)
{
    // Every command goes out with index 0, and the listener tells commands apart by their text
    // alone.
    listeners.SendTextParamChanged (this, 0, command);
}

//==============================================================================
void MainMenuBar::BuildTabShapes()
{
    using P = juce::Point<float>;
    // The shapes use fixed design coordinates. barLeft ends on tab1's left slant (216 at the top,
    // 192 at the bottom). tab2Behind starts at 384, where tab1 ends, so the unselected second tab
    // never covers the first tab's slant. tab2 itself reaches back to 336 so that, when selected,
    // it overlaps the first tab.
    barLeft = Quad (P (0, 24), P (0, 0), P (216, 0), P (192, 24));
    barRight = Quad (P (384, 24), P (360, 0), P (1152, 0), P (1152, 24));
    barFull = Quad (P (0, 24), P (0, 0), P (1152, 0), P (1152, 24));
    tab1 = Quad (P (192, 24), P (216, 0), P (360, 0), P (384, 24));
    tab2 = Quad (P (336, 24), P (360, 0), P (504, 0), P (528, 24));
    tab2Behind = Quad (P (384, 24), P (360, 0), P (504, 0), P (528, 24));
}

void MainMenuBar::resized()
{
    menuLabel.setBounds (4, 2, 48, 22);
    BuildTabShapes();
}

void MainMenuBar::paint (juce::Graphics& g)
{
    const juce::Colour bar (barColour), unselected (unselectedTabColour);

    // Base layer: the bar on both sides of the first tab and the second tab in its unselected
    // colour.
    g.setColour (bar);
    g.fillPath (barLeft);
    g.fillPath (barRight);
    g.setColour (unselected);
    g.fillPath (tab2Behind);

    if (selectedTab == 0)
    {
        // The first tab's region stays unpainted: the page colour behind the bar joins it to the page.
        g.setColour (bar);
        g.fillPath (barLeft);
        g.fillPath (barRight);

        if (seqTabAvailable)
        {
            g.setColour (unselected);
            g.fillPath (tab2Behind);
        }
    }

    if (selectedTab == 1)
    {
        // With the second tab selected, the whole bar is redrawn first. The first tab is then
        // dimmed and the second filled with the page colour so it joins the page below.
        g.setColour (bar);
        g.fillPath (barFull);
        g.setColour (unselected);
        g.fillPath (tab1);
        g.setColour (juce::Colour (pageColour));
        g.fillPath (tab2);
    }

    Wordmarks::FillInBox (g, makerWordmark, { menuWidth - 92.0f, 5.0f, 84.0f, 14.0f }, juce::Colour (wordmarkColour));
    Wordmarks::FillInBox (g, mainCaption, { 204.0f, 3.0f, 168.0f, 18.0f },
                          juce::Colour (selectedTab == 0 ? wordmarkColour : dimmedWordmarkColour));

    if (seqTabAvailable)
        Wordmarks::FillInBox (g, caldrinCaption, { 348.0f, 3.0f, 168.0f, 18.0f },
                              juce::Colour (selectedTab == 1 ? wordmarkColour : dimmedWordmarkColour));
}

//==============================================================================
juce::PopupMenu MainMenuBar::BuildMenu()
{
    juce::PopupMenu menu;
    menu.addItem (loadPresetItem, "LOAD PRESET");
    menu.addItem (savePresetItem, "SAVE PRESET");
    menu.addSeparator();
    menu.addItem (settingsItem, "SETTINGS");
    menu.addItem (resetScaleItem, "RESET UI SCALE");
    menu.addSeparator();
    menu.addItem (aboutItem, "ABOUT");
    return menu;
}

void MainMenuBar::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &menuLabel)
    {
        Send ("MenuClicked");

        // The editor may have reacted by resizing or relayouting, but the bar and its label stay.
        BuildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&menuLabel),
                                   [safeThis = juce::Component::SafePointer<MainMenuBar> (this)] (int result)
                                   {
                                       if (safeThis != nullptr)
                                           safeThis->RunMenuCommand (result);
                                   });
    }

    if (! seqTabAvailable)
        return;

    // In the coordinates of the component pressed: a press on the label lies left of every tab.
    const int x = event.getPosition().x;

    // The ranges touch without a gap: x 359 selects the first tab, x 360 the second.
    if (x >= firstTabLeft && x <= firstTabRight)
    {
        selectedTab = 0;
        repaint();
        Send ("ShowOV7391");
    }
    else if (x >= secondTabLeft && x <= secondTabRight)
    {
        selectedTab = 1;
        repaint();
        Send ("ShowSEQ");
    }
}

void MainMenuBar::RunMenuCommand (int itemId)
{
    switch (itemId)
    {
        case loadPresetItem:
            // The processor and each action are checked, so a missing action makes that menu item
            // do nothing.
            if (processor != nullptr && presetActions.load != nullptr)
                presetActions.load (*processor);
            break;

        case savePresetItem:
            if (processor != nullptr && presetActions.save != nullptr)
                presetActions.save (*processor);
            break;

        case settingsItem:   Send ("AudioCVSetting"); break;
        case resetScaleItem: Send ("ResetUIScale"); break;
        case aboutItem:      Send ("About"); break;
        default:             break;
    }
}
