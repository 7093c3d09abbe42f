/*
 * Tests for the MIDI-in panel's two controller boxes. A choice made in a box reaches the listener
 * as a parameter change, with the controller number as its value. A value set from the processor
 * only selects, and sends nothing back. The snapshot test checks the lines the panel draws.
 */
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "ui/panels/UIMidiIn.h"

#include <limits>

using namespace paneltest;

namespace
{
class MidiInPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Delivers messages already waiting before the recorder listens, so none of them are
        // counted as this panel's messages.
        DrainMessages();
        panel.AddListener (&recorder);
        panel.setSize (80, 80);
    }

    juce::ComboBox& Box (const char* id) { return Child<juce::ComboBox> (panel, id); }

    UIMidiIn panel;
    Recorder recorder;
};

TEST_F (MidiInPanelTest, ChosenControllersAreSentByBox)
{
    EXPECT_EQ (Box ("cc1").getText(), "");
    EXPECT_EQ (Box ("cc1").getTextWhenNothingSelected(), "OFF");
    EXPECT_EQ (Box ("cc1").getNumItems(), 128);
    EXPECT_EQ (Box ("cc1").getItemText (0), "0");

    // Each pick gives the box, the controller number chosen and the parameter index expected;
    // choosing 0 checks that controller 0 is a real choice, not OFF.
    const std::tuple<const char*, int, int> picks[] = { { "cc1", 7, 0 }, { "cc1", 0, 0 }, { "cc2", 127, 1 } };
    for (const auto& [id, number, index] : picks)
    {
        // Item ids are one above the controller number, since id 0 means nothing selected:
        // controller 7 is id 8.
        Box (id).setSelectedId (number + 1, juce::sendNotificationAsync);
        DrainMessages();
        EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, index, (float) number) })) << id << number;
    }
}

TEST_F (MidiInPanelTest, RefreshSelectsWithoutEchoingTheNumberBack)
{
    // An echo would make the main panel set the controller number again, which resets the
    // controller's live value to 0 every time a state is loaded or the editor opens.
    panel.SetParamFromProcessor (0, 74.0f);
    panel.SetParamFromProcessor (1, 1.9f); // truncated
    DrainMessages();
    EXPECT_EQ (Box ("cc1").getText(), "74");
    EXPECT_EQ (Box ("cc2").getText(), "1");
    EXPECT_TRUE (recorder.messages.empty());

    // Numbers no item stands for show "OFF"; other indices do nothing.
    for (const float bad : { -1.0f, 128.0f, 1.0e9f, std::numeric_limits<float>::quiet_NaN() })
    {
        panel.SetParamFromProcessor (0, bad);
        EXPECT_EQ (Box ("cc1").getSelectedId(), 0) << bad;
    }
    // Index 2 has no box, so cc2 still shows 1.
    panel.SetParamFromProcessor (2, 5.0f);
    EXPECT_EQ (Box ("cc2").getText(), "1");
    DrainMessages();
    EXPECT_TRUE (recorder.messages.empty());
}

TEST_F (MidiInPanelTest, LinesPointDownToTheControllerJacks)
{
    // The snapshot has no backdrop, so only alpha is compared: 0x38 on a line, 0 just beside it at
    // x 40.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    const auto line = juce::Colour (0x38ffffffu);
    EXPECT_EQ (image.getPixelAt (38, 60).getAlpha(), line.getAlpha());
    EXPECT_EQ (image.getPixelAt (62, 70).getAlpha(), line.getAlpha());
    EXPECT_EQ (image.getPixelAt (40, 60).getAlpha(), 0);
}
} // namespace
