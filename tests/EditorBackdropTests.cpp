// The backdrop pieces rendered headless: the grid's two modes, the logo and the background's colours.

#include "ui/frame/UIBackgroundGrid.h"
#include "ui/frame/UILogo.h"
#include "ui/frame/UIMainBackground.h"

#include <gtest/gtest.h>

namespace
{
// Opaque black under every render, so a red value of 0 means nothing was painted at that pixel.
constexpr juce::uint32 backdrop = 0xff000000;

// Paints the component and its children onto a fresh ARGB image of its size, over the backdrop;
// the true argument ignores the component's own alpha level.
juce::Image Render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (backdrop));
    c.paintEntireComponent (g, true);
    return image;
}

// Only the red channel is read as brightness.
int Brightness (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getRed();
}

// True only when exactly five children are visible, the number of level labels the grid holds.
bool LabelsVisible (UIBackgroundGrid& grid)
{
    int visible = 0;
    for (auto* child : grid.getChildren())
        visible += child->isVisible() ? 1 : 0;
    return visible == 5;
}
} // namespace

TEST (BackgroundGrid, ShowsOneModeAtATimeWithTheSameSnapPositions)
{
    UIBackgroundGrid grid;
    grid.setBounds (0, 0, 840, 176);
    // Seventeen positions from 8 to 572, consistent with sixteen equal gaps of 35.25.
    const auto positions = *grid.GetVerticalLinePositions();
    ASSERT_EQ (positions.size(), 17u);
    EXPECT_FLOAT_EQ (positions.front(), 8.0f);
    EXPECT_FLOAT_EQ (positions[1], 43.25f);
    EXPECT_FLOAT_EQ (positions.back(), 572.0f);

    // Nothing drawn before the first mode call.
    EXPECT_EQ (Brightness (Render (grid), 180, 100), 0);

    grid.SetWaveEditorGrid (true);
    EXPECT_TRUE (LabelsVisible (grid));
    auto image = Render (grid);

    // Quarter lines brighter than the others; the rows from x 172 to 744.
    for (const int x : { 180, 321, 462, 603, 744 })
        EXPECT_GT (Brightness (image, x, 100), Brightness (image, 215, 100)) << x;
    EXPECT_GT (Brightness (image, 215, 100), 0);
    EXPECT_GT (Brightness (image, 400, 8), Brightness (image, 400, 48));
    EXPECT_EQ (Brightness (image, 100, 8), 0);

    // Turning the scope grid off also leaves the wave editor grid off and hides the labels.
    grid.SetScopeGrid (false);
    EXPECT_FALSE (grid.IsWaveEditorGridOn());
    EXPECT_FALSE (LabelsVisible (grid));
    EXPECT_EQ (Brightness (Render (grid), 180, 100), 0);

    grid.SetScopeGrid (true);
    image = Render (grid);
    // Rows fade in from the left; the newest value's line at x 744.
    EXPECT_GT (Brightness (image, 700, 8), Brightness (image, 100, 8));
    EXPECT_GT (Brightness (image, 744, 100), 0);
    // In scope mode x 180, a bright quarter line in wave editor mode, stays dark, yet the snap
    // positions are unchanged.
    EXPECT_EQ (Brightness (image, 180, 100), 0);
    EXPECT_EQ (*grid.GetVerticalLinePositions(), positions);
}

TEST (BackgroundGrid, LevelLabelsSitRightOfTheDrawingArea)
{
    UIBackgroundGrid grid;
    grid.setBounds (0, 0, 840, 176);
    const int expectedY[] = { 3, 43, 83, 123, 163 };
    // The last label's text carries a trailing newline, and the test expects it exactly.
    const char* texts[] = { "1.0", "0.75", "0.5", "0.25", "0.0\n" };

    ASSERT_EQ (grid.getNumChildComponents(), 5);

    for (int k = 0; k < 5; ++k)
    {
        auto* label = dynamic_cast<juce::Label*> (grid.getChildComponent (k));
        ASSERT_NE (label, nullptr);
        // Every label is 80 by 10 at x 744, stepping down 40 pixels at a time from y 3.
        EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (744, expectedY[k], 80, 10));
        EXPECT_EQ (label->getText(), texts[k]);
    }
}

TEST (Logo, FillsItsAreaInTranslucentWhite)
{
    UILogo logo;
    logo.setBounds (0, 0, 80, 224);
    const auto image = Render (logo);

    // The mark fits the area (12, 71, 59, 88) and nothing is painted outside it.
    const auto area = juce::Rectangle<int> (12, 71, 59, 88);
    // Counts lit pixels inside and outside the mark's area and keeps the highest red value seen.
    int inside = 0, outside = 0, brightest = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const int b = Brightness (image, x, y);
            (area.contains (x, y) ? inside : outside) += b > 0 ? 1 : 0;
            brightest = juce::jmax (brightest, b);
        }

    // At least 300 lit pixels, so the mark is really drawn and not merely absent.
    EXPECT_GT (inside, 300);
    EXPECT_EQ (outside, 0);
    EXPECT_NEAR (brightest, 0x60, 2);   // 0x60ffffff over black, never overlapping itself
}

TEST (MainBackground, PaintsTheGradientCornerAndSeparators)
{
    UIMainBackground background;
    background.setBounds (0, 0, 840, 720);
    const auto image = Render (background);

    // Exact colours at the top-left and bottom-right corners pin down the two ends of the
    // gradient.
    EXPECT_EQ (image.getPixelAt (20, 20), juce::Colour (0xff303336));
    EXPECT_EQ (image.getPixelAt (830, 715), juce::Colour (0xff202121));
    EXPECT_EQ (image.getPixelAt (600, 184).getRed(), 0);
    EXPECT_GT (image.getPixelAt (600, 40).getRed(), 0x20);    // faded towards the end
    EXPECT_EQ (image.getPixelAt (400, 188), juce::Colour (0xff000000));
    // The shadow darkens the top of the bottom area.
    EXPECT_LT (image.getPixelAt (20, 368).getRed(), image.getPixelAt (20, 340).getRed());
}
