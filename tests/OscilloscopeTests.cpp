#include "TestHost.h"

#include "engine/ScopeBuffer.h"
#include "engine/VcaModule.h"
#include "ui/panels/UIWaveformDisplay.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace
{
constexpr juce::uint32 magenta = 0xec00ff; // trace 1
constexpr juce::uint32 yellow = 0xd9ff00;  // trace 2
constexpr juce::uint32 cyan = 0x00e9ff;    // trace 4

// Fills a ring so that its oldest point (at `oldest`) comes first: value (age) for age 0..size-1.
template <typename ValueOfAge>
void Fill (ScopeBuffer& ring, int oldest, ValueOfAge valueOfAge)
{
    for (int age = 0; age < ring.size; ++age)
        ring.samples[(size_t) ((oldest + age) % ring.size)].store (valueOfAge (age));
    ring.writeIndex.store (oldest);
}

juce::Image Render (UIWaveformDisplay& display)
{
    return display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f);
}

// The area of a trace is its colour, faint at the left and stronger to the right.
bool ShowsTrace (juce::Colour pixel, juce::uint32 rgb)
{
    if (pixel.getAlpha() < 8)
        return false;
    const juce::Colour expected (0xff000000u | rgb);
    const int tolerance = 255 / pixel.getAlpha() + 8; // premultiplied storage rounds faint pixels coarsely
    return std::abs (pixel.getRed() - expected.getRed()) <= tolerance
           && std::abs (pixel.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (pixel.getBlue() - expected.getBlue()) <= tolerance;
}

bool Empty (juce::Colour pixel)
{
    return pixel.getAlpha() == 0;
}

// The column of the point of a ring of 720 with this age, and the row of a value.
int Column (int age) { return 24 + age + 1; }
int Row (float value) { return (int) std::lround ((1.0f - value) * 160.0f + 8.0f); }

class OscilloscopeTest : public ::testing::Test
{
protected:
    OscilloscopeTest() { display.setBounds (0, 340, 752, 176); }

    UIWaveformDisplay display;
    ScopeBuffer ring { 720, 3.0f };
};
} // namespace

TEST_F (OscilloscopeTest, DrawsTheRingOldestFirstBetweenValueAndBaseLine)
{
    // Written from position 100 on: the older half at 0.25, the newer half at 0.75.
    Fill (ring, 100, [] (int age) { return age < 360 ? 0.25f : 0.75f; });
    display.SetTraceBuffer (&ring, 1);
    display.SetTraceBaseline (1, 0.5f);
    display.SetTraceVisible (1, true);

    const auto image = Render (display);
    ASSERT_EQ (Row (0.5f), 88);

    const int older = Column (300), newer = Column (600);
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (older, 110), magenta)) << image.getPixelAt (older, 110).toDisplayString (true);
    EXPECT_TRUE (Empty (image.getPixelAt (older, 70)));  // above the base line: the older half lies below it
    EXPECT_TRUE (Empty (image.getPixelAt (older, Row (0.25f) + 3)));
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (newer, 60), magenta));
    EXPECT_TRUE (Empty (image.getPixelAt (newer, 100)));
    EXPECT_TRUE (Empty (image.getPixelAt (newer, Row (0.75f) - 3)));

    // The shading grows towards the newest point.
    EXPECT_LT (image.getPixelAt (older, 110).getAlpha(), image.getPixelAt (newer, 60).getAlpha());
    EXPECT_NEAR (image.getPixelAt (newer, 60).getAlpha(), 0x43 * (newer - 24) / 720, 4);

    // The base line, strong at the right end; nothing beyond the trace area.
    // (a one-pixel line on row boundary 88 covers half of rows 87 and 88)
    EXPECT_GT (image.getPixelAt (740, 88).getAlpha(), 0x70);
    EXPECT_GT (image.getPixelAt (740, 87).getAlpha(), 0x70);
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (740, 88), magenta));
    EXPECT_TRUE (Empty (image.getPixelAt (748, 60)));

    // Whatever lies at the far left is under the dark shading.
    const auto left = image.getPixelAt (2, 60);
    EXPECT_GT (left.getAlpha(), 0x80);
    EXPECT_LT (left.getBrightness(), 0.2f);
}

TEST_F (OscilloscopeTest, ExtremesAndSwitches)
{
    Fill (ring, 0, [] (int) { return 1.0f; });
    display.SetTraceBuffer (&ring, 1);

    // Hidden: only the shading at the left edge.
    auto image = Render (display);
    EXPECT_TRUE (Empty (image.getPixelAt (400, 20)));
    EXPECT_TRUE (Empty (image.getPixelAt (400, 168)));

    display.SetTraceVisible (5, true);
    display.SetTraceBuffer (&ring, 0);
    EXPECT_FALSE (display.IsTraceVisible (0));
    EXPECT_FALSE (display.IsTraceVisible (5));
    EXPECT_TRUE (Empty (Render (display).getPixelAt (400, 20)));

    // 1.0 reaches row 8 and the base line of 0.0 lies at row 168.
    display.SetTraceVisible (1, true);
    EXPECT_TRUE (display.IsTraceVisible (1));
    image = Render (display);
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (400, 9), magenta));
    EXPECT_TRUE (Empty (image.getPixelAt (400, 6)));
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (400, 167), magenta));
    EXPECT_TRUE (Empty (image.getPixelAt (400, 171)));

    // An output that stays on its base level draws the line alone.
    display.SetTraceBaseline (1, 1.0f);
    image = Render (display);
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (700, 8), magenta));
    EXPECT_TRUE (Empty (image.getPixelAt (700, 12)));
    EXPECT_TRUE (Empty (image.getPixelAt (700, 100)));
}

TEST_F (OscilloscopeTest, EachTraceStandsOnItsOwnRing)
{
    // No ring for trace 1; a ring for trace 2; a short ring for trace 4 (100 points, all at 1.0 over a
    // base line at 0.75).
    Fill (ring, 0, [] (int) { return 0.5f; });
    ScopeBuffer shortRing (100, 3.0f);
    Fill (shortRing, 37, [] (int) { return 1.0f; });

    display.SetTraceBuffer (&ring, 2);
    display.SetTraceBuffer (&shortRing, 4);
    display.SetTraceBaseline (4, 0.75f);
    for (int trace = 1; trace <= 4; ++trace)
        display.SetTraceVisible (trace, true);

    const auto image = Render (display);
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (500, 120), yellow));
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (500, 40), cyan));
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (742, 40), cyan)); // spread over the whole width...
    EXPECT_TRUE (Empty (image.getPixelAt (747, 40)));           // ...and no further
}

TEST_F (OscilloscopeTest, WildValuesAndPositionsAreHeldInBounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Fill (ring, 0, [&] (int age) { return age == 400 ? 1.0e30f : age == 500 ? -inf : age == 600 ? nan : 0.5f; });
    display.SetTraceBuffer (&ring, 1);
    display.SetTraceBaseline (1, 0.5f);
    display.SetTraceVisible (1, true);

    auto image = Render (display);
    // A huge value runs off the top; minus infinity off the bottom; not-a-number sits on the base line.
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (Column (400), 1), magenta));
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (Column (500), 174), magenta));
    EXPECT_TRUE (Empty (image.getPixelAt (Column (600), 60)));
    EXPECT_TRUE (Empty (image.getPixelAt (Column (600), 120)));

    // A write position outside the ring is read as the start of the ring.
    const auto fromStart = Render (display);
    for (int wild : { 720, 5000, -7, std::numeric_limits<int>::min() })
    {
        ring.writeIndex.store (wild);
        EXPECT_EQ (ring.GetWriteIndex(), 0);
        const auto wildImage = Render (display);
        for (int x = 0; x < 752; x += 7)
            ASSERT_EQ (wildImage.getPixelAt (x, 1), fromStart.getPixelAt (x, 1)) << wild << " at " << x;
    }
    EXPECT_EQ (ring.GetPoint (720), 0.0f);
    EXPECT_EQ (ring.GetPoint (-1), 0.0f);

    display.SetTraceBaseline (1, nan);
    Render (display);
    display.SetTraceBaseline (1, -inf);
    Render (display);
}

TEST_F (OscilloscopeTest, TracesFollowTheVcaOutputsWhileBlocksRun)
{
    testhost::Host host (OlvarinAudioProcessor::Build::Instrument, 48000.0, 512);
    auto& processor = *host.processor;
    // The first VCA follows the first LFO fully, about a base of 0.5.
    host.Set ("VCA1:InitalGain", 0.5f);
    host.Set ("VCA1:SRCAmount1", 0.8f);
    host.Set ("LFO1:Mode", 0.0f);  // free running...
    host.Set ("LFO1:Rate", 0.1f);  // ...at 2 Hz

    for (int trace = 1; trace <= 4; ++trace)
    {
        display.SetTraceBuffer (processor.scopeBuffers[(size_t) (trace - 1)].get(), trace);
        display.SetTraceVisible (trace, true);
    }
    display.SetTraceBaseline (1, processor.vcas[0]->GetInitialGain());

    // Right after the rings are set nothing has been written: a flat line at 0, below the base line.
    auto image = Render (display);
    EXPECT_TRUE (ShowsTrace (image.getPixelAt (400, 160), magenta));
    EXPECT_TRUE (Empty (image.getPixelAt (400, 60)));

    // A little over the three seconds the ring spans.
    for (int block = 0; block < 300; ++block)
        host.Process (512);

    const auto& scope = *processor.scopeBuffers[0];
    image = Render (display);

    int checked = 0;
    float lowest = 1.0f, highest = 0.0f;
    for (int age = 160; age < 715; age += 11)
    {
        // Neighbours too: the area between two points is joined by a straight edge.
        float lo = 1.0f, hi = 0.0f;
        for (int a = age - 1; a <= age + 1; ++a)
        {
            const float v = scope.GetPoint ((scope.GetWriteIndex() + a) % scope.size);
            lo = std::min (lo, v);
            hi = std::max (hi, v);
        }
        lowest = std::min (lowest, lo);
        highest = std::max (highest, hi);

        const int baseRow = Row (0.5f), x = Column (age);
        if (lo > 0.55f) // above the base: coloured down to the base, clear above the value
        {
            EXPECT_TRUE (ShowsTrace (image.getPixelAt (x, baseRow - 2), magenta)) << age;
            EXPECT_TRUE (Empty (image.getPixelAt (x, Row (hi) - 3))) << age;
            ++checked;
        }
        else if (hi < 0.45f)
        {
            EXPECT_TRUE (ShowsTrace (image.getPixelAt (x, baseRow + 2), magenta)) << age;
            EXPECT_TRUE (Empty (image.getPixelAt (x, Row (lo) + 3))) << age;
            ++checked;
        }
    }
    EXPECT_GT (checked, 20) << lowest << " " << highest;
    EXPECT_LT (lowest, 0.2f);
    EXPECT_GT (highest, 0.8f);

    // More blocks move the picture on.
    for (int block = 0; block < 20; ++block)
        host.Process (512);
    const auto later = Render (display);
    int changed = 0;
    for (int x = 150; x < 744; ++x)
        for (int y = 8; y < 168; y += 4)
            changed += later.getPixelAt (x, y) != image.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (changed, 100);
}

TEST_F (OscilloscopeTest, PaintsWhileTheAudioThreadWritesTheRings)
{
    // Under ThreadSanitizer this shows that the paint reads the rings only through atomics.
    testhost::Host host (OlvarinAudioProcessor::Build::Instrument, 48000.0, 64);
    auto& processor = *host.processor;
    for (int trace = 1; trace <= 4; ++trace)
    {
        display.SetTraceBuffer (processor.scopeBuffers[(size_t) (trace - 1)].get(), trace);
        display.SetTraceVisible (trace, true);
    }

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 64);
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 16);
        while (! done.load())
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
        }
    });

    for (int frame = 0; frame < 12; ++frame)
        Render (display);

    done = true;
    audio.join();
}
