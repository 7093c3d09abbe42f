/*
 * Holds the points of a drawn Bezier curve behind a recursive mutex, so each getter and setter
 * sees counts and records together, and moves them in and out as text, as preset XML or as a whole
 * BezierCurveData copy. Each point becomes seven four-character fields (x, y, the two handles,
 * segment); ParsePoint reads that back and also accepts the older six-field form. WritePresetXml
 * and ParsePresetXml share the element layout and the exact version string, and ParsePresetXml
 * clamps the counts so that a preset can never claim more records than maxPoints.
 */
#include "engine/BezierCurveParameter.h"

#include "engine/StoredNumbers.h"

namespace ModuleParams
{
namespace
{
// Six "-000" fields, 24 characters: what FormatPoint writes for an inactive point, and which
// ParsePoint recognises before reading any field.
const juce::String inactivePointText { "-000-000-000-000-000-000" };
const juce::String presetTag { "BezierCurvePreset" };
const juce::String presetVersion { "1.0" };
constexpr int fieldWidth = 4;

// Every field takes exactly four characters so that the reader can cut the text at fixed places.
// A negative value is written with its sign in the first character ("-005"), which the reader's
// integer prefix reads back as the same number; values that four characters cannot hold (far
// outside any drawing area) are kept at the nearest one that fits.
juce::String FormatField (int value)
{
    // Examples: 12345 becomes "9999", -1234 becomes "-999", -5 becomes "-005" and 42 becomes
    // "0042".
    const int v = juce::jlimit (-999, 9999, value);

    if (v < 0)
        return "-" + juce::String (-v).paddedLeft ('0', fieldWidth - 1);

    return juce::String (v).paddedLeft ('0', fieldWidth);
}

// One four-character field as an integer prefix; a field without digits or beyond the text reads 0.
int ReadField (const juce::String& text, int fieldIndex)
{
    // Field 6 starts at character 24, so in a 24-character text it lies beyond the end and reads
    // 0.
    const int start = fieldIndex * fieldWidth;

    if (start >= text.length())
        return 0;

    return StoredNumbers::ReadInt (text.substring (start, start + fieldWidth)).value_or (0);
}

BezierCurvePoint ClearedPoint (int segmentIndex)
{
    BezierCurvePoint point;
    point.segmentIndex = segmentIndex;
    return point;
}
} // namespace

bool BezierCurvePoint::operator== (const BezierCurvePoint& other) const noexcept
{
    // All eight members are compared, so two inactive points with different leftover coordinates
    // are unequal.
    return x == other.x && y == other.y && inHandleX == other.inHandleX && inHandleY == other.inHandleY
        && outHandleX == other.outHandleX && outHandleY == other.outHandleY && active == other.active
        && segmentIndex == other.segmentIndex;
}

//==============================================================================
BezierCurveParameter::BezierCurveParameter (int maxPointsIn, int drawAreaWidthIn, int drawAreaHeightIn)
    : points ((size_t) juce::jmax (0, maxPointsIn)),
      maxPoints (juce::jmax (0, maxPointsIn)),
      drawAreaWidth (drawAreaWidthIn),
      drawAreaHeight (drawAreaHeightIn)
{
}

BezierCurveParameter::~BezierCurveParameter() = default;

int BezierCurveParameter::GetNumPoints() const
{
    const std::lock_guard<std::recursive_mutex> lock (pointLock);
    return numPoints;
}

void BezierCurveParameter::SetNumPoints (int count)
{
    const std::lock_guard<std::recursive_mutex> lock (pointLock);
    // Kept within 0..maxPoints, since readers walk the records up to this count.
    numPoints = juce::jlimit (0, maxPoints, count);
}

int BezierCurveParameter::GetNumSegments() const
{
    const std::lock_guard<std::recursive_mutex> lock (pointLock);
    return numSegments;
}

void BezierCurveParameter::SetNumSegments (int count)
{
    const std::lock_guard<std::recursive_mutex> lock (pointLock);
    // Unlike the point count, the segment count is stored as given.
    numSegments = count;
}

int BezierCurveParameter::CountLeadingActive (const std::vector<BezierCurvePoint>& records)
{
    int count = 0;

    // Counts only the unbroken run from index 0: active, active, inactive, active gives 2.
    while (count < (int) records.size() && records[(size_t) count].active)
        ++count;

    return count;
}

void BezierCurveParameter::CountActivePoints()
{
    const std::lock_guard<std::recursive_mutex> lock (pointLock);
    numPoints = CountLeadingActive (points);
}

//==============================================================================
juce::String BezierCurveParameter::FormatPoint (const BezierCurvePoint& point)
{
    // An inactive point's coordinates are not written, so they do not survive a round trip.
    if (! point.active)
        return inactivePointText;

    return FormatField (point.x) + FormatField (point.y) + FormatField (point.inHandleX)
         + FormatField (point.inHandleY) + FormatField (point.outHandleX) + FormatField (point.outHandleY)
         + FormatField (point.segmentIndex);
}

BezierCurvePoint BezierCurveParameter::ParsePoint (const juce::String& text)
{
    // These three forms give a cleared point on segment 0 without setting active to true.
    if (text.isEmpty() || text == "0" || text == inactivePointText)
        return ClearedPoint (0);

    BezierCurvePoint point;
    point.x = ReadField (text, 0);
    point.y = ReadField (text, 1);
    point.inHandleX = ReadField (text, 2);
    point.inHandleY = ReadField (text, 3);
    point.outHandleX = ReadField (text, 4);
    point.outHandleY = ReadField (text, 5);
    point.active = true;
    // The older 24-character form has no segment field.
    point.segmentIndex = text.length() == 7 * fieldWidth ? ReadField (text, 6) : 0;
    return point;
}

juce::String BezierCurveParameter::PointToString (int index) const
{
    const std::lock_guard<std::recursive_mutex> lock (pointLock);

    // An index outside 0..maxPoints-1 reads as an inactive point, and PointFromString below
    // ignores it.
    if (! juce::isPositiveAndBelow (index, maxPoints))
        return inactivePointText;

    return FormatPoint (points[(size_t) index]);
}

void BezierCurveParameter::PointFromString (const juce::String& text, int index)
{
    const std::lock_guard<std::recursive_mutex> lock (pointLock);

    if (juce::isPositiveAndBelow (index, maxPoints))
        points[(size_t) index] = ParsePoint (text);
}

//==============================================================================
void BezierCurveParameter::WritePresetXml (juce::XmlElement& parent) const
{
    const auto data = GetCurveData();

    // Written as a BezierCurvePreset child holding Settings (counts and draw area size) and
    // Points, with attributes P0 to P(numPoints-1).
    auto* preset = parent.createNewChildElement (presetTag);
    preset->setAttribute ("Version", presetVersion);

    auto* settings = preset->createNewChildElement ("Settings");
    settings->setAttribute ("NumSegments", data.numSegments);
    settings->setAttribute ("NumPoints", data.numPoints);
    settings->setAttribute ("DrawAreaWidth", drawAreaWidth);
    settings->setAttribute ("DrawAreaHeight", drawAreaHeight);

    auto* pointsElement = preset->createNewChildElement ("Points");

    for (int i = 0; i < data.numPoints; ++i)
        pointsElement->setAttribute ("P" + juce::String (i), FormatPoint (data.points[(size_t) i]));
}

std::optional<BezierCurveData> BezierCurveParameter::ParsePresetXml (const juce::XmlElement* element, int maxPoints)
{
    if (element == nullptr)
        return std::nullopt;

    const auto* preset = element->getChildByName (presetTag);

    // The version must match exactly; on a mismatch ReadPresetXml leaves the current curve as it
    // is.
    if (preset == nullptr || preset->getStringAttribute ("Version") != presetVersion)
        return std::nullopt;

    const auto* settings = preset->getChildByName ("Settings");
    const auto* pointsElement = preset->getChildByName ("Points");

    BezierCurveData data;
    // Every record starts cleared on segment -1, so the records past numPoints stay cleared.
    data.points.assign ((size_t) juce::jmax (0, maxPoints), ClearedPoint (-1));
    // A count beyond the records would make the renderer read past them: only what fits is read.
    data.numSegments = juce::jlimit (0, maxPoints, StoredNumbers::IntAttribute (settings, "NumSegments", 0));
    data.numPoints = juce::jlimit (0, maxPoints, StoredNumbers::IntAttribute (settings, "NumPoints", 0));

    for (int i = 0; i < data.numPoints; ++i)
        data.points[(size_t) i] = ParsePoint (StoredNumbers::StringAttribute (pointsElement, "P" + juce::String (i)));

    return data;
}

void BezierCurveParameter::ReadPresetXml (const juce::XmlElement* element)
{
    // The curve changes only when the whole preset parses.
    if (auto data = ParsePresetXml (element, maxPoints))
        SetCurveData (*data);
}

//==============================================================================
BezierCurveData BezierCurveParameter::GetCurveData() const
{
    const std::lock_guard<std::recursive_mutex> lock (pointLock);
    // The counts are public fields; whoever reads the copy walks the records up to numPoints, so the
    // copy never claims more records than it holds.
    return { points, juce::jlimit (0, maxPoints, numPoints), numSegments };
}

void BezierCurveParameter::SetCurveData (const BezierCurveData& data)
{
    const std::lock_guard<std::recursive_mutex> lock (pointLock);

    // A shorter source clears the remaining records on segment -1, and source records beyond
    // maxPoints are dropped.
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = i < data.points.size() ? data.points[i] : ClearedPoint (-1);

    // Clamped as in GetCurveData, so the stored count never exceeds the records.
    numPoints = juce::jlimit (0, maxPoints, data.numPoints);
    numSegments = data.numSegments;
}

void BezierCurveParameter::SetFlatDefaultCurve()
{
    const std::lock_guard<std::recursive_mutex> lock (pointLock);

    for (auto& point : points)
        point = ClearedPoint (0);

    if (maxPoints >= 2)
    {
        // A flat line at height 80 across the 0..564 drawing width, one segment; with fewer than
        // two slots numPoints is 0 while numSegments is still 1.
        points[0] = { 0, 80, 0, 0, 20, 80, true, 0 };
        points[1] = { 564, 80, 544, 80, 564, 0, true, 0 };
        numPoints = 2;
    }
    else
    {
        numPoints = 0;
    }

    numSegments = 1;
}
} // namespace ModuleParams
