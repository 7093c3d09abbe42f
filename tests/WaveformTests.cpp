/*
 * Tests a wavetable built from a Bezier curve: how single points are written to and read from
 * fixed-width text, how the leading run of active points is counted, how the curve goes to and
 * from a preset XML element, and what values rendering leaves in the table. Each test builds its
 * own curve with the same 50-record, 1024-entry, 564 x 160 layout. SetPoints replaces the whole
 * curve through SetCurveData. Rendering is then run in full, for a range of spans or only if the
 * curve changed. The last two tests run edits and saves or restores on two threads to check that a
 * saved preset and the final table each match one whole curve.
 */
#include "engine/BezierCurveWavetable.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>

using ModuleParams::BezierCurveData;
using ModuleParams::BezierCurveParameter;
using ModuleParams::BezierCurvePoint;

namespace
{
// The processor's user waveforms: 50 points, 1024 entries, a draw area of 564 x 160.
std::unique_ptr<CoreAudio::BezierCurveWavetable> MakeCurve()
{
    return std::make_unique<CoreAudio::BezierCurveWavetable> (50, 1024, 564, 160);
}

// Builds a point flagged active; the fields run x, y, in-handle x and y, out-handle x and y, the
// active flag, then the segment index, which defaults to 0.
BezierCurvePoint Active (int x, int y, int inX, int inY, int outX, int outY, int segment = 0)
{
    return { x, y, inX, inY, outX, outY, true, segment };
}

// Sets a curve from its active points; the records behind them are inactive.
void SetPoints (BezierCurveParameter& curve, const std::vector<BezierCurvePoint>& active, int segments = 1)
{
    BezierCurveData data;
    data.points = active;
    // Pads with default-constructed records up to the curve's capacity; the parsing tests treat a
    // default record as the inactive point.
    data.points.resize ((size_t) curve.maxPoints);
    // The count covers only the given points, so a call with two points leaves 48 padded records
    // behind them.
    data.numPoints = (int) active.size();
    data.numSegments = segments;
    curve.SetCurveData (data);
}

double Entry (const CoreAudio::BezierCurveWavetable& curve, int i)
{
    return CoreAudio::BezierCurveWavetable::ReadEntry (curve.GetTable(), i);
}

void FillTable (CoreAudio::BezierCurveWavetable& curve, double marker)
{
    // Renders a flat line at the level that plays marker, so untouched entries can be told apart.
    const int y = (int) std::lround ((1.0 - marker) * 80.0);
    // Both handles sit at the line's own height, so the curve stays flat and every entry gets the
    // marker.
    SetPoints (curve, { Active (0, y, 0, 0, 20, y), Active (564, y, 544, y, 564, 0) });
    curve.RenderWavetable();
}

// Each P<i> attribute gets the same point text; a zero or negative count adds no point attributes,
// while Settings still records the given count.
std::unique_ptr<juce::XmlElement> PresetWith (const juce::String& version, int numPoints, const juce::String& pointText,
                                              int drawAreaWidth = 564)
{
    auto holder = std::make_unique<juce::XmlElement> ("CustomWaveforms0");
    auto* preset = holder->createNewChildElement ("BezierCurvePreset");
    preset->setAttribute ("Version", version);
    auto* settings = preset->createNewChildElement ("Settings");
    settings->setAttribute ("NumSegments", 1);
    settings->setAttribute ("NumPoints", numPoints);
    settings->setAttribute ("DrawAreaWidth", drawAreaWidth);
    settings->setAttribute ("DrawAreaHeight", 160);
    auto* points = preset->createNewChildElement ("Points");

    for (int i = 0; i < numPoints; ++i)
        points->setAttribute ("P" + juce::String (i), pointText);

    return holder;
}
} // namespace

//==============================================================================
TEST (WaveformPointText, WritesFixedWidthFields)
{
    // Seven four-character fields in point order, with the segment last; the default inactive
    // point writes only six "-000" fields and no segment field.
    const struct { BezierCurvePoint point; const char* text; } cases[] = {
        { {}, "-000-000-000-000-000-000" },
        { Active (0, 80, 0, 0, 20, 80), "0000008000000000002000800000" },
        { Active (564, 80, 544, 80, 564, 0), "0564008005440080056400000000" },
        { Active (9, 10, 99, 100, 999, 1000, 3), "0009001000990100099910000003" },
        // A negative coordinate keeps its four characters, sign first.
        { Active (-5, 160, -20, -999, 600, 0, 1), "-0050160-020-999060000000001" },
    };

    // For example the third case splits as 0564 0080 0544 0080 0564 0000 0000.
    for (const auto& c : cases)
        EXPECT_EQ (BezierCurveParameter::FormatPoint (c.point), c.text);
}

TEST (WaveformPointText, ReadsEveryForm)
{
    const BezierCurvePoint inactive {};
    // An empty string and a short "0" both read as the inactive default point rather than failing.
    const struct { const char* text; BezierCurvePoint expected; } cases[] = {
        { "-000-000-000-000-000-000", inactive },
        { "", inactive },
        { "0", inactive },
        { "0000008000000000002000800000", Active (0, 80, 0, 0, 20, 80, 0) },
        // The older 24-character form has no segment field.
        { "000000800000000000200080", Active (0, 80, 0, 0, 20, 80, 0) },
        { "0564008005440080056400000002", Active (564, 80, 544, 80, 564, 0, 2) },
        // Malformed text: each field is an integer prefix, 0 without digits or beyond the text.
        { "abcd0012", Active (0, 12, 0, 0, 0, 0, 0) },
        { "12x4", Active (12, 0, 0, 0, 0, 0, 0) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BezierCurveParameter::ParsePoint (c.text), c.expected) << c.text;
}

TEST (WaveformPointText, EveryPointInTheFieldRangeReadsBackUnchanged)
{
    // Values span the limits of a four-character field, from -999 to 9999, including a negative
    // segment index.
    const BezierCurvePoint points[] = {
        Active (0, 0, 0, 0, 0, 0), Active (564, 160, 544, 80, 564, 0, 49),
        Active (-1, -999, -10, -100, 9999, 1000, -1), Active (12, -7, 3, 170, -45, 2, 0),
    };

    for (const auto& point : points)
        EXPECT_EQ (BezierCurveParameter::ParsePoint (BezierCurveParameter::FormatPoint (point)), point)
            << BezierCurveParameter::FormatPoint (point);

    auto curve = MakeCurve();
    // Record 7 is written through the wavetable itself, so its per-index methods must agree with
    // the static FormatPoint and ParsePoint.
    curve->PointFromString (BezierCurveParameter::FormatPoint (points[2]), 7);
    EXPECT_EQ (curve->PointToString (7), BezierCurveParameter::FormatPoint (points[2]));
}

//==============================================================================
TEST (WaveformCurve, DefaultCurveIsFlatAndRendersZero)
{
    auto curve = MakeCurve();
    // The flat default has two points at y = 80, the middle height, which renders as 0.0.
    curve->SetFlatDefaultCurve();
    curve->RenderWavetable();

    EXPECT_EQ (curve->GetNumPoints(), 2);
    EXPECT_EQ (curve->GetNumSegments(), 1);
    EXPECT_EQ (curve->PointToString (0), "0000008000000000002000800000");
    // Record 2, right after the default's two points, must not be left active.
    EXPECT_FALSE (curve->points[2].active);

    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (Entry (*curve, i), 0.0) << i;
}

TEST (WaveformCurve, CountsTheLeadingRunOfActivePoints)
{
    auto curve = MakeCurve();

    for (int i = 0; i < 50; ++i)
        curve->PointFromString ("0000008000000000002000800000", i);

    curve->CountActivePoints();
    EXPECT_EQ (curve->GetNumPoints(), 50);

    // An empty string makes record 3 inactive, so the count stops at 3 even though records 4 to 49
    // are still active.
    curve->PointFromString ("", 3);
    curve->CountActivePoints();
    EXPECT_EQ (curve->GetNumPoints(), 3);

    // A "0" at record 0 is inactive, so no leading run remains and the count is 0.
    curve->PointFromString ("0", 0);
    curve->CountActivePoints();
    EXPECT_EQ (curve->GetNumPoints(), 0);

    // Requests above the 50 records are clamped to 50.
    curve->SetNumPoints (80);
    EXPECT_EQ (curve->GetNumPoints(), 50);
}

//==============================================================================
TEST (WaveformPreset, WritesTheElementAndReadsItBack)
{
    auto curve = MakeCurve();
    // Three points over two segments; the last two carry segment 1.
    SetPoints (*curve, { Active (0, 10, 0, 0, 100, 40), Active (300, 150, 250, 150, 400, 20, 1),
                         Active (564, 0, 500, 0, 564, 0, 1) }, 2);

    juce::XmlElement parent ("CustomWaveforms4");
    curve->WritePresetXml (parent);

    const auto* preset = parent.getChildByName ("BezierCurvePreset");
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getStringAttribute ("Version"), "1.0");
    const auto* settings = preset->getChildByName ("Settings");
    ASSERT_NE (settings, nullptr);
    // Attribute order is part of the format, so the names are checked by position, not only by
    // value.
    EXPECT_EQ (settings->getAttributeName (0), "NumSegments");
    EXPECT_EQ (settings->getAttributeName (1), "NumPoints");
    EXPECT_EQ (settings->getAttributeName (2), "DrawAreaWidth");
    EXPECT_EQ (settings->getAttributeName (3), "DrawAreaHeight");
    EXPECT_EQ (settings->getIntAttribute ("NumPoints"), 3);
    EXPECT_EQ (settings->getIntAttribute ("DrawAreaWidth"), 564);
    const auto* points = preset->getChildByName ("Points");
    ASSERT_NE (points, nullptr);
    EXPECT_EQ (points->getNumAttributes(), 3);
    // P1 reads as 0300 0150 0250 0150 0400 0020 0001, the second point with segment 1.
    EXPECT_EQ (points->getStringAttribute ("P1"), "0300015002500150040000200001");

    auto copy = MakeCurve();
    // ReadPresetXml takes the parent element and finds the BezierCurvePreset child itself.
    copy->ReadPresetXml (&parent);
    const auto original = curve->GetCurveData(), restored = copy->GetCurveData();
    EXPECT_EQ (restored.numPoints, 3);
    EXPECT_EQ (restored.numSegments, 2);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (restored.points[(size_t) i], original.points[(size_t) i]) << i;

    // Records behind the curve are cleared with no segment.
    EXPECT_FALSE (restored.points[3].active);
    EXPECT_EQ (restored.points[3].segmentIndex, -1);
}

TEST (WaveformPreset, EmptyCurveWritesNoPointAttributes)
{
    auto curve = MakeCurve();
    juce::XmlElement parent ("CustomWaveforms0");
    curve->WritePresetXml (parent);
    // A newly built curve has no active points, so Points holds no attributes.
    EXPECT_EQ (parent.getChildByName ("BezierCurvePreset")->getChildByName ("Points")->getNumAttributes(), 0);

    auto other = MakeCurve();
    other->SetFlatDefaultCurve();
    // Reading that empty preset over the flat default must clear the default's two points rather
    // than keep them.
    other->ReadPresetXml (&parent);
    EXPECT_EQ (other->GetNumPoints(), 0);

    for (const auto& point : other->points)
    {
        EXPECT_FALSE (point.active);
        EXPECT_EQ (point.segmentIndex, -1);
    }
}

TEST (WaveformPreset, RefusesWhatItCannotReadAndClampsCounts)
{
    const juce::String point = "0000008000000000002000800000";
    // Cases with changes false must leave the flat default's two points untouched; a negative
    // count still replaces the records and gives 0 points.
    const struct { const char* name; std::unique_ptr<juce::XmlElement> element; bool changes; int numPoints; } cases[] = {
        { "other version", PresetWith ("1.1", 2, point), false, 2 },
        { "missing element", nullptr, false, 2 },
        { "no preset child", std::make_unique<juce::XmlElement> ("CustomWaveforms0"), false, 2 },
        // More points than the records hold: only what fits is read.
        { "51 points", PresetWith ("1.0", 51, point), true, 50 },
        { "5000 points", PresetWith ("1.0", 5000, point), true, 50 },
        { "negative count", PresetWith ("1.0", -3, point), true, 0 },
    };

    for (const auto& c : cases)
    {
        auto curve = MakeCurve();
        curve->SetFlatDefaultCurve();
        const auto before = curve->GetCurveData();
        curve->ReadPresetXml (c.element.get());
        curve->RenderWavetable();

        EXPECT_EQ (curve->GetNumPoints(), c.numPoints) << c.name;
        EXPECT_EQ (curve->points == before.points, ! c.changes) << c.name;
        // However many points the preset names, the record array keeps its 50 entries.
        EXPECT_EQ ((int) curve->points.size(), 50) << c.name;
    }

    // Non-numeric counts count as missing (0 points).
    auto holder = PresetWith ("1.0", 2, point);
    // Replacing NumPoints with text that is not a number must read as 0 points.
    holder->getChildByName ("BezierCurvePreset")->getChildByName ("Settings")->setAttribute ("NumPoints", "nan");
    auto curve = MakeCurve();
    curve->ReadPresetXml (holder.get());
    EXPECT_EQ (curve->GetNumPoints(), 0);
}

TEST (WaveformPreset, KeepsItsOwnDrawArea)
{
    auto curve = MakeCurve();
    const auto holder = PresetWith ("1.0", 2, "0000008000000000002000800000", 400);
    curve->ReadPresetXml (holder.get());
    EXPECT_EQ (curve->GetNumPoints(), 2);
    // The width stays the 564 given to the constructor, even though the preset stores 400.
    EXPECT_EQ (curve->drawAreaWidth, 564);
}

//==============================================================================
TEST (WaveformRender, FlatLinesAtTopAndBottomPlayTheExtremes)
{
    // Following 1 - y / 80: y 0 gives 1.0, y 160 gives -1.0, y 80 gives 0.0 and y 40 gives 0.5.
    const struct { int y; double expected; } cases[] = { { 0, 1.0 }, { 160, -1.0 }, { 80, 0.0 }, { 40, 0.5 } };

    for (const auto& c : cases)
    {
        auto curve = MakeCurve();
        SetPoints (*curve, { Active (0, c.y, 0, 0, 20, c.y), Active (564, c.y, 544, c.y, 564, 0) });
        curve->RenderWavetable();

        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (Entry (*curve, i), c.expected) << "y " << c.y << " entry " << i;
    }
}

TEST (WaveformRender, StraightLineFollowsTheRamp)
{
    // Control points on the line at a third and two thirds make the Bezier span the line itself.
    auto curve = MakeCurve();
    // 188 and 376 are 564 / 3 and 2 * 564 / 3, and 53 and 107 are about 160 / 3 and 2 * 160 / 3,
    // rounded to whole pixels.
    SetPoints (*curve, { Active (0, 0, 0, 0, 188, 53), Active (564, 160, 376, 107, 564, 0) });
    curve->RenderWavetable();

    // The 0.006 tolerance allows for those rounded control points.
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (Entry (*curve, i), 1.0 - 2.0 * i / 1023.0, 0.006) << i;
}

TEST (WaveformRender, SpansStartAtTheirOwnEntry)
{
    // x = 1 maps to 1.8156 (fraction above 0.75: entry 2), x = 2 to 3.631 (entry 3).
    const struct { int startX; int firstEntry; } cases[] = { { 1, 2 }, { 2, 3 } };

    for (const auto& c : cases)
    {
        auto curve = MakeCurve();
        FillTable (*curve, 0.5);
        // The curve starts at x = startX, so entries before it keep FillTable's 0.5, while entries
        // from the first one on take y = 0, which is 1.0.
        SetPoints (*curve, { Active (c.startX, 0, 0, 0, c.startX + 20, 0), Active (564, 0, 544, 0, 564, 0) });
        curve->RenderWavetable();

        EXPECT_EQ (Entry (*curve, c.firstEntry - 1), 0.5) << c.startX;
        EXPECT_EQ (Entry (*curve, c.firstEntry), 1.0) << c.startX;
        EXPECT_EQ (Entry (*curve, 1023), 1.0) << c.startX;
    }
}

TEST (WaveformRender, RendersOnlyTheRequestedSpans)
{
    // Five points at 0, 141, 282, 423, 564, every one at the top.
    std::vector<BezierCurvePoint> points;

    // The jmax keeps the first point's in-handle at 0 rather than -20.
    for (int k = 0; k < 5; ++k)
        points.push_back (Active (141 * k, 0, juce::jmax (0, 141 * k - 20), 0, 141 * k + 20, 0));

    auto curve = MakeCurve();
    FillTable (*curve, 0.5);
    SetPoints (*curve, points);

    // Entry 900 lies near x = 496, in the last span (423 to 564); a range whose two ends are both
    // 3 leaves it as filled.
    curve->RenderSegmentRange (3, 3);
    EXPECT_EQ (Entry (*curve, 900), 0.5);

    // With the upper end past the last span, span 3 is rendered, while entry 100, near x = 55 in
    // span 0, keeps 0.5.
    curve->RenderSegmentRange (3, 99);
    EXPECT_EQ (Entry (*curve, 900), 1.0);
    EXPECT_EQ (Entry (*curve, 100), 0.5);

    // A negative start with the same large end renders every span, so all entries reach 1.0.
    curve->RenderSegmentRange (-4, 99);

    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ (Entry (*curve, i), 1.0) << i;
}

TEST (WaveformRender, ControlPointsFarOutsideTheSpanStayInRangeAndFinish)
{
    // Control points that a stored file may hold anywhere in the four-character range: the search
    // for each entry must end, and every entry stays a number in -1..1.
    const BezierCurvePoint cases[][2] = {
        { Active (0, 0, 0, 0, 9999, -999), Active (564, 160, -999, 9999, 564, 0) },
        { Active (0, 80, 0, 0, -999, 9999), Active (564, 80, 9999, -999, 564, 0) },
        { Active (-999, 9999, 0, 0, 9999, 9999), Active (9999, -999, -999, -999, 0, 0) },
        { Active (0, 80, 0, 0, 563, 80), Active (1, 80, 0, 80, 0, 0) },
    };

    for (const auto& c : cases)
    {
        auto curve = MakeCurve();
        SetPoints (*curve, { c[0], c[1] });
        curve->RenderWavetable();

        for (int i = 0; i < 1024; ++i)
        {
            const auto v = Entry (*curve, i);
            ASSERT_TRUE (std::isfinite (v) && v >= -1.0 && v <= 1.0) << i;
        }
    }
}

//==============================================================================
TEST (WaveformConcurrency, SavingWhileTheCurveIsReplacedNeverMixesTwoCurves)
{
    auto curve = MakeCurve();
    std::vector<BezierCurvePoint> low, high;

    // Every low point is at y 20 with segment 0 and every high point at y 140 with segment 1, so
    // each point's text shows which curve it came from.
    for (int k = 0; k < 50; ++k)
    {
        low.push_back (Active (k * 11, 20, k * 11, 20, k * 11, 20, 0));
        high.push_back (Active (k * 11, 140, k * 11, 140, k * 11, 140, 1));
    }

    SetPoints (*curve, low);
    std::atomic<bool> stop { false };

    std::thread editor ([&]
    {
        for (int n = 0; ! stop.load(); ++n)
        {
            // The editor swaps the whole curve on each pass and renders part of it, while the main
            // thread keeps saving.
            SetPoints (*curve, (n & 1) != 0 ? high : low);
            curve->RenderSegmentRange (0, 10);
        }
    });

    for (int round = 0; round < 300; ++round)
    {
        juce::XmlElement parent ("CustomWaveforms0");
        curve->WritePresetXml (parent);
        const auto* points = parent.getChildByName ("BezierCurvePreset")->getChildByName ("Points");
        ASSERT_EQ (points->getNumAttributes(), 50);
        // Characters from 24 on hold the segment field, "0000" for low and "0001" for high.
        const auto first = points->getAttributeValue (0).substring (24);

        // One point carrying the other segment would mean a save mixed two curves.
        for (int i = 1; i < 50; ++i)
            ASSERT_EQ (points->getAttributeValue (i).substring (24), first) << "round " << round << " point " << i;
    }

    stop = true;
    editor.join();
}

// A host restores a state on its own thread while the editor commits an edit of the same waveform.
// Each render takes its copy of the curve before it waits for the table, so one that waited while
// the other thread changed and rendered the curve must not leave its older curve in the table: the
// table always ends as the curve the waveform holds. (A race: each trial has a fair chance to show it.)
TEST (WaveformConcurrency, TheTableEndsAsTheHeldCurveWhenAnEditAndARestoreRenderTogether)
{
    const std::vector<BezierCurvePoint> edited { Active (0, 20, 0, 0, 20, 20), Active (564, 140, 544, 140, 564, 0) };
    const std::vector<BezierCurvePoint> restored[] = {
        { Active (0, 150, 0, 0, 20, 150), Active (564, 10, 544, 10, 564, 0) },
        { Active (0, 80, 0, 0, 20, 80), Active (564, 80, 544, 80, 564, 0) },
    };

    for (int trial = 0; trial < 30; ++trial)
    {
        auto curve = MakeCurve();
        SetPoints (*curve, edited);
        // The table starts as the edited curve before either thread runs.
        curve->RenderWavetable();
        std::atomic<bool> started { false }, restoring { true };

        std::thread host ([&]
        {
            // Waits for the main thread's signal so the restores overlap with its edits.
            while (! started.load())
                std::this_thread::yield();

            // Four restores alternate between the two restored curves, so the last one set is the
            // flat line at y 80.
            for (int n = 0; n < 4; ++n)
            {
                SetPoints (*curve, restored[n % 2]);
                // This render runs only when the curve differs from what was last rendered.
                curve->RenderWavetableIfChanged();
            }

            restoring = false;
        });

        started = true;

        // The editor keeps rendering until the host finishes; it puts the edited curve back only
        // every fourth pass, so some renders run on whatever curve the host last set.
        for (int n = 0; restoring.load(); ++n)
        {
            if (n % 4 == 0)
                SetPoints (*curve, edited);

            curve->RenderSegmentRange (0, 1);
        }

        host.join();

        // A separate curve renders the final held data from scratch, giving the table the shared
        // one must end up equal to.
        auto expected = MakeCurve();
        expected->SetCurveData (curve->GetCurveData());
        expected->RenderWavetable();

        for (int i = 0; i < curve->GetTableSize(); ++i)
            ASSERT_EQ (Entry (*curve, i), Entry (*expected, i)) << "trial " << trial << ", entry " << i;
    }
}
