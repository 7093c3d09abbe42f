#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

/** The grid behind the oscilloscope and the waveform editor, in one of two modes: the level grid
    of the oscilloscope (rows fading in from the left, level labels at the right) or the beat grid of
    the waveform editor (17 columns over its drawing area, every fourth brighter). Neither mode is on
    until the main panel picks one; at most one is on at a time.

    Its column positions double as the waveform editor's snap positions. Passive: ignores the mouse.
    Message thread only (built, switched and painted by the main panel).
*/
class UIBackgroundGrid : public juce::Component
{
public:
    static constexpr int numVerticalLines = 17;
    static constexpr int numHorizontalLines = 5;

    UIBackgroundGrid();
    ~UIBackgroundGrid() override;

    /** The 17 column positions, in the waveform editor's own coordinates; the same in every mode.
        The vector lives as long as the grid. */
    std::vector<float>* GetVerticalLinePositions();

    /** Level grid on or off; turns the beat grid off. The level labels show exactly when on. */
    void SetScopeGrid (bool on);
    /** Beat grid on or off; turns the level grid off. The level labels show exactly when on. */
    void SetWaveEditorGrid (bool on);

    bool IsScopeGridOn() const noexcept { return scopeGrid; }
    bool IsWaveEditorGridOn() const noexcept { return waveEditorGrid; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void ShowLabels (bool show);

    std::vector<float> verticalLines;
    const float lineSpacing = 564.0f / 16.0f;
    std::vector<float> horizontalLines;
    const float rowSpacing = (176.0f - 2.0f * 8.0f) * 0.25f;
    const int gridHeight = 176;
    const int editorOffsetX = 172;
    const int gridMargin = 8;
    bool scopeGrid = false;
    bool waveEditorGrid = false;
    std::array<std::unique_ptr<juce::Label>, numHorizontalLines> levelLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIBackgroundGrid)
};
