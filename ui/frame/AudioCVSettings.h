#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

/** The settings page of the overlay: whether audio CV output may be chosen, and whether Caldrin's
    editor opens inside the editor or in a window of its own.

    The button pairs show the settings file's values when the page opens. A click writes the file,
    sets the process-wide audio CV switch (for the audio CV pair) and reports the choice to the
    listener (its MainSplashScreen): "audio_cv_enable", "audio_cv_disable", "vx8_ext_window_enable",
    "vx8_ext_window_disable". A choice the file cannot take still holds (the audio CV switch, and the
    pair's display, until a choice is stored) and a message box tells the user so.

    Message thread only; created and owned by MainSplashScreen.
*/
class AudioCVSettings : public juce::Component,
                        private juce::Button::Listener
{
public:
    AudioCVSettings();
    ~AudioCVSettings() override;

    void AddListener (ComponentParamChangedListener* listener);

    juce::TextButton& GetCvEnabledButton() noexcept { return cvEnabledButton; }
    juce::TextButton& GetCvDisabledButton() noexcept { return cvDisabledButton; }
    juce::TextButton& GetExternalButton() noexcept { return externalButton; }
    juce::TextButton& GetInternalButton() noexcept { return internalButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    static void ShowChoice (juce::Button& chosen, juce::Button& other);

    ComponentParamBroadcaster listeners;

    juce::TextButton cvEnabledButton;
    juce::TextButton cvDisabledButton;
    juce::Label cvTitleLabel;
    juce::Label cvTextLabel;
    juce::Label windowTitleLabel;
    juce::Label windowTextLabel;
    juce::TextButton externalButton;
    juce::TextButton internalButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioCVSettings)
};
