#include "ui/panels/UIVX8Module.h"

#include "ui/frame/QV_LookAndFeel_V1.h"

namespace
{
constexpr juce::uint32 labelTextColour = 0x48ffffff;
constexpr juce::uint32 idleComboText = 0xa8ffffff, idleComboBackground = 0xff3b3f44;
constexpr juce::uint32 loadedComboText = 0xff000000, loadedComboBackground = 0xff4dc1eb;

void StyleLabel (juce::Label& label, juce::Justification justification)
{
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (labelTextColour));
    label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
}
} // namespace

UIVX8Module::UIVX8Module()
{
    addAndMakeVisible (notAvailableLabel);
    StyleLabel (notAvailableLabel, juce::Justification::centred);

    addAndMakeVisible (showButton);
    showButton.setButtonText ("SHOW");
    showButton.addListener (this);

    addAndMakeVisible (loadCombo);
    loadCombo.setEditableText (false);
    loadCombo.setJustificationType (juce::Justification::centred);
    loadCombo.setTextWhenNothingSelected ("VX8");
    loadCombo.setTextWhenNoChoicesAvailable ("(no choices)");
    loadCombo.addItem ("LOAD", loadItem);
    loadCombo.addItem ("UNLOAD", unloadItem);
    loadCombo.addListener (this);

    addAndMakeVisible (seqLabel);
    StyleLabel (seqLabel, juce::Justification::centredLeft);

    const juce::Font mono (QV_LookAndFeel_V1::monospaceTypefaceName, 11.0f, juce::Font::plain);
    notAvailableLabel.setFont (mono);
    seqLabel.setFont (mono);

    setSize (600, 400);
}

UIVX8Module::~UIVX8Module()
{
    showButton.removeListener (this);
    loadCombo.removeListener (this);
}

void UIVX8Module::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void UIVX8Module::resized()
{
    notAvailableLabel.setBounds (0, 104, 80, 26);
    showButton.setBounds (16, 136, 48, 11);
    loadCombo.setBounds (16, 112, 48, 13);
    seqLabel.setBounds (-4, 0, 80, 18);
}

void UIVX8Module::paint (juce::Graphics&)
{
}

void UIVX8Module::SetModuleState (int state, bool force)
{
    if (state == moduleState && ! force)
        return;

    moduleState = state;

    switch (state)
    {
        case notAvailable:
            notAvailableLabel.setVisible (true);
            loadCombo.setVisible (false);
            showButton.setVisible (false);
            windowShown = false;
            break;

        case available:
            notAvailableLabel.setVisible (false);
            loadCombo.setVisible (true);
            loadCombo.setSelectedId (0, juce::dontSendNotification);
            loadCombo.setItemEnabled (loadItem, true);
            loadCombo.setItemEnabled (unloadItem, false);
            loadCombo.setColour (juce::ComboBox::textColourId, juce::Colour (idleComboText));
            loadCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (idleComboBackground));
            showButton.setVisible (false);
            windowShown = false;
            break;

        case loadedHidden:
            ShowLoadedLook (false);
            break;

        case loadedShown:
            ShowLoadedLook (true);
            break;

        default:
            break;
    }
}

void UIVX8Module::ShowLoadedLook (bool shown)
{
    notAvailableLabel.setVisible (false);
    loadCombo.setVisible (true);
    loadCombo.setSelectedId (0, juce::dontSendNotification);
    loadCombo.setItemEnabled (loadItem, false);
    loadCombo.setItemEnabled (unloadItem, true);
    loadCombo.setColour (juce::ComboBox::textColourId, juce::Colour (loadedComboText));
    loadCombo.setColour (juce::ComboBox::backgroundColourId, juce::Colour (loadedComboBackground));
    showButton.setVisible (extWindowMode);
    showButton.setButtonText (shown ? "HIDE" : "SHOW");
    windowShown = shown;
}

void UIVX8Module::SetExternalWindowMode (bool on)
{
    extWindowMode = on;
    SetModuleState (moduleState, false);
}

void UIVX8Module::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &loadCombo)
        return;

    // The loaded look goes up at once; the sequencer itself loads asynchronously, and the editor puts
    // the panel back to "available" if that fails.
    switch (loadCombo.getSelectedId())
    {
        case loadItem:
            SetModuleState (loadedHidden, false);
            listeners.SendTextParamChanged (this, 0, "LoadVX8");
            break;

        case unloadItem:
            SetModuleState (available, false);
            listeners.SendTextParamChanged (this, 0, "UnloadVX8");
            break;

        default:
            break;
    }
}

void UIVX8Module::buttonClicked (juce::Button* button)
{
    if (button != &showButton)
        return;

    // The flag flips at once, so a second click before the editor answers asks for the opposite.
    if (windowShown)
    {
        showButton.setButtonText ("SHOW");
        windowShown = false;
        listeners.SendTextParamChanged (this, 0, "HideVX8");
    }
    else
    {
        showButton.setButtonText ("HIDE");
        windowShown = true;
        listeners.SendTextParamChanged (this, 0, "ShowVX8");
    }
}
