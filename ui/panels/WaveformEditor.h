#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

#include "engine/BezierCurveParameter.h"
#include "ui/frame/ComponentParamBroadcaster.h"
#include "ui/panels/WaveformSegment.h"

namespace CoreAudio { class BezierCurveWavetable; }

/** The drawing surface of one user waveform: its points as draggable handles with their control
    handles, the curve between them, and every finished edit written back into the waveform's points
    and re-rendered into the table the LFOs play.

    The width is divided into equal segments; neighbouring segments can form one span whose first
    and last points sit on its edges and move only vertically. Curve point (x, y) is drawn at
    (8 + x, 8 + y): a handle's top-left corner is the point's curve position, its centre 8 pixels
    further. Edits move handles on screen while the mouse is down and are committed at the release.

    Threads: everything here runs on the message thread. Commits write the waveform's points under
    the waveform's point lock (a state save on a host thread reads them under the same lock) and
    re-render the table with single-value atomic stores, so the audio thread, which only reads the
    table, never waits. The editor never owns the waveform, which outlives it.
*/
class WaveformEditor : public juce::Component
{
public:
    WaveformEditor (int maxSegments, int numSegments, int segmentWidth, int segmentHeight,
                    CoreAudio::BezierCurveWavetable* wavetable);
    ~WaveformEditor() override;

    /** Rebuilds segments and handles from the waveform (after a state load). Records that cannot be
        shown (inactive, beyond the count, of an unknown segment) get no handle; a span left with
        fewer than two points is reset to the flat default, so it can always be edited. */
    void RebuildFromParameter();

    void SetSnapEnabled (bool shouldSnap) noexcept { snapEnabled = shouldSnap; }
    bool IsSnapEnabled() const noexcept { return snapEnabled; }
    /** The x positions (editor pixels, handle centres) that points snap to. The positions are copied:
        the grid that owns them may go away before this editor. Null clears them. */
    void SetGridLinePositions (const std::vector<float>* positions);
    const std::vector<float>& GetGridLinePositions() const noexcept { return gridLinePositions; }

    void AddListener (ComponentParamChangedListener* listener);

    /** Writes every handle of the active segments into the waveform; with render, re-renders the
        pieces between handles firstHandle and lastHandle of segment. Does nothing when the waveform
        no longer holds what this editor last read or wrote (a state was loaded meanwhile). */
    void CommitHandlesToParameter (int segment, int firstHandle, int lastHandle, bool render);
    void ResetSegment (int segment);
    /** Cuts the span at boundary (an absorbed segment); false when nothing was done. */
    bool SplitSegment (int boundary);
    /** Joins the span starting at boundary to the span on its left; false when nothing was done. */
    bool MergeSegment (int boundary);
    void ApplySegmentCount (int count);
    void InitSegment (int segment);
    void FinishSegment (int segment, bool commit);
    /** Inserts a handle at index of segment; positions are top-left corners in editor pixels. */
    void AddHandle (int segment, int index, int x, int y, int inX, int inY, int outX, int outY);

    // What the editor shows, for the controller and for inspection.
    int GetNumSegments() const noexcept { return numSegments; }
    int GetMaxSegments() const noexcept { return maxSegments; }
    int GetSpanCount (int segment) const;
    int GetNumHandles (int segment) const;
    CurveHandlePoint* GetPointHandle (int segment, int index) const;
    CurveHandleControl* GetControlHandle (int segment, int index, int side) const;

    void paint (juce::Graphics&) override;
    void resized() override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    // Where a handle component sits: segment, index in its span, and -1 for the point or the side
    // of a control.
    struct HandleLocation
    {
        int segment = -1;
        int index = -1;
        int side = -1;

        bool IsPoint() const noexcept { return segment >= 0 && side < 0; }
        bool IsControl() const noexcept { return segment >= 0 && side >= 0; }
    };

    HandleLocation Locate (const juce::Component* component) const;
    bool IsActiveSegment (int segment) const noexcept { return segment >= 0 && segment < numSegments; }
    int PlainSegmentWidth() const noexcept;
    // The segment under editor x, or -1 beside the active segments.
    int SegmentAt (float editorX) const;
    // The segment that owns the span containing segment, or -1.
    int OwnerOf (int segment) const;
    void UpdateSpanWidth (int segment);
    void ApplyHandleBounds (int segment);
    void DeleteHandles (int segment);
    void DeselectAll();
    void SelectOnly (int segment, int index);
    void ReanchorSpan (int segment);
    bool SnapToGrid (CurveHandlePoint& point, bool reanchor);
    int MoveIntoOrder (int segment, int index);
    int TotalActiveHandles() const;
    // The records the handles of the active segments make; startRecord and endRecord get the record
    // numbers of handles firstHandle and lastHandle of segment s (0 where not met).
    std::vector<ModuleParams::BezierCurvePoint> HandleRecords (int s, int firstHandle, int lastHandle,
                                                               int& startRecord, int& endRecord) const;
    // Whether the handles are the records this editor last read or wrote.
    bool HandlesShowStoredCurve() const;
    // The last record a render of the pieces up to record end must reach to leave the table as a
    // whole render of records would.
    static int RenderedRangeEnd (const std::vector<ModuleParams::BezierCurvePoint>& records, int end);
    int MaxRecords() const;
    void PointReleased (int segment, int index, bool doubleClick, bool moved);
    void ControlReleased (int segment, int index, int side);
    void BackgroundReleased (juce::Point<float> position, int clicks, bool moved);
    void AddPointAt (int span, float x, float y);
    void SendLayoutChanged();

    ComponentParamBroadcaster listeners;
    std::vector<float> gridLinePositions;
    const float boundaryZone = 8.0f;
    int reorderedSegment = -1;
    int lastDragOffsetY = 0;
    int selectedSegment = 0;
    int numSegments;
    const int maxSegments;
    const int segmentWidth;
    const int segmentHeight;
    bool linkEnds = true;
    bool snapEnabled = false;
    const int snapDistance = 8;
    const int pointMargin = 8;
    const int controlMargin = 8;
    std::vector<std::unique_ptr<WaveformSegment>> segments;
    CoreAudio::BezierCurveWavetable* const wavetable;
    // The waveform's records as this editor last read or wrote them: a commit finding anything else
    // there (a state loaded meanwhile) leaves the waveform alone.
    ModuleParams::BezierCurveData syncedCurve;
    const int maxPoints = 50;
    const double scaleX = 1.0, scaleY = 1.0;
    bool strokeCurve = true;
    juce::Colour strokeColour { 0xffffffff };
    float strokeThickness = 1.0f;
    bool fillCurve = false;
    juce::Colour fillColour { 0x25ffaee9 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformEditor)
};
