#include "engine/BezierCurveWavetable.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace CoreAudio
{
namespace
{
// The bisection below converges in about twenty steps for any curve whose control points lie inside
// their span. Control points far outside it (possible in a stored file) can make the x polynomial
// so steep that no single-precision s comes within the tolerance; the cap ends the search there
// instead of looping for ever.
constexpr int maxBisectionSteps = 64;
constexpr float bisectionTolerance = 0.001f;

// Normalised x along a span: 0 at its start, 1 at its end, control points at t and w.
float CurveX (float s, float t, float w) noexcept
{
    const double sd = s, u = 1.0 - sd;
    return (float) (3.0 * u * u * sd * t + 3.0 * u * sd * sd * w + sd * sd * sd);
}

// Whether two curves render alike: the same points drawn, whatever the unused records hold.
bool RenderAlike (const ModuleParams::BezierCurveData& a, const ModuleParams::BezierCurveData& b)
{
    if (a.numPoints != b.numPoints || (size_t) a.numPoints > a.points.size() || (size_t) b.numPoints > b.points.size())
        return false;

    return std::equal (a.points.begin(), a.points.begin() + a.numPoints, b.points.begin());
}

// Whether the curve is still the one a render copied (records and counts alike, so a damaged count
// compares equal to itself).
bool StillTheSame (const ModuleParams::BezierCurveData& copied, const ModuleParams::BezierCurveData& now)
{
    return copied.numPoints == now.numPoints && copied.points == now.points;
}

float CurveY (float s, float y0, float y1, float y2, float y3) noexcept
{
    const double sd = s, u = 1.0 - sd;
    return (float) (u * u * u * y0 + 3.0 * u * u * sd * y1 + 3.0 * u * sd * sd * y2 + sd * sd * sd * y3);
}
} // namespace

BezierCurveWavetable::BezierCurveWavetable (int maxPointsIn, int tableSizeIn, int drawAreaWidthIn, int drawAreaHeightIn)
    : ModuleParams::BezierCurveParameter (maxPointsIn, drawAreaWidthIn, drawAreaHeightIn),
      tableSize (juce::jmax (0, tableSizeIn)),
      table (std::make_unique<double[]> ((size_t) juce::jmax (0, tableSizeIn)))
{
}

BezierCurveWavetable::~BezierCurveWavetable() = default;

void BezierCurveWavetable::StoreEntry (int index, double value) noexcept
{
    __atomic_store (table.get() + index, &value, __ATOMIC_RELAXED);
}

void BezierCurveWavetable::RenderWavetable()
{
    RenderWhole (Undrawn::keep);
}

void BezierCurveWavetable::RenderRestoredWavetable()
{
    RenderWhole (Undrawn::clear);
}

bool BezierCurveWavetable::RenderWavetableIfChanged()
{
    {
        const auto curve = GetCurveData();
        const std::lock_guard<std::mutex> lock (renderedLock);

        if (renderedCurve.has_value() && renderedWholeTable && RenderAlike (*renderedCurve, curve))
            return false;
    }

    RenderRestoredWavetable();
    return true;
}

void BezierCurveWavetable::RenderWhole (Undrawn undrawn)
{
    // Rendered from a copy, so an edit on another thread never sees the lock held for a whole render.
    // A render that waited for the table while another thread changed the curve and rendered it would
    // leave the older curve there: each render looks again afterwards and renders once more when the
    // curve changed meanwhile. The last render is always followed by its own look.
    for (;;)
    {
        const auto curve = GetCurveData();
        RenderWholeCopy (curve, undrawn);

        if (StillTheSame (curve, GetCurveData()))
            return;
    }
}

void BezierCurveWavetable::RenderWholeCopy (const ModuleParams::BezierCurveData& curve, Undrawn undrawn)
{
    const std::lock_guard<std::mutex> lock (renderedLock);
    std::vector<bool> drawn ((size_t) tableSize, false);
    RenderCurve (curve, 0, curve.numPoints, &drawn);

    bool wholeTable = true;

    for (int i = 0; i < tableSize; ++i)
    {
        if (drawn[(size_t) i])
            continue;

        if (undrawn == Undrawn::clear)
            StoreEntry (i, 0.0);
        else
            wholeTable = false;
    }

    renderedCurve = curve;
    renderedWholeTable = wholeTable;
    wholeRenders.fetch_add (1, std::memory_order_relaxed);
}

void BezierCurveWavetable::RenderSegmentRange (int firstPoint, int lastPoint)
{
    const auto curve = GetCurveData();
    {
        const std::lock_guard<std::mutex> lock (renderedLock);
        renderedCurve.reset();
        RenderCurve (curve, firstPoint, lastPoint);
    }

    // As in RenderWhole: a curve changed while this render waited (a state restored on a host thread)
    // is rendered whole, as a restore renders it.
    if (! StillTheSame (curve, GetCurveData()))
        RenderRestoredWavetable();
}

void BezierCurveWavetable::RenderCurve (const ModuleParams::BezierCurveData& curve, int firstPoint, int lastPoint,
                                        std::vector<bool>* drawn)
{
    if (table == nullptr || tableSize == 0)
        return;

    const int last = lastPoint < curve.numPoints ? lastPoint : curve.numPoints - 1;
    const int start = juce::jmax (0, firstPoint);

    for (int k = start; k < last; ++k)
        RenderSpan (curve.points[(size_t) k], curve.points[(size_t) k + 1], drawn);
}

void BezierCurveWavetable::RenderSpan (const ModuleParams::BezierCurvePoint& from, const ModuleParams::BezierCurvePoint& to,
                                       std::vector<bool>* drawn)
{
    if (drawAreaWidth <= 0)
        return;

    const float scale = (float) tableSize / (float) drawAreaWidth;
    const int n = (int) std::ceil ((float) (to.x - from.x) * scale);

    if (n <= 0)
        return;

    double startWhole = 0.0;
    const double startFraction = std::modf ((double) ((float) from.x * scale), &startWhole);
    const int firstEntry = (int) startWhole + (startFraction > 0.75 ? 1 : 0);

    const float steps = (float) (n - 1);
    const float t = from.outHandleX > to.x ? 1.0f : (float) (from.outHandleX - from.x) * scale / steps;
    const float w = to.inHandleX < from.x ? 0.0f : scale * (float) (to.inHandleX - from.x) / steps;

    const float height = (float) drawAreaHeight;
    const float y0 = (float) from.y / height, y1 = (float) from.outHandleY / height;
    const float y2 = (float) to.inHandleY / height, y3 = (float) to.y / height;

    // Only the entries that land inside the table are worth the search.
    const int firstI = juce::jmax (0, -firstEntry);
    const int endI = (int) juce::jmin ((long long) n, (long long) tableSize - firstEntry);

    for (int i = firstI; i < endI; ++i)
    {
        const float d = (float) i / steps;
        float s = d, lo = 0.0f, hi = 1.0f;
        float x = CurveX (s, t, w);

        for (int step = 0; std::abs (d - x) > bisectionTolerance && step < maxBisectionSteps; ++step)
        {
            if (x < d)
                lo = s;
            else
                hi = s;

            s = (lo + hi) / 2.0f;
            x = CurveX (s, t, w);
        }

        const float v = 1.0f - CurveY (s, y0, y1, y2, y3);
        StoreEntry (firstEntry + i, std::isnan (v) ? -1.0 : (double) (2.0f * juce::jlimit (0.0f, 1.0f, v) - 1.0f));

        if (drawn != nullptr)
            (*drawn)[(size_t) (firstEntry + i)] = true;
    }
}
} // namespace CoreAudio
