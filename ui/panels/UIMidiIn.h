#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/frame/ComponentParamBroadcaster.h"

/** The two MIDI input controller choices: index 0 the upper box (controller 1), index 1 the lower
    box (controller 2), each reporting the chosen controller number 0..127 (-1 when nothing is chosen).

    Threads: message thread only. The main editor panel calls AddListener once and
    SetParamFromProcessor on a full refresh; the boxes report the user's choice asynchronously.
*/
class UIMidiIn : public juce::Component,
                 public juce::ComboBox::Listener
{
public:
    UIMidiIn();
    ~UIMidiIn() override;

    void AddListener (ComponentParamChangedListener* listener);
    /** Shows controller number ccNumber in box index (0 or 1) without notification: the refresh only
        displays, so it never echoes the number back (which would reset the controller's live value).
        A number outside 0..127 shows "OFF". */
    void SetParamFromProcessor (int index, float ccNumber);

    void comboBoxChanged (juce::ComboBox*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    ComponentParamBroadcaster listeners;

    // In creation order, which is also the stacking order.
    std::unique_ptr<juce::Label> midiInLabel, veloLabel;
    std::unique_ptr<juce::ComboBox> cc2Box;
    std::unique_ptr<juce::Label> ccLabel;
    std::unique_ptr<juce::ComboBox> cc1Box;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIMidiIn)
};
