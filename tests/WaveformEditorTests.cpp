// The waveform editor driven by synthesised mouse gestures: what the handles do on screen, what ends
// up in the waveform's points and which parts of its table are rendered again.

#include "ParamRecorder.h"
#include "TestDisplay.h"
#include "TestMouse.h"
#include "WaveformEditorMouse.h"

#include "engine/BezierCurveWavetable.h"
#include "ui/panels/CurveHandleControl.h"
#include "ui/panels/CurveHandlePoint.h"
#include "ui/panels/WaveformEditor.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using ModuleParams::BezierCurveData;
using ModuleParams::BezierCurvePoint;
using wavetest::EditorMouse;

namespace
{
constexpr int tableSize = 1024;
constexpr double entriesPerUnit = 1024.0 / 564.0;

BezierCurvePoint Active (int x, int y, int inX, int inY, int outX, int outY, int segment = 0)
{
    return { x, y, inX, inY, outX, outY, true, segment };
}

// The table value a curve at height y plays.
double LevelOf (int y)
{
    return 1.0 - 2.0 * y / 160.0;
}

// The grid's vertical line positions: the drawing area in 16 equal steps, as handle centres.
std::vector<float> GridLines()
{
    std::vector<float> lines;
    for (int i = 0; i <= 16; ++i)
        lines.push_back (8.0f + 35.25f * (float) i);
    return lines;
}

struct XY
{
    int x, y;
    bool operator== (const XY& o) const { return x == o.x && y == o.y; }
};

std::ostream& operator<< (std::ostream& os, const XY& p) { return os << "(" << p.x << ", " << p.y << ")"; }

class WaveformEditorTest : public ::testing::Test
{
protected:
    // The processor's user waveform, flat and rendered, and its editor as the controller makes it.
    std::unique_ptr<WaveformEditor> MakeEditor()
    {
        waveform.SetFlatDefaultCurve();
        waveform.RenderWavetable();
        auto made = std::make_unique<WaveformEditor> (1, 1, 564, 160, &waveform);
        made->SetGridLinePositions (&grid);
        return made;
    }

    void SetCurve (const std::vector<BezierCurvePoint>& active, int segments = 1)
    {
        BezierCurveData data;
        data.points = active;
        data.points.resize (50);
        data.numPoints = (int) active.size();
        data.numSegments = segments;
        waveform.SetCurveData (data);
    }

    // Sets the curve and renders it, then lets the editor pick it up as after a state load.
    void Load (const std::vector<BezierCurvePoint>& active)
    {
        SetCurve (active);
        waveform.RenderWavetable();
        editor->RebuildFromParameter();
    }

    // Overwrites the table with a flat level without the editor knowing, so that what a commit
    // renders again can be told from what it leaves.
    void PaintTable (int y)
    {
        const auto kept = waveform.GetCurveData();
        SetCurve ({ Active (0, y, 0, 0, 20, y), Active (564, y, 544, y, 564, 0) });
        waveform.RenderWavetable();
        waveform.SetCurveData (kept);
    }

    std::vector<XY> StoredPoints() const
    {
        const auto data = waveform.GetCurveData();
        std::vector<XY> out;
        for (int i = 0; i < data.numPoints; ++i)
            out.push_back ({ data.points[(size_t) i].x, data.points[(size_t) i].y });
        return out;
    }

    std::vector<XY> HandlePositions() const
    {
        std::vector<XY> out;
        for (int k = 0; k < editor->GetNumHandles (0); ++k)
            out.push_back ({ editor->GetPointHandle (0, k)->getX(), editor->GetPointHandle (0, k)->getY() });
        return out;
    }

    double Entry (int i) const { return CoreAudio::BezierCurveWavetable::ReadEntry (waveform.GetTable(), i); }
    double EntryAtX (int x) const { return Entry ((int) std::floor (x * entriesPerUnit)); }

    // The table must be what rendering the stored curve from scratch gives.
    ::testing::AssertionResult TableIsWhole() const
    {
        CoreAudio::BezierCurveWavetable fresh (50, tableSize, 564, 160);
        fresh.SetCurveData (waveform.GetCurveData());
        fresh.RenderWavetable();

        for (int i = 0; i < tableSize; ++i)
        {
            const double expected = CoreAudio::BezierCurveWavetable::ReadEntry (fresh.GetTable(), i);
            if (std::abs (Entry (i) - expected) > 1e-9)
                return ::testing::AssertionFailure() << "entry " << i << " is " << Entry (i) << ", a full render gives " << expected;
        }

        return ::testing::AssertionSuccess();
    }

    // Stored points in ascending x and equal to the handles.
    ::testing::AssertionResult StoredAsShown() const
    {
        const auto stored = StoredPoints();
        if (stored != HandlePositions())
            return ::testing::AssertionFailure() << "stored points differ from the handles";
        for (size_t i = 1; i < stored.size(); ++i)
            if (stored[i].x < stored[i - 1].x)
                return ::testing::AssertionFailure() << "point " << i << " lies left of its predecessor";
        return ::testing::AssertionSuccess();
    }

    CurveHandlePoint& PointAt (int k) { return *editor->GetPointHandle (0, k); }
    juce::Point<float> Centre (int k) { return EditorMouse::CentreOf (PointAt (k)); }

    // Adds a point by double-clicking the background at curve position (x, y).
    void AddPoint (int x, int y) { mouse.DoubleClick (*editor, { 8.0f + x, 8.0f + y }); }

    CoreAudio::BezierCurveWavetable waveform { 50, tableSize, 564, 160 };
    std::vector<float> grid = GridLines();
    std::unique_ptr<WaveformEditor> editor = MakeEditor();
    EditorMouse mouse { *editor };
};
} // namespace

//==============================================================================
TEST_F (WaveformEditorTest, FreshEditorShowsTheDefaultCurveAndWritesItBackUnrendered)
{
    EXPECT_EQ (editor->getWidth(), 580);
    EXPECT_EQ (editor->getHeight(), 176);
    ASSERT_EQ (editor->GetNumHandles (0), 2);
    EXPECT_EQ (Centre (0), juce::Point<float> (8.0f, 88.0f));
    EXPECT_EQ (Centre (1), juce::Point<float> (572.0f, 88.0f));

    for (int k = 0; k < 2; ++k)
    {
        EXPECT_FALSE (PointAt (k).IsSelected());
        for (auto* control : { PointAt (k).GetInControl(), PointAt (k).GetOutControl() })
            EXPECT_TRUE (control == nullptr || ! control->isVisible());
    }

    const auto data = waveform.GetCurveData();
    EXPECT_EQ (data.numPoints, 2);
    EXPECT_EQ (data.numSegments, 1);
    EXPECT_EQ (data.points[0], Active (0, 80, 0, 0, 20, 80));
    EXPECT_EQ (data.points[1], Active (564, 80, 544, 80, 0, 0));  // the unused outgoing control reads 0, 0
    EXPECT_FALSE (data.points[2].active);
}

TEST_F (WaveformEditorTest, RebuildWritesTheRecordsBackWithoutRendering)
{
    Load ({ Active (0, 80, 0, 0, 20, 80), Active (200, 40, 180, 40, 220, 40), Active (564, 80, 544, 80, 564, 0) });
    PaintTable (0);

    paramtest::Recorder recorder;
    editor->AddListener (&recorder);

    editor->RebuildFromParameter();
    const auto texts = recorder.Texts();
    EXPECT_EQ (std::count (texts.begin(), texts.end(), "SegmentLayoutChanged"), 1);
    EXPECT_EQ (HandlePositions(), (std::vector<XY> { { 0, 80 }, { 200, 40 }, { 564, 80 } }));
    for (int k = 0; k < 3; ++k)
        EXPECT_FALSE (PointAt (k).IsSelected()) << k;
    EXPECT_DOUBLE_EQ (Entry (500), 1.0);  // the table was left alone
}

//==============================================================================
TEST_F (WaveformEditorTest, DoubleClickOnTheBackgroundAddsASelectedPointUnderTheMouse)
{
    AddPoint (141, 20);

    ASSERT_EQ (editor->GetNumHandles (0), 3);
    EXPECT_EQ (HandlePositions()[1], (XY { 141, 20 }));
    EXPECT_TRUE (PointAt (1).IsSelected());
    EXPECT_FALSE (PointAt (0).IsSelected());
    EXPECT_EQ (PointAt (1).GetInControl()->getPosition(), juce::Point<int> (121, 20));
    EXPECT_EQ (PointAt (1).GetOutControl()->getPosition(), juce::Point<int> (161, 20));
    EXPECT_TRUE (PointAt (1).GetInControl()->isVisible());
    EXPECT_TRUE (PointAt (1).GetOutControl()->isVisible());

    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());
    EXPECT_NEAR (EntryAtX (141), LevelOf (20), 1e-6);
    EXPECT_DOUBLE_EQ (Entry (0), 0.0);
}

TEST_F (WaveformEditorTest, DoubleClickAddsOnlyWhereThereIsRoom)
{
    struct Case { const char* what; float x, y; int handles; XY added; };
    const Case cases[] = {
        { "strip above the drawing area: the point lands on the top line", 300.0f, 2.0f, 3, { 292, 0 } },
        { "below the drawing area: on the bottom line", 300.0f, 175.0f, 3, { 292, 160 } },
        { "right margin, beyond the last point", 575.0f, 50.0f, 2, {} },
        { "left margin, before the first point", 3.0f, 50.0f, 2, {} },
    };

    for (const auto& c : cases)
    {
        Load ({ Active (0, 80, 0, 0, 20, 80), Active (564, 80, 544, 80, 564, 0) });
        mouse.DoubleClick (*editor, { c.x, c.y });
        ASSERT_EQ (editor->GetNumHandles (0), c.handles) << c.what;
        if (c.handles == 3)
        {
            EXPECT_EQ (HandlePositions()[1], c.added) << c.what;
        }
        EXPECT_TRUE (StoredAsShown()) << c.what;
        EXPECT_TRUE (TableIsWhole()) << c.what;
    }
}

TEST_F (WaveformEditorTest, AFullSpanTakesNoFurtherPoint)
{
    std::vector<BezierCurvePoint> full;
    for (int i = 0; i < 50; ++i)
    {
        const int x = i == 49 ? 564 : i * 11;
        full.push_back (Active (x, 80, x - 3, 80, x + 3, 80));
    }
    Load (full);
    ASSERT_EQ (editor->GetNumHandles (0), 50);

    AddPoint (545, 10);
    EXPECT_EQ (editor->GetNumHandles (0), 50);
    EXPECT_EQ (waveform.GetNumPoints(), 50);
}

TEST_F (WaveformEditorTest, DoubleClickDeletesMiddlePointsButNeverTheEnds)
{
    AddPoint (200, 0);
    ASSERT_EQ (editor->GetNumHandles (0), 3);
    ASSERT_NEAR (EntryAtX (200), 1.0, 1e-6);

    for (int end : { 0, 2 })
    {
        mouse.DoubleClick (PointAt (end), Centre (end));
        EXPECT_EQ (editor->GetNumHandles (0), 3) << end;
    }

    mouse.DoubleClick (PointAt (1), Centre (1));
    EXPECT_EQ (editor->GetNumHandles (0), 2);
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());
    EXPECT_NEAR (EntryAtX (200), 0.0, 1e-6);  // the joined piece is flat again
}

//==============================================================================
TEST_F (WaveformEditorTest, DraggingAnEndPointMovesBothEndsAndRendersBothEndPieces)
{
    AddPoint (282, 80);
    PaintTable (160);  // -1 everywhere, behind the editor's back

    for (int end : { 0, 2 })
    {
        const int y = end == 0 ? 20 : 140;
        mouse.Drag (PointAt (end), Centre (end), Centre (end) + juce::Point<float> (40.0f, (float) (y + 8) - Centre (end).y));

        EXPECT_EQ (HandlePositions().front(), (XY { 0, y })) << end;
        EXPECT_EQ (HandlePositions().back(), (XY { 564, y })) << end;
        EXPECT_TRUE (StoredAsShown()) << end;
        EXPECT_TRUE (TableIsWhole()) << end;
        EXPECT_NEAR (Entry (0), LevelOf (y), 1e-6) << end;
        EXPECT_NEAR (Entry (1023), LevelOf (y), 1e-6) << end;
    }
}

TEST_F (WaveformEditorTest, PressAndReleaseOnAPointWithoutMovingCommitsNothing)
{
    AddPoint (200, 40);
    const auto before = waveform.GetCurveData();
    SetCurve ({ Active (0, 0, 0, 0, 20, 0), Active (564, 0, 544, 0, 564, 0) });
    PaintTable (0);

    mouse.Click (PointAt (1), Centre (1));
    EXPECT_EQ (waveform.GetNumPoints(), 2);
    EXPECT_DOUBLE_EQ (Entry (400), 1.0);
    EXPECT_TRUE (PointAt (1).IsSelected());
    (void) before;
}

TEST_F (WaveformEditorTest, DraggingAMiddlePointPastItsNeighbourReordersAndCommitsTheSpan)
{
    AddPoint (100, 40);
    AddPoint (300, 120);
    PaintTable (0);

    auto& first = PointAt (1);
    mouse.Drag (first, Centre (1), Centre (1) + juce::Point<float> (300.0f, 0.0f));

    EXPECT_EQ (HandlePositions(), (std::vector<XY> { { 0, 80 }, { 300, 120 }, { 400, 40 }, { 564, 80 } }));
    EXPECT_EQ (&PointAt (2), &first);
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());  // every piece of the span was rendered again
}

TEST_F (WaveformEditorTest, SnapPullsDraggedPointsOntoGridLinesOnlyWhenOn)
{
    // Centres 149 and 184 are grid lines; a point snaps when its centre comes closer than 8 pixels.
    struct Case { bool snap; float targetCentreX; int expectedX; };
    const Case cases[] = {
        { false, 152.0f, 144 }, { true, 152.0f, 141 }, { true, 142.0f, 141 }, { true, 157.0f, 149 },
        { true, 177.0f, 176 }, { true, 178.0f, 176 }, { true, 191.0f, 176 }, { false, 191.0f, 183 },
    };

    for (const auto& c : cases)
    {
        Load ({ Active (0, 80, 0, 0, 20, 80), Active (300, 50, 280, 50, 320, 50), Active (564, 80, 544, 80, 564, 0) });
        editor->SetSnapEnabled (c.snap);
        mouse.Drag (PointAt (1), Centre (1), { c.targetCentreX, 58.0f });
        EXPECT_EQ (HandlePositions()[1], (XY { c.expectedX, 50 })) << c.snap << " " << c.targetCentreX;
        EXPECT_TRUE (StoredAsShown());
        EXPECT_TRUE (TableIsWhole());
    }

    // The end points stay on their edges whatever the grid says.
    editor->SetSnapEnabled (true);
    mouse.Drag (PointAt (0), Centre (0), { 40.0f, 30.0f });
    EXPECT_EQ (HandlePositions().front(), (XY { 0, 22 }));
}

TEST_F (WaveformEditorTest, ASnapPastTheNeighbourIsStoredInOrderAtOnce)
{
    // The dragged point ends left of its neighbour, then the snap to the line at 149 carries it past.
    Load ({ Active (0, 80, 0, 0, 20, 80), Active (122, 30, 102, 30, 142, 30), Active (138, 130, 118, 130, 158, 130),
            Active (564, 80, 544, 80, 564, 0) });
    editor->SetSnapEnabled (true);

    mouse.Drag (PointAt (1), Centre (1), { 143.0f, 38.0f });  // centre 143, left of the neighbour's 146
    EXPECT_EQ (HandlePositions(), (std::vector<XY> { { 0, 80 }, { 138, 130 }, { 141, 30 }, { 564, 80 } }));
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());
}

TEST_F (WaveformEditorTest, DoubleClickingAPointWithANewPlaceIsSnappedIntoOrder)
{
    editor->SetSnapEnabled (true);
    Load ({ Active (0, 80, 0, 0, 20, 80), Active (138, 130, 118, 130, 158, 130), Active (564, 80, 544, 80, 564, 0) });

    AddPoint (137, 30);  // left of the point at 138, snapped to the line at 149 and so right of it
    EXPECT_EQ (HandlePositions(), (std::vector<XY> { { 0, 80 }, { 138, 130 }, { 141, 30 }, { 564, 80 } }));
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());
}

//==============================================================================
TEST_F (WaveformEditorTest, ControlHandlesStayOnTheirSideAndInsideTheArea)
{
    AddPoint (200, 80);
    auto* in = PointAt (1).GetInControl();
    auto* out = PointAt (1).GetOutControl();

    mouse.Drag (*in, EditorMouse::CentreOf (*in), { 400.0f, 40.0f });
    EXPECT_EQ (in->getPosition(), juce::Point<int> (200, 32));
    mouse.Drag (*out, EditorMouse::CentreOf (*out), { 20.0f, 500.0f });
    EXPECT_EQ (out->getPosition(), juce::Point<int> (200, 160));
    mouse.Drag (*out, EditorMouse::CentreOf (*out), { 900.0f, -50.0f });
    EXPECT_EQ (out->getPosition(), juce::Point<int> (564, 0));

    const auto data = waveform.GetCurveData();
    EXPECT_EQ (data.points[1], Active (200, 80, 200, 32, 564, 0));
    EXPECT_TRUE (TableIsWhole());

    // The control keeps its place relative to the point: moved with the point and clamped, then back.
    mouse.Drag (PointAt (1), Centre (1), Centre (1) + juce::Point<float> (0.0f, 60.0f));
    EXPECT_EQ (in->getPosition(), juce::Point<int> (200, 92));
    EXPECT_TRUE (TableIsWhole());
}

TEST_F (WaveformEditorTest, ReleasingAControlRendersThePieceItShapesEvenWithoutMoving)
{
    AddPoint (200, 80);
    PaintTable (0);  // +1 everywhere

    auto* out = PointAt (1).GetOutControl();
    mouse.Click (*out, EditorMouse::CentreOf (*out));

    // The piece from the new point to the last one is flat at 0 again; the first piece still plays +1.
    EXPECT_NEAR (EntryAtX (400), 0.0, 1e-6);
    EXPECT_DOUBLE_EQ (EntryAtX (100), 1.0);

    auto* in = PointAt (1).GetInControl();
    mouse.Click (*in, EditorMouse::CentreOf (*in));
    EXPECT_NEAR (EntryAtX (100), 0.0, 1e-6);
}

//==============================================================================
TEST_F (WaveformEditorTest, BackgroundDragMovesTheWholeSpanEachPointStoppingAtTheBorder)
{
    AddPoint (282, 40);
    PaintTable (160);

    mouse.Drag (*editor, { 300.0f, 150.0f }, { 310.0f, 90.0f });  // 60 pixels up
    EXPECT_EQ (HandlePositions(), (std::vector<XY> { { 0, 20 }, { 282, 0 }, { 564, 20 } }));
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());

    // Moving back down brings the stopped point along from where it stopped.
    mouse.Drag (*editor, { 300.0f, 50.0f }, { 300.0f, 70.0f });
    EXPECT_EQ (HandlePositions(), (std::vector<XY> { { 0, 40 }, { 282, 20 }, { 564, 40 } }));
    EXPECT_TRUE (TableIsWhole());

    // A click on the background without moving deselects.
    mouse.Click (PointAt (1), Centre (1));
    ASSERT_TRUE (PointAt (1).IsSelected());
    mouse.Click (*editor, { 100.0f, 150.0f });
    EXPECT_FALSE (PointAt (1).IsSelected());
    EXPECT_FALSE (PointAt (1).GetInControl()->isVisible());
}

// A drag that ends where it began can still leave the handles elsewhere: the release keeps them.
TEST_F (WaveformEditorTest, ADragReleasedWhereItBeganKeepsWhatItChanged)
{
    // The span up against the top and back down: the points that stopped at the border come back lower.
    AddPoint (282, 20);
    mouse.Down (*editor, { 300.0f, 150.0f });
    mouse.DragTo ({ 300.0f, 50.0f });
    mouse.DragTo ({ 300.0f, 150.0f });
    mouse.Up ({ 300.0f, 150.0f });
    EXPECT_EQ (HandlePositions(), (std::vector<XY> { { 0, 100 }, { 282, 100 }, { 564, 100 } }));
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());

    // A point placed beside a grid line while snapping was off, wiggled with snapping on: it jumps
    // onto the line (centre 43) and stays there when the mouse returns.
    AddPoint (30, 20);
    editor->SetSnapEnabled (true);
    const auto centre = Centre (1);
    mouse.Down (PointAt (1), centre);
    mouse.DragTo (centre + juce::Point<float> (1.0f, 0.0f));
    mouse.DragTo (centre);
    mouse.Up (centre);
    EXPECT_EQ (PointAt (1).getX(), 35);
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());
}

// Two points on one x make a vertical step; the table entry there is the level a whole render
// leaves, whatever piece an edit renders up to.
TEST_F (WaveformEditorTest, StepsWherePointsShareTheirXKeepTheLevelAWholeRenderGives)
{
    Load ({ Active (0, 80, 0, 0, 20, 80), Active (200, 20, 180, 20, 220, 20), Active (282, 20, 262, 20, 282, 20),
            Active (282, 140, 282, 140, 302, 140), Active (400, 140, 380, 140, 400, 140),
            Active (400, 60, 400, 60, 420, 60), Active (564, 80, 544, 80, 564, 0) });
    ASSERT_TRUE (StoredAsShown());

    mouse.Drag (PointAt (1), Centre (1), Centre (1) + juce::Point<float> (12.0f, 10.0f));
    EXPECT_EQ (PointAt (1).getX(), 212);
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());

    auto& control = *editor->GetControlHandle (0, 1, CurveHandleControl::outgoing);
    mouse.Drag (control, EditorMouse::CentreOf (control), EditorMouse::CentreOf (control) + juce::Point<float> (5.0f, 30.0f));
    EXPECT_TRUE (TableIsWhole());
}

TEST_F (WaveformEditorTest, MovesInTheSecondPressOfADoubleClickAreCommitted)
{
    AddPoint (282, 80);

    // On an end point (which a double click cannot delete).
    mouse.Click (PointAt (0), Centre (0), 1);
    mouse.Drag (PointAt (0), Centre (0), { 8.0f, 28.0f }, 2);
    EXPECT_EQ (HandlePositions().front(), (XY { 0, 20 }));
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());

    // On the background: the span moves, and the double click still adds its point.
    mouse.Click (*editor, { 100.0f, 150.0f }, 1);
    mouse.Drag (*editor, { 100.0f, 150.0f }, { 100.0f, 170.0f }, 2);
    EXPECT_EQ (HandlePositions().front(), (XY { 0, 40 }));
    EXPECT_EQ (editor->GetNumHandles (0), 4);
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());
}

//==============================================================================
// Stored curves this system never writes, as a damaged or hand-edited state may hold them.
TEST_F (WaveformEditorTest, MalformedCurvesRebuildWithinTheRecordsAndStayEditable)
{
    struct Case
    {
        const char* what;
        std::function<void (ModuleParams::BezierCurveParameter&)> damage;
        std::vector<XY> handles;
    };

    const auto setRaw = [] (ModuleParams::BezierCurveParameter& w, std::vector<BezierCurvePoint> points, int count, int segments)
    {
        const std::lock_guard<std::recursive_mutex> lock (w.GetPointLock());
        for (size_t i = 0; i < w.points.size(); ++i)
            w.points[i] = i < points.size() ? points[i] : BezierCurvePoint();
        w.numPoints = count;
        w.numSegments = segments;
    };
    const auto threePoints = std::vector<BezierCurvePoint> { Active (0, 60, 0, 0, 20, 60), Active (300, 20, 280, 20, 320, 20),
                                                             Active (564, 60, 544, 60, 564, 0) };
    const std::vector<XY> flat { { 0, 80 }, { 564, 80 } };

    const Case cases[] = {
        { "count above the records", [&] (auto& w) { setRaw (w, threePoints, 80, 1); },
          { { 0, 60 }, { 300, 20 }, { 564, 60 } } },
        { "negative count", [&] (auto& w) { setRaw (w, threePoints, -4, 1); }, flat },
        { "no points", [&] (auto& w) { setRaw (w, {}, 0, 1); }, flat },
        { "one point", [&] (auto& w) { setRaw (w, threePoints, 1, 1); }, flat },
        { "segment index out of range", [&] (auto& w) {
              auto p = threePoints; p[1].segmentIndex = 7; setRaw (w, p, 3, 1); },
          { { 0, 60 }, { 564, 60 } } },
        { "negative segment index", [&] (auto& w) {
              auto p = threePoints; p[1].segmentIndex = -1; setRaw (w, p, 3, 1); },
          { { 0, 60 }, { 564, 60 } } },
        { "inactive record inside the count", [&] (auto& w) {
              auto p = threePoints; p[1].active = false; setRaw (w, p, 3, 1); },
          { { 0, 60 }, { 564, 60 } } },
        { "no segments", [&] (auto& w) { setRaw (w, threePoints, 3, 0); }, { { 0, 60 }, { 300, 20 }, { 564, 60 } } },
        { "more segments than the editor", [&] (auto& w) { setRaw (w, threePoints, 3, 12); },
          { { 0, 60 }, { 300, 20 }, { 564, 60 } } },
        { "points outside the drawing area", [&] (auto& w) {
              setRaw (w, { Active (-40, 60, 0, 0, 20, 60), Active (900, -30, 880, 20, 920, 20), Active (700, 300, 544, 60, 564, 0) }, 3, 1); },
          { { 0, 60 }, { 564, 0 }, { 564, 160 } } },
    };

    for (const auto& c : cases)
    {
        // As a state restore leaves it: the stored curve rendered as it stands (which renders nothing
        // for fewer than two points) over whatever the table held.
        PaintTable (0);
        c.damage (waveform);
        waveform.RenderWavetable();
        editor->RebuildFromParameter();

        EXPECT_EQ (HandlePositions(), c.handles) << c.what;
        EXPECT_TRUE (StoredAsShown()) << c.what;
        EXPECT_EQ (waveform.GetNumSegments(), 1) << c.what;
        EXPECT_TRUE (TableIsWhole()) << c.what;

        // Whatever was stored, the span can be edited.
        AddPoint (100, 100);
        EXPECT_EQ (editor->GetNumHandles (0), (int) c.handles.size() + 1) << c.what;
        EXPECT_TRUE (TableIsWhole()) << c.what;
    }
}

//==============================================================================
TEST_F (WaveformEditorTest, GridPositionsAreTheEditorsOwnCopy)
{
    {
        std::vector<float> shortLived { 100.0f };
        editor->SetGridLinePositions (&shortLived);
    }
    EXPECT_EQ (editor->GetGridLinePositions(), std::vector<float> { 100.0f });

    AddPoint (300, 50);
    editor->SetSnapEnabled (true);
    mouse.Drag (PointAt (1), Centre (1), { 105.0f, 58.0f });
    EXPECT_EQ (HandlePositions()[1], (XY { 92, 50 }));

    editor->SetGridLinePositions (nullptr);
    EXPECT_TRUE (editor->GetGridLinePositions().empty());
}

// The curve and the selection as drawn, in an image without any display.
TEST_F (WaveformEditorTest, PaintsTheCurveAndTheSelectedPointsControlLines)
{
    AddPoint (282, 0);
    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    const auto isWhite = [] (juce::Colour c) { return c.getAlpha() > 100 && c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };
    const auto isSelection = [] (juce::Colour c) { return c.getAlpha() > 100 && c.getBlue() > 200 && c.getRed() < 120; };

    // The curve passes through the new point's centre at the top line and through both ends.
    EXPECT_TRUE (isWhite (image.getPixelAt (40, 80))) << image.getPixelAt (40, 80).toDisplayString (true);
    // The line from the selected point to its outgoing control (20 pixels to its right).
    EXPECT_TRUE (isSelection (image.getPixelAt (300, 8))) << image.getPixelAt (300, 8).toDisplayString (true);
    // Nothing far below the curve.
    EXPECT_EQ (image.getPixelAt (290, 150).getAlpha(), 0);
}

// Through a real window and JUCE's own mouse dispatch (X display needed): the editor hears the
// events of its handles and counts the clicks itself.
TEST_F (WaveformEditorTest, RealMouseEventsThroughTheWindowReachTheEditorViaItsHandles)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display";

    testmouse::PeerMouse window (*editor);
    ASSERT_TRUE (window.IsReady());

    window.DoubleClick ({ 149, 28 });
    ASSERT_EQ (editor->GetNumHandles (0), 3);
    EXPECT_EQ (HandlePositions()[1], (XY { 141, 20 }));

    // A drag of the new point 40 pixels down, well after the double click.
    const auto centre = Centre (1).toInt();
    window.Pause (1000);
    window.Drag (centre, centre + juce::Point<int> (0, 40));
    EXPECT_EQ (HandlePositions()[1], (XY { 141, 60 }));
    EXPECT_TRUE (StoredAsShown());
    EXPECT_TRUE (TableIsWhole());
}

// A count above the records (the field is public) must not take the renderer or the state writer
// past the records.
TEST (WaveformModel, ACountAboveTheRecordsIsReadOnlyAsFarAsTheRecords)
{
    CoreAudio::BezierCurveWavetable waveform (50, tableSize, 564, 160);
    waveform.SetFlatDefaultCurve();
    {
        const std::lock_guard<std::recursive_mutex> lock (waveform.GetPointLock());
        for (int i = 0; i < 50; ++i)
            waveform.points[(size_t) i] = Active (i * 11, 0, i * 11, 0, i * 11, 0);
        waveform.numPoints = 5000;
    }

    EXPECT_EQ (waveform.GetCurveData().numPoints, 50);
    waveform.RenderWavetable();
    EXPECT_DOUBLE_EQ (CoreAudio::BezierCurveWavetable::ReadEntry (waveform.GetTable(), 100), 1.0);

    juce::XmlElement holder ("CustomWaveforms0");
    waveform.WritePresetXml (holder);
    const auto* points = holder.getChildByName ("BezierCurvePreset")->getChildByName ("Points");
    EXPECT_EQ (points->getNumAttributes(), 50);
}

// An editor of two segments (this system builds only single-segment ones): double clicks on the
// boundary join the two spans and cut them apart again; the waveform follows each time.
TEST (WaveformEditorSegments, DoubleClicksOnTheBoundaryMergeAndSplitSpans)
{
    CoreAudio::BezierCurveWavetable waveform (50, tableSize, 200, 160);
    BezierCurveData data;
    data.points = { Active (0, 40, 0, 0, 20, 40, 0), Active (100, 40, 80, 40, 100, 0, 0),
                    Active (100, 120, 0, 0, 120, 120, 1), Active (200, 120, 180, 120, 200, 0, 1) };
    data.points.resize (50);
    data.numPoints = 4;
    data.numSegments = 2;
    waveform.SetCurveData (data);
    waveform.RenderWavetable();

    WaveformEditor editor (2, 2, 100, 160, &waveform);
    EditorMouse mouse (editor);
    ASSERT_EQ (editor.GetNumHandles (0), 2);
    ASSERT_EQ (editor.GetNumHandles (1), 2);
    EXPECT_EQ (editor.getWidth(), 216);

    const auto segmentsOfRecords = [&]
    {
        std::vector<int> out;
        const auto stored = waveform.GetCurveData();
        for (int i = 0; i < stored.numPoints; ++i)
            out.push_back (stored.points[(size_t) i].segmentIndex);
        return out;
    };

    mouse.DoubleClick (editor, { 110.0f, 60.0f });  // 2 pixels right of the boundary
    EXPECT_EQ (editor.GetSpanCount (0), 2);
    EXPECT_EQ (editor.GetSpanCount (1), 0);
    ASSERT_EQ (editor.GetNumHandles (0), 2);
    EXPECT_EQ (editor.GetPointHandle (0, 1)->getPosition(), juce::Point<int> (200, 120));
    EXPECT_EQ (segmentsOfRecords(), (std::vector<int> { 0, 0 }));

    // A point in the joined span, then a cut at the boundary again.
    mouse.DoubleClick (editor, { 158.0f, 28.0f });
    ASSERT_EQ (editor.GetNumHandles (0), 3);
    mouse.DoubleClick (editor, { 106.0f, 60.0f });
    EXPECT_EQ (editor.GetSpanCount (0), 1);
    EXPECT_EQ (editor.GetSpanCount (1), 1);
    EXPECT_EQ (editor.GetNumHandles (0), 2);
    EXPECT_EQ (editor.GetNumHandles (1), 3);
    EXPECT_EQ (editor.GetPointHandle (0, 1)->getPosition(), juce::Point<int> (100, 80));
    EXPECT_EQ (editor.GetPointHandle (1, 0)->getPosition(), juce::Point<int> (100, 80));
    EXPECT_EQ (segmentsOfRecords(), (std::vector<int> { 0, 0, 1, 1, 1 }));

    CoreAudio::BezierCurveWavetable fresh (50, tableSize, 200, 160);
    fresh.SetCurveData (waveform.GetCurveData());
    fresh.RenderWavetable();
    for (int i = 0; i < tableSize; ++i)
        ASSERT_NEAR (CoreAudio::BezierCurveWavetable::ReadEntry (waveform.GetTable(), i),
                     CoreAudio::BezierCurveWavetable::ReadEntry (fresh.GetTable(), i), 1e-9) << i;
}

// A state loaded while the user drags (the host restores on its own thread) is not overwritten by the
// release of that drag; the editor takes the loaded curve at its next reload.
TEST_F (WaveformEditorTest, AStateLoadedDuringADragWinsOverTheRelease)
{
    AddPoint (282, 40);
    mouse.Down (PointAt (1), Centre (1));
    mouse.DragTo (Centre (1) + juce::Point<float> (0.0f, 60.0f));

    const std::vector<BezierCurvePoint> loaded { Active (0, 0, 0, 0, 20, 0), Active (564, 0, 544, 0, 564, 0) };
    SetCurve (loaded);
    waveform.RenderWavetable();

    mouse.Up();
    EXPECT_EQ (StoredPoints(), (std::vector<XY> { { 0, 0 }, { 564, 0 } }));
    EXPECT_DOUBLE_EQ (Entry (300), 1.0);

    editor->RebuildFromParameter();
    EXPECT_EQ (HandlePositions(), (std::vector<XY> { { 0, 0 }, { 564, 0 } }));

    // From there on, edits are written again.
    AddPoint (100, 100);
    EXPECT_EQ (waveform.GetNumPoints(), 3);
    EXPECT_TRUE (TableIsWhole());
}
