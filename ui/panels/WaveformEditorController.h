#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>
#include "ui/frame/ComponentParamBroadcaster.h"

namespace CoreAudio { class BezierCurveWavetable; }

// PLACEHOLDER: the frame of this panel at its place in the layout; its controls come with its own work.
/** Chooses one of the ten waveform editors and switches snapping per waveform.

    Message thread only.
*/
class WaveformEditorController : public juce::Component
{
public:
    WaveformEditorController();
    ~WaveformEditorController() override;

    void AddListener (ComponentParamChangedListener* listener);
    void CreateEditor (int index, CoreAudio::BezierCurveWavetable* waveform);
    void ShowEditor (int index);
    void HideAllEditors();
    void SetSnap (int index, bool on);
    void ReloadEditor (int index);
    void SetGridLinePositions (std::vector<float>* positions);

private:
    ComponentParamBroadcaster listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformEditorController)
};
