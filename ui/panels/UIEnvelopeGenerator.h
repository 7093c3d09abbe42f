#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"



// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** One envelope generator's controls: attack, decay, sustain, release, curve and sync.

    Message thread only.
*/
class UIEnvelopeGenerator : public juce::Component
{
public:
    UIEnvelopeGenerator();
    ~UIEnvelopeGenerator() override;

    void AddListener (ComponentParamChangedListener* listener);
    void SetModuleNumber (int n);
    void SetParamFromProcessor (int index, float value);

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIEnvelopeGenerator)
};
