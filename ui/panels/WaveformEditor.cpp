#include "ui/panels/WaveformEditor.h"

#include "engine/BezierCurveWavetable.h"

#include <algorithm>
#include <cmath>
#include <mutex>

using ModuleParams::BezierCurveData;
using ModuleParams::BezierCurvePoint;

namespace
{
constexpr int controlSpread = 20;  // default distance of a new point's control points
const juce::Colour selectionColour (0xff4dc1eb);

// True when both curves render the same table: the same points, and the same control points where
// the renderer reads them (a span's first incoming and last outgoing control are never read).
bool RendersAlike (const BezierCurveData& a, const BezierCurveData& b)
{
    const int na = juce::jlimit (0, (int) a.points.size(), a.numPoints);
    const int nb = juce::jlimit (0, (int) b.points.size(), b.numPoints);

    if (na != nb)
        return false;

    for (int k = 0; k < na; ++k)
    {
        const auto& p = a.points[(size_t) k];
        const auto& q = b.points[(size_t) k];

        if (p.x != q.x || p.y != q.y)
            return false;
        if (k + 1 < na && (p.outHandleX != q.outHandleX || p.outHandleY != q.outHandleY))
            return false;
        if (k > 0 && (p.inHandleX != q.inHandleX || p.inHandleY != q.inHandleY))
            return false;
    }

    return true;
}
} // namespace

//==============================================================================
WaveformEditor::WaveformEditor (int maxSegmentsIn, int numSegmentsIn, int segmentWidthIn, int segmentHeightIn,
                                CoreAudio::BezierCurveWavetable* wavetableIn)
    : numSegments (juce::jlimit (1, juce::jmax (1, maxSegmentsIn), numSegmentsIn)),
      maxSegments (juce::jmax (1, maxSegmentsIn)),
      segmentWidth (juce::jmax (1, segmentWidthIn)),
      segmentHeight (juce::jmax (1, segmentHeightIn)),
      wavetable (wavetableIn)
{
    setSize (maxSegments * segmentWidth + 2 * pointMargin, segmentHeight + 2 * pointMargin);
    setTopLeftPosition (0, 0);

    for (int i = 0; i < maxSegments; ++i)
    {
        segments.push_back (std::make_unique<WaveformSegment>());
        InitSegment (i);
    }

    RebuildFromParameter();
    setBufferedToImage (true);
}

WaveformEditor::~WaveformEditor()
{
    // The handles are children of this component: delete them while it is still whole.
    for (int s = 0; s < (int) segments.size(); ++s)
        DeleteHandles (s);
}

void WaveformEditor::AddListener (ComponentParamChangedListener* listener)
{
    listeners.AddListener (listener);
}

void WaveformEditor::SetGridLinePositions (const std::vector<float>* positions)
{
    if (positions != nullptr)
        gridLinePositions = *positions;
    else
        gridLinePositions.clear();
}

void WaveformEditor::SendLayoutChanged()
{
    listeners.SendTextParamChanged (this, 0, "SegmentLayoutChanged");
}

//==============================================================================
int WaveformEditor::PlainSegmentWidth() const noexcept
{
    return (int) (segmentWidth * scaleX);
}

int WaveformEditor::GetSpanCount (int segment) const
{
    return juce::isPositiveAndBelow (segment, (int) segments.size()) ? segments[(size_t) segment]->spanCount : 0;
}

int WaveformEditor::GetNumHandles (int segment) const
{
    return juce::isPositiveAndBelow (segment, (int) segments.size()) ? segments[(size_t) segment]->NumHandles() : 0;
}

CurveHandlePoint* WaveformEditor::GetPointHandle (int segment, int index) const
{
    if (! juce::isPositiveAndBelow (index, GetNumHandles (segment)))
        return nullptr;

    return segments[(size_t) segment]->handles[(size_t) index].point.get();
}

CurveHandleControl* WaveformEditor::GetControlHandle (int segment, int index, int side) const
{
    if (! juce::isPositiveAndBelow (index, GetNumHandles (segment)))
        return nullptr;

    const auto& triple = segments[(size_t) segment]->handles[(size_t) index];
    return side == CurveHandleControl::incoming ? triple.inControl.get() : triple.outControl.get();
}

WaveformEditor::HandleLocation WaveformEditor::Locate (const juce::Component* component) const
{
    if (component == nullptr || component == this)
        return {};

    for (int s = 0; s < (int) segments.size(); ++s)
    {
        const auto& handles = segments[(size_t) s]->handles;

        for (int k = 0; k < (int) handles.size(); ++k)
        {
            const auto& triple = handles[(size_t) k];

            if (triple.point.get() == component)
                return { s, k, -1 };
            if (triple.inControl.get() == component)
                return { s, k, CurveHandleControl::incoming };
            if (triple.outControl.get() == component)
                return { s, k, CurveHandleControl::outgoing };
        }
    }

    return {};
}

int WaveformEditor::SegmentAt (float editorX) const
{
    const double segX = (editorX - pointMargin) / (segmentWidth * scaleX);

    if (segX < 0.0 || segX >= numSegments)
        return -1;

    return (int) segX;
}

int WaveformEditor::OwnerOf (int segment) const
{
    for (int s = juce::jmin (segment, (int) segments.size() - 1); s >= 0; --s)
        if (! segments[(size_t) s]->IsAbsorbed())
            return s;

    return -1;
}

int WaveformEditor::MaxRecords() const
{
    return wavetable != nullptr ? wavetable->maxPoints : 0;
}

int WaveformEditor::TotalActiveHandles() const
{
    int total = 0;

    for (int s = 0; s < numSegments && s < (int) segments.size(); ++s)
        total += segments[(size_t) s]->NumHandles();

    return total;
}

//==============================================================================
void WaveformEditor::InitSegment (int i)
{
    if (! juce::isPositiveAndBelow (i, (int) segments.size()))
        return;

    auto& segment = *segments[(size_t) i];
    const int w = PlainSegmentWidth();
    segment.area = { i * w + pointMargin, pointMargin, w, segmentHeight };
    segment.leftEdge = { segment.area.getX(), pointMargin, 0, segmentHeight };
    segment.rightEdge = { segment.area.getX() + w, pointMargin, 0, segmentHeight };
    DeleteHandles (i);
    segment.spanCount = 1;
}

void WaveformEditor::UpdateSpanWidth (int i)
{
    auto& segment = *segments[(size_t) i];
    const int width = segment.spanCount > 0 ? (int) (segment.spanCount * segmentWidth * scaleX) : PlainSegmentWidth();
    segment.area.setWidth (width);
    segment.rightEdge.setX (segment.area.getRight());
}

void WaveformEditor::ApplyHandleBounds (int i)
{
    auto& segment = *segments[(size_t) i];
    const int n = segment.NumHandles();

    for (int k = 0; k < n; ++k)
    {
        auto& triple = segment.handles[(size_t) k];
        const auto* bounds = k == 0 ? &segment.leftEdge : (k == n - 1 ? &segment.rightEdge : &segment.area);
        triple.point->SetMovementBounds (bounds);
        triple.point->KeepInBounds();

        for (auto* control : { triple.inControl.get(), triple.outControl.get() })
            if (control != nullptr)
            {
                control->SetMovementBounds (&segment.area);
                control->KeepInBounds();
            }
    }
}

void WaveformEditor::DeleteHandles (int i)
{
    // Each triple goes outgoing control, incoming control, point (its members' order).
    segments[(size_t) i]->handles.clear();
}

void WaveformEditor::AddHandle (int s, int k, int x, int y, int inX, int inY, int outX, int outY)
{
    if (! juce::isPositiveAndBelow (s, (int) segments.size()))
        return;

    auto& segment = *segments[(size_t) s];
    k = juce::jlimit (0, segment.NumHandles(), k);

    HandleTriple triple;
    triple.point = std::make_unique<CurveHandlePoint> (&segment.area);
    auto& point = *triple.point;
    point.setTopLeftPosition (x, y);
    point.KeepInBounds();
    point.addMouseListener (this, false);
    addAndMakeVisible (point);

    const juce::Point<int> offsets[] = { { inX - x, inY - y }, { outX - x, outY - y } };

    for (const int side : { (int) CurveHandleControl::incoming, (int) CurveHandleControl::outgoing })
    {
        auto control = std::make_unique<CurveHandleControl> (side, &segment.area);
        control->Place (point.getPosition(), offsets[side]);
        control->addMouseListener (this, false);
        addAndMakeVisible (*control);

        if (side == CurveHandleControl::incoming)
        {
            point.SetInControl (control.get());
            triple.inControl = std::move (control);
        }
        else
        {
            point.SetOutControl (control.get());
            triple.outControl = std::move (control);
        }
    }

    segment.handles.insert (segment.handles.begin() + k, std::move (triple));
}

void WaveformEditor::FinishSegment (int s, bool commit)
{
    if (! juce::isPositiveAndBelow (s, (int) segments.size()))
        return;

    auto& segment = *segments[(size_t) s];

    if (segment.IsAbsorbed() || segment.handles.empty())
        return;

    auto& first = segment.handles.front();
    first.point->SetMovementBounds (&segment.leftEdge);
    first.point->SetInControl (nullptr);
    first.inControl.reset();
    first.point->KeepInBounds();

    auto& last = segment.handles.back();
    last.point->SetMovementBounds (&segment.rightEdge);
    last.point->SetOutControl (nullptr);
    last.outControl.reset();
    last.point->KeepInBounds();

    const int n = segment.NumHandles();

    if (n < 3)
    {
        for (auto* point : { first.point.get(), last.point.get() })
        {
            point->SetSelected (true);
            point->SetControlsVisible (true);
        }
    }
    else
    {
        for (auto& triple : segment.handles)
            if (! triple.point->IsSelected())
                triple.point->SetControlsVisible (false);
    }

    if (commit)
        CommitHandlesToParameter (s, 0, n, true);

    repaint();
}

void WaveformEditor::ResetSegment (int s)
{
    if (! juce::isPositiveAndBelow (s, (int) segments.size()))
        return;

    auto& segment = *segments[(size_t) s];
    DeleteHandles (s);

    const int xL = segment.leftEdge.getX() - pointMargin;
    const int xR = segment.rightEdge.getX() - pointMargin;
    const int yMid = (int) (segmentHeight * 0.5);
    const int spread = (int) (controlSpread * scaleX);

    AddHandle (s, 0, xL, yMid, xL - spread, yMid, xL + spread, yMid);
    AddHandle (s, 1, xR, yMid, xR - spread, yMid, xR + spread, yMid);
    FinishSegment (s, true);
}

//==============================================================================
std::vector<BezierCurvePoint> WaveformEditor::HandleRecords (int s, int firstHandle, int lastHandle,
                                                             int& startRecord, int& endRecord) const
{
    const int maxRecords = MaxRecords();
    std::vector<BezierCurvePoint> records;
    records.reserve ((size_t) maxRecords);
    startRecord = 0;
    endRecord = 0;

    // The waveform holds maxRecords points: handles beyond them (the other segments guard against
    // ever making that many) are not written rather than written past its records.
    for (int d = 0; d < numSegments && d < (int) segments.size(); ++d)
    {
        const auto& segment = *segments[(size_t) d];

        for (int j = 0; j < segment.NumHandles() && (int) records.size() < maxRecords; ++j)
        {
            const auto& triple = segment.handles[(size_t) j];
            BezierCurvePoint record;
            record.x = (int) (triple.point->getX() / scaleX);
            record.y = (int) (triple.point->getY() / scaleY);

            if (triple.inControl != nullptr)
            {
                record.inHandleX = (int) (triple.inControl->getX() / scaleX);
                record.inHandleY = (int) (triple.inControl->getY() / scaleY);
            }

            if (triple.outControl != nullptr)
            {
                record.outHandleX = (int) (triple.outControl->getX() / scaleX);
                record.outHandleY = (int) (triple.outControl->getY() / scaleY);
            }

            record.active = true;
            record.segmentIndex = d;

            if (d == s && j == firstHandle)
                startRecord = (int) records.size();
            if (d == s && j == lastHandle)
                endRecord = (int) records.size();

            records.push_back (record);
        }
    }

    return records;
}

bool WaveformEditor::HandlesShowStoredCurve() const
{
    int unusedStart = 0, unusedEnd = 0;
    const auto records = HandleRecords (-1, 0, 0, unusedStart, unusedEnd);

    return (int) records.size() == syncedCurve.numPoints && records.size() <= syncedCurve.points.size()
        && std::equal (records.begin(), records.end(), syncedCurve.points.begin());
}

void WaveformEditor::CommitHandlesToParameter (int s, int firstHandle, int lastHandle, bool render)
{
    if (wavetable == nullptr)
        return;

    const int handlesOfS = GetNumHandles (s);

    if (lastHandle < 0 || lastHandle > handlesOfS - 1)
        lastHandle = handlesOfS - 1;

    int startRecord = 0, endRecord = 0;
    const auto records = HandleRecords (s, juce::jmax (firstHandle, 0), lastHandle, startRecord, endRecord);

    {
        const std::lock_guard<std::recursive_mutex> lock (wavetable->GetPointLock());
        auto& points = wavetable->points;

        // A state loaded since the editor last read or wrote the waveform wins over an edit made on
        // the old picture; the main panel's next full refresh rebuilds the editor from it.
        if (points != syncedCurve.points || wavetable->numPoints != syncedCurve.numPoints
            || wavetable->numSegments != syncedCurve.numSegments)
            return;

        for (size_t i = 0; i < points.size(); ++i)
        {
            if (i < records.size())
            {
                points[i] = records[i];
            }
            else
            {
                // Unused records are cleared but keep the segment they last belonged to.
                const int keptSegment = points[i].segmentIndex;
                points[i] = BezierCurvePoint();
                points[i].segmentIndex = keptSegment;
            }
        }

        wavetable->SetNumPoints ((int) records.size());
        wavetable->SetNumSegments (numSegments);
        syncedCurve = { points, wavetable->numPoints, wavetable->numSegments };
    }

    if (render)
        wavetable->RenderSegmentRange (startRecord, RenderedRangeEnd (records, endRecord));
}

int WaveformEditor::RenderedRangeEnd (const std::vector<BezierCurvePoint>& records, int end)
{
    const int count = (int) records.size();

    // Points sharing an x make a vertical step, and the table entry at that x is the one the piece
    // leaving the last of them draws there (a whole render draws the pieces in order, the later
    // one standing). A range ending inside such a run would leave an earlier piece's level there:
    // it renders on to that piece, and on again when that piece ends in a run of its own.
    while (juce::isPositiveAndBelow (end, count))
    {
        const int x = records[(size_t) end].x;
        int first = end, last = end;

        while (first > 0 && records[(size_t) first - 1].x == x)
            --first;
        while (last + 1 < count && records[(size_t) last + 1].x == x)
            ++last;

        if (first == last || last + 1 >= count)
            break;

        end = last + 1;
    }

    return end;
}

//==============================================================================
void WaveformEditor::RebuildFromParameter()
{
    if (wavetable == nullptr)
        return;

    // Held for the whole rebuild, so that a state restored on a host thread meanwhile is either
    // read here completely or lands after the write-back below (and is rebuilt at the next refresh).
    const std::lock_guard<std::recursive_mutex> lock (wavetable->GetPointLock());
    const auto stored = wavetable->GetCurveData();
    syncedCurve = { wavetable->points, wavetable->numPoints, wavetable->numSegments };

    numSegments = juce::jlimit (1, maxSegments, stored.numSegments);

    // Only active records within the stored count, the records themselves and the waveform's
    // capacity, that belong to one of the active segments, can become handles.
    std::vector<BezierCurvePoint> usable;
    const int storedCount = juce::jlimit (0, (int) stored.points.size(), stored.numPoints);

    for (int i = 0; i < storedCount && (int) usable.size() < MaxRecords(); ++i)
    {
        const auto& point = stored.points[(size_t) i];

        if (point.active && juce::isPositiveAndBelow (point.segmentIndex, numSegments))
            usable.push_back (point);
    }

    for (int d = 0; d < (int) segments.size(); ++d)
        DeleteHandles (d);

    // Each segment takes the run of points that carry its index, in record order; points out of
    // this order get no handle. A segment with points starts a span, one without is absorbed into
    // the span on its left; the first segment always starts one.
    std::vector<std::vector<BezierCurvePoint>> runs ((size_t) numSegments);
    size_t nextPoint = 0;

    for (int d = 0; d < numSegments; ++d)
        while (nextPoint < usable.size() && usable[nextPoint].segmentIndex == d)
            runs[(size_t) d].push_back (usable[nextPoint++]);

    for (int d = numSegments - 1, following = numSegments; d >= 0; --d)
    {
        if (d == 0 || ! runs[(size_t) d].empty())
        {
            segments[(size_t) d]->spanCount = following - d;
            following = d;
        }
        else
        {
            segments[(size_t) d]->spanCount = 0;
        }

        UpdateSpanWidth (d);
    }

    std::vector<int> spansToReset;

    for (int d = 0; d < numSegments; ++d)
    {
        if (segments[(size_t) d]->IsAbsorbed())
            continue;

        const auto& run = runs[(size_t) d];

        if (run.size() < 2)
        {
            spansToReset.push_back (d);
            continue;
        }

        for (const auto& p : run)
            AddHandle (d, segments[(size_t) d]->NumHandles(), (int) (p.x * scaleX), (int) (p.y * scaleY),
                       (int) (p.inHandleX * scaleX), (int) (p.inHandleY * scaleY),
                       (int) (p.outHandleX * scaleX), (int) (p.outHandleY * scaleY));

        FinishSegment (d, false);
    }

    for (int d = numSegments; d < maxSegments; ++d)
    {
        segments[(size_t) d]->spanCount = 1;
        UpdateSpanWidth (d);
        ResetSegment (d);
    }

    // A span with fewer than two points could not be edited: it becomes the flat default. Done once
    // every other span has its handles, since the reset writes the whole curve back.
    for (const int d : spansToReset)
        ResetSegment (d);

    ApplySegmentCount (numSegments);

    // The write-back drops what got no handle and pulls points into the drawing area; the table
    // must then follow the curve the editor shows.
    if (! RendersAlike (stored, wavetable->GetCurveData()))
        wavetable->RenderWavetable();

    SendLayoutChanged();
}

void WaveformEditor::ApplySegmentCount (int n)
{
    numSegments = juce::jlimit (1, maxSegments, n);

    if (numSegments < maxSegments && segments[(size_t) numSegments]->IsAbsorbed())
        SplitSegment (numSegments);

    DeselectAll();

    for (int s = 0; s < (int) segments.size(); ++s)
        for (auto& triple : segments[(size_t) s]->handles)
            triple.point->setVisible (s < numSegments);

    const int w = PlainSegmentWidth();
    setSize (w * numSegments + 2 * pointMargin, (int) (segmentHeight * scaleY) + 2 * pointMargin);

    CommitHandlesToParameter (numSegments - 1, 0, 0, false);
}

//==============================================================================
bool WaveformEditor::SplitSegment (int b)
{
    if (b <= 0 || b >= (int) segments.size() || ! segments[(size_t) b]->IsAbsorbed())
        return false;

    const int o = OwnerOf (b);

    if (o < 0)
        return false;

    // The cut adds a point on each side of the boundary; the waveform must have room for both.
    if (b < numSegments && TotalActiveHandles() + 2 > MaxRecords())
        return false;

    auto& owner = *segments[(size_t) o];
    auto& cut = *segments[(size_t) b];

    int firstMoved = 0;

    while (firstMoved < owner.NumHandles()
           && owner.handles[(size_t) firstMoved].point->getX() + pointMargin <= cut.leftEdge.getX())
        ++firstMoved;

    if (firstMoved == 0 || firstMoved >= owner.NumHandles())
        return false;

    for (int k = firstMoved; k < owner.NumHandles(); ++k)
        cut.handles.push_back (std::move (owner.handles[(size_t) k]));

    owner.handles.erase (owner.handles.begin() + firstMoved, owner.handles.end());

    const int ownerSpan = owner.spanCount;
    owner.spanCount = b - o;
    cut.spanCount = ownerSpan - (b - o);
    UpdateSpanWidth (o);
    UpdateSpanWidth (b);

    for (int k = 0; k < cut.NumHandles(); ++k)
    {
        auto& triple = cut.handles[(size_t) k];
        triple.point->SetMovementBounds (k == cut.NumHandles() - 1 ? &cut.rightEdge : &cut.area);

        for (auto* control : { triple.inControl.get(), triple.outControl.get() })
            if (control != nullptr)
                control->SetMovementBounds (&cut.area);
    }

    const int yMid = (int) (segmentHeight * 0.5 * scaleY);
    const int spread = (int) (controlSpread * scaleX);
    const int xO = owner.rightEdge.getX() - pointMargin;
    AddHandle (o, owner.NumHandles(), xO, yMid, xO - spread, yMid, xO + spread, yMid);
    FinishSegment (o, true);

    const int xB = cut.leftEdge.getX() - pointMargin;
    AddHandle (b, 0, xB, yMid, xB - spread, yMid, xB + spread, yMid);
    FinishSegment (b, true);

    SendLayoutChanged();
    return true;
}

bool WaveformEditor::MergeSegment (int b)
{
    if (b <= 0 || b >= numSegments || b >= (int) segments.size())
        return false;

    auto& joined = *segments[(size_t) b];

    if (joined.IsAbsorbed() || joined.NumHandles() < 2)
        return false;

    int o = b - 1;

    while (o >= 0 && segments[(size_t) o]->handles.empty())
        --o;

    if (o < 0 || segments[(size_t) o]->NumHandles() < 2)
        return false;

    auto& owner = *segments[(size_t) o];

    // The two points on the boundary go; the curve runs from the owner's last inner point straight
    // on to the joined span's first inner point.
    owner.handles.pop_back();
    joined.handles.erase (joined.handles.begin());

    for (auto& triple : joined.handles)
        owner.handles.push_back (std::move (triple));

    joined.handles.clear();

    owner.spanCount += joined.spanCount;
    joined.spanCount = 0;
    UpdateSpanWidth (o);
    ApplyHandleBounds (o);

    CommitHandlesToParameter (o, 0, owner.NumHandles(), true);
    SendLayoutChanged();
    return true;
}

//==============================================================================
void WaveformEditor::DeselectAll()
{
    for (auto& segment : segments)
        for (auto& triple : segment->handles)
        {
            triple.point->SetSelected (false);
            triple.point->SetControlsVisible (false);
        }
}

void WaveformEditor::SelectOnly (int s, int k)
{
    DeselectAll();
    auto& handles = segments[(size_t) s]->handles;
    const int n = (int) handles.size();

    // The ends of a span move up and down together, so they are selected together.
    if (linkEnds && (k == 0 || k == n - 1))
    {
        for (auto* triple : { &handles.front(), &handles.back() })
        {
            triple->point->SetSelected (true);
            triple->point->SetControlsVisible (true);
        }
    }
    else
    {
        handles[(size_t) k].point->SetSelected (true);
        handles[(size_t) k].point->SetControlsVisible (true);
    }
}

void WaveformEditor::ReanchorSpan (int s)
{
    for (auto& triple : segments[(size_t) s]->handles)
        triple.point->ReanchorControls();
}

bool WaveformEditor::SnapToGrid (CurveHandlePoint& point, bool reanchor)
{
    if (! snapEnabled || gridLinePositions.empty())
        return false;

    for (const float line : gridLinePositions)
    {
        const int lineX = (int) line;

        if (std::abs (point.getX() + pointMargin - lineX) < snapDistance)
        {
            if (reanchor)
                point.MoveToAndReanchor (lineX - pointMargin, point.getY());
            else
                point.MoveTo (lineX - pointMargin, point.getY());

            return true;
        }
    }

    return false;
}

int WaveformEditor::MoveIntoOrder (int s, int k)
{
    auto& handles = segments[(size_t) s]->handles;
    const int n = (int) handles.size();

    // The span's first and last points sit on its edges and never change places.
    if (k <= 0 || k >= n - 1)
        return k;

    while (k > 1 && handles[(size_t) k].point->getX() < handles[(size_t) k - 1].point->getX())
    {
        std::swap (handles[(size_t) k], handles[(size_t) k - 1]);
        reorderedSegment = s;
        --k;
    }

    while (k < n - 2 && handles[(size_t) k].point->getX() > handles[(size_t) k + 1].point->getX())
    {
        std::swap (handles[(size_t) k], handles[(size_t) k + 1]);
        reorderedSegment = s;
        ++k;
    }

    return k;
}

//==============================================================================
void WaveformEditor::mouseDown (const juce::MouseEvent& e)
{
    // Drawn live while the mouse is down; cached as an image while idle.
    setBufferedToImage (false);

    selectedSegment = OwnerOf (SegmentAt (e.getEventRelativeTo (this).position.x));

    for (auto& segment : segments)
        for (auto& triple : segment->handles)
            if (! triple.point->IsSelected())
                triple.point->SetControlsVisible (false);

    const auto location = Locate (e.eventComponent);

    if (location.IsPoint())
        SelectOnly (location.segment, location.index);

    repaint();
}

void WaveformEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
    {
        if (IsActiveSegment (selectedSegment) && ! segments[(size_t) selectedSegment]->IsAbsorbed())
        {
            const int dy = e.getDistanceFromDragStartY();

            for (auto& triple : segments[(size_t) selectedSegment]->handles)
                triple.point->MoveTo (triple.point->getX(), triple.point->getY() + dy - lastDragOffsetY);

            lastDragOffsetY = dy;
        }
    }
    else if (const auto location = Locate (e.eventComponent); location.IsPoint())
    {
        // The point has already moved itself.
        auto& handles = segments[(size_t) location.segment]->handles;
        const int n = (int) handles.size();
        int k = location.index;
        auto& dragged = *handles[(size_t) k].point;

        if (linkEnds && n >= 2 && (k == 0 || k == n - 1))
        {
            auto& other = *handles[(size_t) (k == 0 ? n - 1 : 0)].point;
            other.MoveTo (other.getX(), dragged.getY());
        }

        k = MoveIntoOrder (location.segment, k);

        // A snap may carry the point past a neighbour: order again at once, so that a release right
        // after it never stores the points out of order.
        if (SnapToGrid (dragged, false))
            MoveIntoOrder (location.segment, k);
    }

    repaint();
}

void WaveformEditor::mouseUp (const juce::MouseEvent& e)
{
    setBufferedToImage (true);
    lastDragOffsetY = 0;

    const int clicks = e.getNumberOfClicks();
    // A release where the press was may still leave the handles elsewhere (a span drag stopped at the
    // border on its way, a snap): what is shown must be what is stored.
    const bool moved = e.getDistanceFromDragStart() > 0 || ! HandlesShowStoredCurve();
    const auto location = Locate (e.eventComponent);

    // Nothing below touches the event's component again: a double click may delete it.
    if (location.IsPoint())
        PointReleased (location.segment, location.index, clicks >= 2, moved);
    else if (location.IsControl())
        ControlReleased (location.segment, location.index, location.side);
    else if (e.eventComponent == this)
        BackgroundReleased (e.getEventRelativeTo (this).position, clicks, moved);

    repaint();
}

void WaveformEditor::PointReleased (int s, int k, bool doubleClick, bool moved)
{
    auto& segment = *segments[(size_t) s];
    const int n = segment.NumHandles();
    bool consumed = false;

    if (doubleClick)
    {
        if (maxSegments >= 2 && k == 0)
        {
            consumed = MergeSegment (s);
        }
        else if (maxSegments >= 2 && k == n - 1)
        {
            int next = s + 1;

            while (next < numSegments && segments[(size_t) next]->handles.empty())
                ++next;

            consumed = next < numSegments && MergeSegment (next);
        }
        else if (k > 0 && k < n - 1)
        {
            segment.handles.erase (segment.handles.begin() + k);
            CommitHandlesToParameter (s, k - 1, k + 1, true);
            consumed = true;
        }
    }

    if (reorderedSegment >= 0)
    {
        CommitHandlesToParameter (reorderedSegment, 0, GetNumHandles (reorderedSegment) - 1, true);
        reorderedSegment = -1;
        return;
    }

    // A point the double click left in place keeps what its second press moved.
    if (consumed || ! moved)
        return;

    if (! linkEnds || (k > 0 && k < n - 1))
    {
        CommitHandlesToParameter (s, k - 1, k + 1, true);
    }
    else
    {
        segment.handles.front().point->ReanchorControls();
        segment.handles.back().point->ReanchorControls();
        CommitHandlesToParameter (s, 0, 1, true);

        if (n >= 3)
            CommitHandlesToParameter (s, n - 2, n - 1, true);
    }
}

void WaveformEditor::ControlReleased (int s, int k, int side)
{
    if (side == CurveHandleControl::outgoing)
        CommitHandlesToParameter (s, k, k + 1, true);
    else
        CommitHandlesToParameter (s, k - 1, k, true);
}

void WaveformEditor::BackgroundReleased (juce::Point<float> p, int clicks, bool moved)
{
    const float xf = p.x - (float) pointMargin;
    const int g = SegmentAt (p.x);
    const int h = OwnerOf (g);
    const bool spanDragged = moved && IsActiveSegment (selectedSegment) && ! segments[(size_t) selectedSegment]->IsAbsorbed();

    auto commitSpanDrag = [this]
    {
        ReanchorSpan (selectedSegment);
        CommitHandlesToParameter (selectedSegment, 0, GetNumHandles (selectedSegment) - 1, true);
    };

    if (clicks >= 2)
    {
        // The second press of a double click may have dragged the span: keep that too.
        if (spanDragged)
            commitSpanDrag();

        if (maxSegments >= 2 && g != -1)
        {
            const float width = (float) (segmentWidth * scaleX);
            const float t = std::fmod (xf, width);
            int boundary = -1;

            if (t <= boundaryZone)
                boundary = t + boundaryZone >= width ? g + 1 : g;
            else if (t + boundaryZone >= width)
                boundary = g + 1;

            if (boundary != -1)
            {
                if (boundary > 0 && boundary < numSegments)
                {
                    if (segments[(size_t) boundary]->IsAbsorbed())
                        SplitSegment (boundary);
                    else
                        MergeSegment (boundary);
                }

                return;
            }
        }

        AddPointAt (h, xf, p.y - (float) pointMargin);
    }
    else if (clicks == 1)
    {
        if (spanDragged)
            commitSpanDrag();
        else
            DeselectAll();
    }
}

void WaveformEditor::AddPointAt (int h, float xf, float yf)
{
    if (! IsActiveSegment (h))
        return;

    auto& span = *segments[(size_t) h];

    // At most maxPoints in a span, and never more handles than the waveform has records.
    if (span.NumHandles() < 2 || span.NumHandles() >= maxPoints || TotalActiveHandles() >= MaxRecords())
        return;

    int i = 0;

    while (i < span.NumHandles() && ! ((float) span.handles[(size_t) i].point->getX() > xf))
        ++i;

    // Beyond the last point, or before the first: no place between two points.
    if (i >= span.NumHandles() || i == 0)
        return;

    const int x = (int) xf, y = (int) yf;
    const float spread = (float) (controlSpread * scaleX);
    AddHandle (h, i, x, y, (int) (xf - spread), y, (int) (xf + spread), y);

    DeselectAll();
    auto& added = *span.handles[(size_t) i].point;
    added.SetSelected (true);
    added.SetControlsVisible (true);

    int k = i;

    if (SnapToGrid (added, true))
        k = MoveIntoOrder (h, i);

    reorderedSegment = -1;

    if (k != i)
        CommitHandlesToParameter (h, 0, span.NumHandles() - 1, true);
    else
        CommitHandlesToParameter (h, i - 1, i + 1, true);
}

//==============================================================================
void WaveformEditor::paint (juce::Graphics& g)
{
    const auto centreOf = [] (const juce::Component& handle, int margin)
    {
        return juce::Point<float> ((float) (handle.getX() + margin), (float) (handle.getY() + margin));
    };

    for (int s = 0; s < numSegments && s < (int) segments.size(); ++s)
    {
        const auto& handles = segments[(size_t) s]->handles;

        if (handles.size() < 2)
            continue;

        juce::Path curve;
        const auto start = centreOf (*handles.front().point, pointMargin);
        curve.startNewSubPath (start);

        for (size_t k = 0; k + 1 < handles.size(); ++k)
        {
            const auto& from = handles[k];
            const auto& to = handles[k + 1];
            const auto a = centreOf (*from.point, pointMargin);
            const auto b = centreOf (*to.point, pointMargin);
            const auto out = from.outControl != nullptr ? centreOf (*from.outControl, controlMargin) : a;
            const auto in = to.inControl != nullptr ? centreOf (*to.inControl, controlMargin) : b;

            // As the table is rendered: a control point beyond its neighbour counts as lying on it.
            curve.cubicTo ({ juce::jmin (b.x, out.x), out.y }, { juce::jmax (a.x, in.x), in.y }, b);
        }

        if (strokeCurve)
        {
            g.setColour (strokeColour);
            g.strokePath (curve, juce::PathStrokeType (strokeThickness));
        }

        if (fillCurve)
        {
            const float bottom = (float) (pointMargin + segmentHeight);
            auto area = curve;
            area.lineTo (centreOf (*handles.back().point, pointMargin).x, bottom);
            area.lineTo (start.x, bottom);
            area.closeSubPath();
            g.setColour (fillColour);
            g.fillPath (area);
        }
    }

    g.setColour (selectionColour);

    for (const auto& segment : segments)
        for (const auto& triple : segment->handles)
        {
            if (! triple.point->IsSelected())
                continue;

            const auto centre = centreOf (*triple.point, pointMargin);

            for (const auto* control : { triple.inControl.get(), triple.outControl.get() })
                if (control != nullptr)
                    g.drawLine ({ centre, centreOf (*control, controlMargin) }, 1.0f);
        }
}
