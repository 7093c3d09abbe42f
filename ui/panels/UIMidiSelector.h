#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

#include <array>
#include <memory>

/** The bar along the bottom of the main panel where the user chooses how the four VCA outputs leave
    the plug-in: the output format (MIDI controllers, SysEx or audio CV), the MIDI output device (a
    system device or "MIDI TO HOST", the entry one past the last device), the MIDI channel and the
    message rate. Its gear button opens and closes the MIDI settings of the VCA panels.

    The bar keeps no settings: it reports every choice to its listener (the main panel, which passes
    it to the MIDI output manager) as ComponentParamChanged (this, index, value):
    0 device position, 1 channel 1..16, 2 format 0/1/2, 3 messages per second; and the gear button as
    ComponentTextParamChanged (this, 1000, "open_midi_settings" / "close_midi_settings"). The main
    panel writes the manager's settings back with SetParamFromProcessor, which notifies nobody.

    Message thread only.
*/
class UIMidiSelector : public juce::Component,
                       public juce::Button::Listener,
                       public juce::ComboBox::Listener
{
public:
    enum FormatId { formatMidiCc = 1, formatMidiSysEx = 2, formatAudioCv = 3 };
    static constexpr int numRates = 12;
    static const std::array<float, numRates> msgRates;

    // A build without audio buses can put out no audio CV: its "AUDIO CV" item then stays unavailable
    // for good, whatever the audio CV switch says.
    explicit UIMidiSelector (bool hasAudioBuses = true);
    ~UIMidiSelector() override;

    void AddListener (ComponentParamChangedListener* listener);
    // Called once: the manager's device names, upper-cased, as items 1..n (a name-less device gets no
    // item), then "MIDI TO HOST" as item n + 1.
    void FillDeviceList (juce::StringArray names);
    void SetAudioCvAvailable (bool available);
    // 0 device index (-1 none), 1 channel, 2 format, 3 messages per second; no notification.
    void SetParamFromProcessor (int index, int value);

    //==========================================================================
    // The children, for the main panel's layout checks and tests.
    juce::ComboBox& GetDeviceBox() noexcept { return *deviceBox; }
    juce::ComboBox& GetChannelBox() noexcept { return *channelBox; }
    juce::ComboBox& GetFormatBox() noexcept { return *formatBox; }
    juce::ComboBox& GetRateBox() noexcept { return *rateBox; }
    juce::ShapeButton& GetEditButton() noexcept { return *editButton; }

    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

private:
    static juce::Path MakeGearIcon();
    void SetMidiChildrenVisible (bool visible);

    const bool audioCvPossible;
    ComponentParamBroadcaster listeners;

    std::unique_ptr<juce::ComboBox> deviceBox;
    std::unique_ptr<juce::ComboBox> channelBox;
    std::unique_ptr<juce::ComboBox> formatBox;
    std::unique_ptr<juce::Label> channelLabel;
    std::unique_ptr<juce::Label> deviceLabel;
    std::unique_ptr<juce::Label> formatLabel;
    std::unique_ptr<juce::Label> rateLabel;
    std::unique_ptr<juce::ComboBox> rateBox;
    std::unique_ptr<juce::ShapeButton> editButton;
    std::unique_ptr<juce::Label> editLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIMidiSelector)
};
