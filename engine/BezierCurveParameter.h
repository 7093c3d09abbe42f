#pragma once

#include <juce_core/juce_core.h>
#include <mutex>
#include <optional>
#include <vector>

namespace ModuleParams
{
// One point of a user waveform with its two control points, all in absolute curve units
// (x to the right, y downwards from the top of the drawing area).
struct BezierCurvePoint
{
    int x = 0;
    int y = 0;
    int inHandleX = 0;
    int inHandleY = 0;
    int outHandleX = 0;
    int outHandleY = 0;
    bool active = false;
    int segmentIndex = 0;

    bool operator== (const BezierCurvePoint& other) const noexcept;
    bool operator!= (const BezierCurvePoint& other) const noexcept { return ! (*this == other); }
};

// Everything that makes up a curve apart from its draw area: what the stored forms carry.
struct BezierCurveData
{
    std::vector<BezierCurvePoint> points;
    int numPoints = 0;
    int numSegments = 0;
};

// A user-drawn waveform: up to maxPoints points joined by cubic Bezier spans.
//
// The points are edited on the message thread and saved or restored on whatever thread the host
// chooses, so every access to the records and counts goes through pointLock. Code that edits
// `points` directly (the waveform editor) holds GetPointLock() while it does; the lock is recursive,
// so the member functions may be called meanwhile on the same thread. The audio thread never touches
// the records or the lock; it reads only the rendered table of the derived wavetable.
class BezierCurveParameter
{
public:
    BezierCurveParameter (int maxPoints, int drawAreaWidth, int drawAreaHeight);
    virtual ~BezierCurveParameter();

    int GetNumPoints() const;
    // Clamped to 0..maxPoints: the renderer walks the records up to this count.
    void SetNumPoints (int count);
    int GetNumSegments() const;
    void SetNumSegments (int count);

    // numPoints = the run of active records from record 0 on.
    void CountActivePoints();

    juce::String PointToString (int index) const;
    void PointFromString (const juce::String& text, int index);

    // Appends the curve as a "BezierCurvePreset" child of parent.
    void WritePresetXml (juce::XmlElement& parent) const;
    // Reads the "BezierCurvePreset" child of element; a missing element, child or wrong version
    // changes nothing. Does not render.
    void ReadPresetXml (const juce::XmlElement* element);

    // The curve as the "BezierCurvePreset" child of element describes it, or nothing when that child
    // is missing or of another version. Touches no curve, so a whole state can be checked first.
    static std::optional<BezierCurveData> ParsePresetXml (const juce::XmlElement* element, int maxPoints);

    // Copies of the records and counts, and their replacement, each under the lock.
    BezierCurveData GetCurveData() const;
    void SetCurveData (const BezierCurveData& data);

    // The default curve: a flat line at mid height, two points, one segment.
    void SetFlatDefaultCurve();

    std::recursive_mutex& GetPointLock() const noexcept { return pointLock; }

    // Text form of one point: seven four-character fields, or the inactive marker.
    static juce::String FormatPoint (const BezierCurvePoint& point);
    static BezierCurvePoint ParsePoint (const juce::String& text);
    static int CountLeadingActive (const std::vector<BezierCurvePoint>& points);

    std::vector<BezierCurvePoint> points;
    const int maxPoints;
    int numPoints = 0;
    int numSegments = 0;
    const int drawAreaWidth;
    const int drawAreaHeight;

private:
    mutable std::recursive_mutex pointLock;

    JUCE_DECLARE_NON_COPYABLE (BezierCurveParameter)
};
} // namespace ModuleParams
