/*
 * Draws, behind the oscilloscope and waveform editor, either a beat grid of 17 columns and 5 rows
 * or a level grid of 5 fading rows with level labels. The constructor computes the line positions
 * once. SetScopeGrid and SetWaveEditorGrid pick the mode, show or hide the labels and repaint.
 * paint reads the positions and the two flags.
 */
#include "ui/frame/UIBackgroundGrid.h"

namespace
{
constexpr juce::uint32 strongLine = 0x26ffffff;
constexpr juce::uint32 faintLine = 0x0dffffff;
constexpr int rightEdge = 744;
}

UIBackgroundGrid::UIBackgroundGrid()
{
    setInterceptsMouseClicks (false, false);

    // Columns sit at 8 + 35.25 i, from 8 for i = 0 to 572 for i = 16. Shifted by editorOffsetX
    // (172) when painted, they run from 180 to 744, the right edge.
    for (int i = 0; i < numVerticalLines; ++i)
        verticalLines.push_back ((float) gridMargin + lineSpacing * (float) i);

    // Rows are 40 pixels apart, (176 - 16) / 4, at 8, 48, 88, 128 and 168, and are labelled 1.0 at
    // the top down to 0.0.
    for (int k = 0; k < numHorizontalLines; ++k)
        horizontalLines.push_back ((float) gridMargin + (float) k * rowSpacing);

    const char* texts[numHorizontalLines] = { "1.0", "0.75", "0.5", "0.25", "0.0\n" };

    for (int k = 0; k < numHorizontalLines; ++k)
    {
        auto label = std::make_unique<juce::Label> ("new label", juce::translate (texts[k]));
        label->setFont (juce::Font (10.0f, juce::Font::plain));
        label->setJustificationType (juce::Justification::topLeft);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colour (0x43ffffff));
        addAndMakeVisible (*label);
        levelLabels[(size_t) k] = std::move (label);
    }

    setSize (600, 400);
}

UIBackgroundGrid::~UIBackgroundGrid()
{
    for (auto& label : levelLabels)
        label.reset();
}

std::vector<float>* UIBackgroundGrid::GetVerticalLinePositions()
{
    return &verticalLines;
}

void UIBackgroundGrid::SetScopeGrid (bool on)
{
    // Passing false leaves neither mode on, because the other flag is cleared either way.
    scopeGrid = on;
    waveEditorGrid = false;
    ShowLabels (on);
    repaint();
}

void UIBackgroundGrid::SetWaveEditorGrid (bool on)
{
    waveEditorGrid = on;
    scopeGrid = false;
    ShowLabels (on);
    repaint();
}

void UIBackgroundGrid::ShowLabels (bool show)
{
    for (auto& label : levelLabels)
        label->setVisible (show);
}

void UIBackgroundGrid::resized()
{
    // Each label is 10 high and placed 5 above its row, so it is centred on the line (43 to 53 for
    // the row at 48); x 744 puts it just right of the drawn lines.
    for (int k = 0; k < numHorizontalLines; ++k)
        levelLabels[(size_t) k]->setBounds (rightEdge, (int) horizontalLines[(size_t) k] - 5, 80, 10);
}

void UIBackgroundGrid::paint (juce::Graphics& g)
{
    const auto height = (float) getHeight();

    if (waveEditorGrid)
    {
        for (int i = 0; i < numVerticalLines; ++i)
        {
            // Columns 0, 4, 8, 12 and 16 are bright.
            g.setColour (juce::Colour (i % 4 == 0 ? strongLine : faintLine));
            g.drawVerticalLine ((int) verticalLines[(size_t) i] + editorOffsetX, 0.0f, height);
        }

        for (int k = 0; k < numHorizontalLines; ++k)
        {
            g.setColour (juce::Colour (k % 2 == 0 ? strongLine : faintLine));
            g.drawHorizontalLine ((int) horizontalLines[(size_t) k], (float) editorOffsetX, (float) rightEdge);
        }
    }

    if (scopeGrid)
    {
        // Each row fades in from the left, towards the newest value at the right edge.
        juce::ColourGradient rowGradient;

        for (int k = 0; k < numHorizontalLines; ++k)
        {
            rowGradient = juce::ColourGradient (juce::Colour (0x00ffffff), 0.0f, 0.0f,
                                                juce::Colour (k % 2 == 0 ? strongLine : faintLine),
                                                (float) rightEdge, 0.0f, false);
            g.setGradientFill (rowGradient);
            g.drawHorizontalLine ((int) horizontalLines[(size_t) k], 0.0f, (float) rightEdge);
        }

        // After the loop the gradient is the last row's, bright at the right edge; the closing
        // column sits at 572 + 172 = 744, where that gradient is at full strength.
        g.setGradientFill (rowGradient);
        g.drawVerticalLine ((int) verticalLines[(size_t) numVerticalLines - 1] + editorOffsetX, 0.0f, height);
    }
}
