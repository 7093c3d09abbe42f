#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/frame/ComponentParamBroadcaster.h"

class ScopeBuffer;

// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** The four-trace oscilloscope of the VCA outputs.

    Message thread only.
*/
class UIWaveformDisplay : public juce::Component
{
public:
    UIWaveformDisplay();
    ~UIWaveformDisplay() override;

    void AddListener (ComponentParamChangedListener* listener);
    void SetTraceBuffer (ScopeBuffer* buffer, int trace);
    void SetTraceBaseline (int trace, float level);
    void SetTraceVisible (int trace, bool visible);
    bool IsTraceVisible (int trace) const;

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIWaveformDisplay)
};
