// The waveform editor page inside the plug-in's editor: the main panel's refresh brings a restored
// waveform, the chosen waveform and its snap switch onto the page, and the page's choices land in the
// view parameters.

#include "EditorTestSupport.h"
#include "WaveformEditorMouse.h"

#include "engine/BezierCurveWavetable.h"
#include "ui/panels/CurveHandlePoint.h"
#include "ui/panels/WaveformEditorController.h"

using ModuleParams::BezierCurveData;
using ModuleParams::BezierCurvePoint;
using wavetest::EditorMouse;

namespace
{
class WaveformPageInEditor : public editortest::EditorFixture
{
protected:
    WaveformEditorController& Page() { return *dynamic_cast<WaveformEditorController*> (PanelChild ("waveformController")); }

    void Refresh() { MainPanel().timerCallback(); }

    // Loads a state whose waveform 3 holds a peak at (282, 0), with waveform 3 chosen and its snap on.
    void LoadStateWithAPeak()
    {
        testhost::Host source;
        BezierCurveData data;
        data.points = { { 0, 160, 0, 0, 20, 160, true, 0 }, { 282, 0, 262, 0, 302, 0, true, 0 },
                        { 564, 160, 544, 160, 564, 0, true, 0 } };
        data.points.resize (50);
        data.numPoints = 3;
        data.numSegments = 1;
        source.processor->customWaveforms[3]->SetCurveData (data);
        source.processor->customWaveforms[3]->RenderWavetable();
        source.Set ("WaveeditorWindowSelected", source.processor->FindParameter ("WaveeditorWindowSelected")->NormalisedFromInteger (3));
        source.Set ("Waveeditor4SnapEnabled", 1.0f);

        juce::MemoryBlock state;
        source.processor->getStateInformation (state);
        host.processor->setStateInformation (state.getData(), (int) state.getSize());
    }
};
} // namespace

TEST_F (WaveformPageInEditor, TheRefreshAfterAStateLoadShowsTheRestoredWaveform)
{
    OpenEditor();
    Refresh();
    ASSERT_NE (Page().GetEditor (3), nullptr);
    EXPECT_TRUE (Page().GetEditor (0)->isVisible());
    EXPECT_EQ (Page().GetEditor (3)->GetNumHandles (0), 2);
    EXPECT_EQ (Page().GetEditor (3)->GetGridLinePositions().size(), 17u);

    LoadStateWithAPeak();
    Refresh();

    auto& shown = *Page().GetEditor (3);
    EXPECT_TRUE (shown.isVisible());
    EXPECT_FALSE (Page().GetEditor (0)->isVisible());
    EXPECT_TRUE (shown.IsSnapEnabled());
    EXPECT_TRUE (Page().GetSnapButton()->getToggleState());
    ASSERT_EQ (shown.GetNumHandles (0), 3);
    EXPECT_EQ (shown.GetPointHandle (0, 1)->getPosition(), juce::Point<int> (282, 0));

    // An edit on the page goes into the processor's waveform.
    EditorMouse mouse (shown);
    auto& peak = *shown.GetPointHandle (0, 1);
    mouse.Drag (peak, EditorMouse::CentreOf (peak), EditorMouse::CentreOf (peak) + juce::Point<float> (0.0f, 40.0f));
    EXPECT_EQ (host.processor->customWaveforms[3]->GetCurveData().points[1].y, 40);
}

TEST_F (WaveformPageInEditor, ThePagesChoicesLandInTheViewParameters)
{
    OpenEditor();
    Refresh();

    Page().buttonClicked (Page().GetWaveButton (6));
    EXPECT_EQ (Param ("WaveeditorWindowSelected").GetIntegerValue(), 6);
    Page().buttonClicked (Page().GetSnapButton());
    EXPECT_EQ (Param ("Waveeditor7SnapEnabled").getValue(), 1.0f);
    EXPECT_EQ (Param ("Waveeditor6SnapEnabled").getValue(), 0.0f);

    // Closing the editor takes the grid down before the page; reopening brings the choice back.
    CloseEditor();
    OpenEditor();
    Refresh();
    EXPECT_TRUE (Page().GetEditor (6)->isVisible());
    EXPECT_TRUE (Page().GetEditor (6)->IsSnapEnabled());
}
