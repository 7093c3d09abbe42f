/*
 * Settings page with two pairs of buttons: audio CV output on or off, and the VX8 window external
 * or internal. At construction each pair shows what the settings file holds, except that the CV
 * pair shows the in-process switch while a CV choice is held unstored. A click writes the choice
 * to the file, sets both buttons of the pair, tells the listeners with a text parameter and
 * reports a failed write. Buttons never toggle themselves; only ShowChoice decides which button of
 * a pair is on.
 */
#include "ui/frame/AudioCVSettings.h"

#include "engine/CustomSettingsFile.h"
#include "engine/OlvarinAudioProcessor.h"

namespace
{
constexpr juce::uint32 pageColour = 0xff303336;
constexpr juce::uint32 faintColour = 0x60ffffff;
constexpr juce::uint32 pairBackground = 0x3c000000;

const char* const cvWarningText =
    "ENABLING THE AUDIO CV OUTPUT WILL ALLOW THE PLUG-IN TO SEND LOW FREQUENCY AUDIO SIGNALS TO YOUR AUDIO "
    "INTERFACE. THESE SIGNALS CAN BE SENT TO YOUR AUDIO GEAR CV INPUTS. PLEASE CHECK THE QUORVANE WEBPAGE TO SEE "
    "IF YOUR AUDIO INTERFACE SUPPORTS CV OUTPUT OR CONTACT QUORVANE.\n\n!!! WARNING !!!\nLOW FREQUENCY AUDIO "
    "SIGNALS PRODUCED BY THE OLVARIN MIGHT DAMAGE YOUR AUDIO INTERFACE AND/OR OTHER AUDIO EQUIPMENT SUCH AS "
    "SPEAKERS. IN THE EVENT OF DAMAGES QUORVANE IS IN NO CASE RESPONSIBLE! PLEASE BE SURE OF WHAT YOU ARE DOING! "
    "FEEL FREE TO CONTACT US IF YOU NEED ANY ASSISTANCE.";

const char* const windowText =
    "THE CALDRIN CAN BE INTEGRATED VIA AN INTERNAL PANEL OR VIA AN EXTERNAL WINDOW. PLEASE NOTE THE BEHAVIOR "
    "CAN VARY DEPENDING ON THE HOST.";

// The label is added before it is styled, and its text is set without notification, so no label
// listener fires while the page is being built.
void SetUpLabel (juce::Component& page, juce::Label& label, const juce::String& text, float fontHeight)
{
    page.addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (fontHeight));
    label.setJustificationType (juce::Justification::topLeft);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, juce::Colour (faintColour));
}

// Tells the user that the settings file did not take a choice, and for how long it holds. Without a
// display (the page drawn headless) the framework cannot lay out a message box: the log has it then.
void ReportUnstored (const juce::String& title, const juce::String& howLong)
{
    // The message names the settings file's full path, so the user can see which file refused the
    // write.
    const auto message = "The choice cannot be stored in " + GetSettingsFile().getFullPathName() + ". " + howLong;

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        juce::Logger::writeToLog (title + ": " + message);
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
} // namespace

AudioCVSettings::AudioCVSettings()
    : cvEnabledButton ("new button"), cvDisabledButton ("new button"),
      cvTitleLabel ("new label"), cvTextLabel ("new label"),
      windowTitleLabel ("new label"), windowTextLabel ("new label"),
      externalButton ("new button"), internalButton ("new button")
{
    // The four buttons are set up the same way, so this table drives both the caption and listener
    // loop and the colour loop below.
    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &cvEnabledButton, "ENABLED" }, { &cvDisabledButton, "DISABLED" },
        { &externalButton, "EXTERNAL" }, { &internalButton, "INTERNAL" }
    };

    addAndMakeVisible (cvEnabledButton);
    addAndMakeVisible (cvDisabledButton);
    SetUpLabel (*this, cvTitleLabel, "AUDIO CV SETTINGS", 15.0f);
    SetUpLabel (*this, cvTextLabel, cvWarningText, 11.0f);
    SetUpLabel (*this, windowTitleLabel, "VX8 WINDOW", 15.0f);
    SetUpLabel (*this, windowTextLabel, windowText, 11.0f);
    addAndMakeVisible (externalButton);
    addAndMakeVisible (internalButton);

    for (const auto& [button, text] : buttons)
    {
        button->setButtonText (text);
        // With self-toggling off, a click leaves the toggle state alone and buttonClicked sets
        // both halves of the pair, which keeps exactly one button of each pair on.
        button->setClickingTogglesState (false);
        button->addListener (this);
    }

    setSize (664, 400);

    // The pairs show what the file holds, which another instance may have changed meanwhile; the audio
    // CV pair shows the switch while it holds a choice the file could not take.
    if (audioCvChoiceUnstored.load() ? audioCvOutputEnabled.load() : ReadAudioCvEnabled())
        ShowChoice (cvEnabledButton, cvDisabledButton);
    else
        ShowChoice (cvDisabledButton, cvEnabledButton);

    // The window pair has no in-process fallback, so a choice the file did not take is lost when
    // the page is rebuilt, which matches what ReportUnstored tells the user for this pair.
    if (ReadExtWindowEnabled())
        ShowChoice (externalButton, internalButton);
    else
        ShowChoice (internalButton, externalButton);

    for (const auto& entry : buttons)
    {
        auto* button = entry.first;
        // ShowChoice only sets the toggle state; the on colours are what make the chosen button of
        // a pair stand out.
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x004dc1eb));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff4dc1eb));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffffff));
        button->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff000000));
    }
}

AudioCVSettings::~AudioCVSettings()
{
    // Listeners are removed in the destructor body, while all four member buttons still exist.
    for (auto* button : { &cvEnabledButton, &cvDisabledButton, &externalButton, &internalButton })
        button->removeListener (this);
}

void AudioCVSettings::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void AudioCVSettings::ShowChoice (juce::Button& chosen, juce::Button& other)
{
    // Both changes are made without notification, so setting a pair never re-enters buttonClicked
    // or reaches the listeners.
    chosen.setToggleState (true, juce::dontSendNotification);
    other.setToggleState (false, juce::dontSendNotification);
}

void AudioCVSettings::resized()
{
    // Each pair sits inside the rounded rectangle drawn in paint: CV buttons span x 16 to 180 at y
    // 240, window buttons span x 336 to 500 at y 104.
    cvEnabledButton.setBounds (100, 240, 80, 16);
    cvDisabledButton.setBounds (16, 240, 80, 16);
    cvTitleLabel.setBounds (8, 40, 296, 16);
    cvTextLabel.setBounds (8, 64, 312, 176);
    windowTitleLabel.setBounds (328, 40, 296, 16);
    windowTextLabel.setBounds (328, 60, 320, 36);
    externalButton.setBounds (420, 104, 80, 16);
    internalButton.setBounds (336, 104, 80, 16);
}

void AudioCVSettings::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (pageColour));

    g.setColour (juce::Colour (pairBackground));
    // The rectangle leaves a 4 px margin around the CV pair: x 12 to 184 around 16 to 180, and y
    // 236 to 260 around 240 to 256.
    g.fillRoundedRectangle (12.0f, 236.0f, 172.0f, 24.0f, 6.0f);

    g.setColour (juce::Colour (faintColour));
    g.fillRect (324, 42, 1, 292);

    g.setColour (juce::Colour (pairBackground));
    g.fillRoundedRectangle (332.0f, 100.0f, 172.0f, 24.0f, 6.0f);
}

void AudioCVSettings::buttonClicked (juce::Button* button)
{
    // A click on the button that is already on repeats its case in full.
    if (button == &cvEnabledButton || button == &cvDisabledButton)
    {
        const bool enable = button == &cvEnabledButton;
        // The file is written first, so the unstored flag can record whether that write succeeded;
        // a successful write clears the flag, and pages built afterwards read the file again.
        const bool stored = WriteAudioCvEnabled (enable);
        // Not stored, the choice still holds in this host process, for instances added meanwhile too.
        audioCvChoiceUnstored = ! stored;
        audioCvOutputEnabled = enable;
        ShowChoice (enable ? cvEnabledButton : cvDisabledButton, enable ? cvDisabledButton : cvEnabledButton);
        // Both choices go out on parameter index 0; the text alone tells listeners which setting
        // changed and to what.
        listeners.SendTextParamChanged (this, 0, enable ? "audio_cv_enable" : "audio_cv_disable");

        if (! stored)
            ReportUnstored ("AUDIO CV SETTINGS", "It holds for this plug-in until the host quits.");
    }
    else if (button == &externalButton || button == &internalButton)
    {
        const bool external = button == &externalButton;
        // Unlike the CV choice, a failed write here sets no process-wide state; the choice lives
        // only in these button states and in what the listeners received.
        const bool stored = WriteExtWindowEnabled (external);
        ShowChoice (external ? externalButton : internalButton, external ? internalButton : externalButton);
        listeners.SendTextParamChanged (this, 0, external ? "vx8_ext_window_enable" : "vx8_ext_window_disable");

        if (! stored)
            ReportUnstored ("VX8 WINDOW", "It holds until this editor is closed.");
    }
}
