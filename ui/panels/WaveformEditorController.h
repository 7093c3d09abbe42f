#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <memory>
#include <vector>

#include "ui/frame/ComponentParamBroadcaster.h"
#include "ui/panels/WaveformEditor.h"

namespace CoreAudio { class BezierCurveWavetable; }

/** The waveform editor page: ten buttons "0" to "9" choosing one of the ten user waveforms, a
    "SNAP" switch for the chosen one, and the ten editors of which the chosen one is shown.

    Sends to its listener (the main panel): ComponentParamChanged (this, 0, waveform number) when a
    waveform button is clicked, and (this, n + 1, 1 or 0) when the snap switch of waveform n changes.
    The editors' own messages are heard and ignored.

    Message thread only: the main panel creates the editors, passes the grid's line positions and,
    on every full refresh, calls SetSnap, ReloadEditor and ShowEditor.
*/
class WaveformEditorController : public juce::Component,
                                 public ComponentParamChangedListener,
                                 public juce::Button::Listener
{
public:
    static constexpr int numEditors = 10;

    WaveformEditorController();
    ~WaveformEditorController() override;

    void AddListener (ComponentParamChangedListener* listener);
    /** Creates (or replaces) the editor of user waveform index 0..9; other indices do nothing. */
    void CreateEditor (int index, CoreAudio::BezierCurveWavetable* waveform);
    void ShowEditor (int index);
    void HideAllEditors();
    /** The editor's snap flag only: the switch follows at the next ShowEditor; nothing is sent. */
    void SetSnap (int index, bool on);
    /** Rebuilds the editor from its waveform (after a state load). */
    void ReloadEditor (int index);
    /** The grid's vertical line positions for snapping; copied into every editor, null clears. */
    void SetGridLinePositions (const std::vector<float>* positions);

    WaveformEditor* GetEditor (int index) const noexcept;
    juce::TextButton* GetWaveButton (int index) const noexcept;
    juce::TextButton* GetSnapButton() const noexcept { return snapButton.get(); }

    void ComponentParamChanged (juce::Component*, int, float) override {}
    void ComponentParamGestureBegin (juce::Component*, int) override {}
    void ComponentParamGestureEnd (juce::Component*, int) override {}
    void ComponentTextParamChanged (juce::Component*, int, juce::String) override {}
    void buttonClicked (juce::Button* button) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    ComponentParamBroadcaster listeners;
    // Declared before the buttons: the buttons go first, then the editors from 9 down to 0.
    std::array<std::unique_ptr<WaveformEditor>, numEditors> editors;
    std::array<std::unique_ptr<juce::TextButton>, numEditors> waveButtons;
    std::unique_ptr<juce::TextButton> snapButton;
    std::vector<float> gridLinePositions;
    bool hasGridLines = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformEditorController)
};
