/*
 * Tests for the MIDI selector bar: the device, channel, rate and format combo boxes, the gear
 * button, and how the bar draws. The fixture builds one bar with the audio CV switch turned on and
 * a recorder attached as its listener. Each test then drives the boxes, either by a user choice
 * through Choose or silently through SetParamFromProcessor. It checks what the recorder collected,
 * Changes for value reports and Texts for text commands, and which children are visible.
 */
#include <gtest/gtest.h>

#include "ParamRecorder.h"
#include "TestDisplay.h"
#include "TestMouse.h"
#include "engine/OlvarinAudioProcessor.h"
#include "ui/panels/UIMidiSelector.h"

#include <vector>

namespace
{
using paramtest::Changed;
using paramtest::Message;
using paramtest::Report;

// The process-wide audio CV switch, put back after each test.
class AudioCvSwitch
{
public:
    // Keeps the previous value so the destructor can restore it, even when a test fails partway
    // through.
    explicit AudioCvSwitch (bool on) : saved (audioCvOutputEnabled.load()) { audioCvOutputEnabled = on; }
    ~AudioCvSwitch() { audioCvOutputEnabled = saved; }

private:
    bool saved;
};

class MidiSelectorTest : public ::testing::Test
{
protected:
    MidiSelectorTest()
    {
        // Gives the bar a 672 by 22 size to lay out its children in; the drawing test's pixel
        // positions at 8 and 663 depend on this width.
        bar.setBounds (0, 672, 672, 22);
        bar.AddListener (&listener);
        listener.refusedKinds = { Message::gestureBegin, Message::gestureEnd }; // the bar sends no gestures
        // Any text command the bar sends must carry index 1000; the gear test's open and close
        // messages pass through this check.
        listener.onMessage = [] (const Message& m)
        {
            if (m.kind == Message::textCommand)
            {
                EXPECT_EQ (m.index, 1000);
            }
        };
    }

    // What a choice in the popup does: the box selects the item and tells its listener.
    static void Choose (juce::ComboBox& box, int id) { box.setSelectedId (id, juce::sendNotificationSync); }

    // The device, channel and rate boxes with their labels: shown for MIDI formats only.
    int VisibleMidiChildren()
    {
        // A child counts if it is one of the three named boxes, or a label whose text is one of
        // the three captions. Caption texts must match exactly, trailing newline included. So 6
        // means every box and caption is shown.
        int n = 0;
        for (int i = 0; i < bar.getNumChildComponents(); ++i)
        {
            auto* child = bar.getChildComponent (i);
            const auto name = child->getName();
            const bool midiChild = name == "midi_device" || name == "midi_channel" || name == "midi_send_rate"
                                   || (dynamic_cast<juce::Label*> (child) != nullptr
                                       && juce::StringArray { "CHANNEL\n", "DEVICE", "MSG/SEC\n" }.contains (
                                           static_cast<juce::Label*> (child)->getText()));
            n += midiChild && child->isVisible() ? 1 : 0;
        }
        return n;
    }

    // Declared before bar, so the switch is already on when the bar is constructed, which is when
    // the bar reads it.
    AudioCvSwitch audioCv { true };
    UIMidiSelector bar;
    paramtest::Recorder listener;
};
} // namespace

TEST_F (MidiSelectorTest, DevicesAreListedUpperCasedWithTheHostOnePastTheLast)
{
    auto& devices = bar.GetDeviceBox();
    EXPECT_EQ (devices.getNumItems(), 0);

    bar.FillDeviceList ({ "IAC Bus 1", "Midi Through Port-0" });
    ASSERT_EQ (devices.getNumItems(), 3);
    EXPECT_EQ (devices.getItemText (0), "IAC BUS 1");
    EXPECT_EQ (devices.getItemText (1), "MIDI THROUGH PORT-0");
    EXPECT_EQ (devices.getItemText (2), "MIDI TO HOST");
    // Ids start at 1, so the host entry after two devices has id 3.
    EXPECT_EQ (devices.getItemId (2), 3);

    // The reported value is the id minus one: id 3 reports 2.0, the host's value being the number
    // of devices, and id 1 reports 0.0.
    Choose (devices, 3);
    Choose (devices, 1);
    EXPECT_EQ (listener.Changes(), (std::vector<Report> { Changed (0, 2.0f), Changed (0, 0.0f) }));

    // No devices at all: the host is the only entry and its position is 0.
    UIMidiSelector bare;
    bare.AddListener (&listener);
    // With an empty list the host's id is 1, so it reports 0.0.
    bare.FillDeviceList ({});
    ASSERT_EQ (bare.GetDeviceBox().getNumItems(), 1);
    EXPECT_EQ (bare.GetDeviceBox().getItemText (0), "MIDI TO HOST");
    Choose (bare.GetDeviceBox(), 1);
    EXPECT_EQ (listener.Changes().back(), Changed (0, 0.0f));
}

TEST_F (MidiSelectorTest, TheHostStaysOnePastTheLastDeviceWhenADeviceHasNoName)
{
    // A MIDI port may be published without a name; a combo box keeps no empty item, so that device
    // has no entry. The host's entry must still mean the host: the number of devices, here 3.
    struct Case { juce::StringArray names; int host; };
    const Case cases[] = { { { "A", "", "C" }, 3 }, { { "" }, 1 }, { { "A", "B", "" }, 3 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.names.joinIntoString ("|"));
        UIMidiSelector selector;
        paramtest::Recorder recorder;
        selector.AddListener (&recorder);
        selector.FillDeviceList (c.names);

        auto& devices = selector.GetDeviceBox();
        // The host entry is always the last item, whatever number of devices got no entry.
        const int hostItem = devices.getNumItems() - 1;
        ASSERT_EQ (devices.getItemText (hostItem), "MIDI TO HOST");

        // What a choice in the popup does: the popup answers with the entry's id.
        Choose (devices, devices.getItemId (hostItem));
        EXPECT_EQ (devices.getText(), "MIDI TO HOST");
        ASSERT_FALSE (recorder.Changes().empty());
        // For names "A", "", "C" only two items exist, yet the host still reports 3, the full
        // count of names.
        EXPECT_EQ (recorder.Changes().back(), Changed (0, (float) c.host));

        // A patch sending to the host shows it; the named devices keep their places.
        selector.SetParamFromProcessor (0, 0);
        selector.SetParamFromProcessor (0, c.host);
        EXPECT_EQ (devices.getText(), "MIDI TO HOST");
        // Value 0 has an entry to show only when the first device has a name.
        if (c.names[0].isNotEmpty())
        {
            selector.SetParamFromProcessor (0, 0);
            EXPECT_EQ (devices.getText(), c.names[0]);
        }
    }
}

TEST_F (MidiSelectorTest, ChannelsAndRatesReportTheirValues)
{
    Choose (bar.GetChannelBox(), 1);
    Choose (bar.GetChannelBox(), 16);
    // Ids 1 to 12 report the rates 7 to 500 in list order, as the expected vector below shows.
    for (int id = 1; id <= 12; ++id)
        Choose (bar.GetRateBox(), id);

    const std::vector<Report> expected { Changed (1, 1), Changed (1, 16), Changed (3, 7), Changed (3, 10), Changed (3, 15),
                                         Changed (3, 20), Changed (3, 25), Changed (3, 32), Changed (3, 40), Changed (3, 50),
                                         Changed (3, 65), Changed (3, 100), Changed (3, 200), Changed (3, 500) };
    EXPECT_EQ (listener.Changes(), expected);

    // The rates come in five headed groups.
    juce::StringArray entries;
    // The iterator also yields the section headers, marked with "# " here so the group boundaries
    // appear in the joined string.
    for (juce::PopupMenu::MenuItemIterator it (*bar.GetRateBox().getRootMenu()); it.next();)
        entries.add ((it.getItem().isSectionHeader ? "# " : "") + it.getItem().text);
    EXPECT_EQ (entries.joinIntoString (","), "# VERY LOW,7,# LOW,10,15,# MEDIUM,20,25,32,# HIGH,40,50,65,# VERY HIGH,100,200,500");
}

TEST_F (MidiSelectorTest, FormatsShowOrHideTheMidiSettingsAndTurnTheGearOn)
{
    auto& formats = bar.GetFormatBox();
    // The default format shows all six MIDI children, and the gear starts off.
    EXPECT_EQ (VisibleMidiChildren(), 6);
    EXPECT_FALSE (bar.GetEditButton().getToggleState());

    Choose (formats, UIMidiSelector::formatAudioCv);
    EXPECT_EQ (VisibleMidiChildren(), 0);
    EXPECT_FALSE (bar.GetEditButton().getToggleState());

    // Choosing SysEx both shows the MIDI settings and turns the gear on.
    Choose (formats, UIMidiSelector::formatMidiSysEx);
    EXPECT_EQ (VisibleMidiChildren(), 6);
    EXPECT_TRUE (bar.GetEditButton().getToggleState());

    Choose (formats, UIMidiSelector::formatMidiCc);
    // Format ids map to values as id minus one: audio CV 2, SysEx 1, CC 0. Turning the gear on
    // through the format sends no text command.
    EXPECT_EQ (listener.Changes(), (std::vector<Report> { Changed (2, 2.0f), Changed (2, 1.0f), Changed (2, 0.0f) }));
    EXPECT_TRUE (listener.Texts().isEmpty());
}

TEST_F (MidiSelectorTest, ValuesFromTheProcessorSelectSilently)
{
    bar.FillDeviceList ({ "A", "B" });

    struct Case { int index, value; juce::ComboBox* box; int expectedId; };
    // Device value -1 selects id 0, which shows the box's nothing-selected text. Rates 30 and 0
    // are not on the list and both select id 6, showing "32". Format value 1 selects id 2.
    const Case cases[] = {
        { 0, 2, &bar.GetDeviceBox(), 3 },   // the host
        { 0, 0, &bar.GetDeviceBox(), 1 },
        { 0, -1, &bar.GetDeviceBox(), 0 },  // nothing: "SELECT"
        { 1, 16, &bar.GetChannelBox(), 16 },
        { 1, 3, &bar.GetChannelBox(), 3 },
        { 3, 7, &bar.GetRateBox(), 1 },
        { 3, 65, &bar.GetRateBox(), 9 },
        { 3, 500, &bar.GetRateBox(), 12 },
        { 3, 30, &bar.GetRateBox(), 6 },    // not on the list: shows "32"
        { 3, 0, &bar.GetRateBox(), 6 },
        { 2, 1, &bar.GetFormatBox(), 2 },
        { 2, 7, &bar.GetFormatBox(), 2 },   // unknown format: unchanged
        { 9, 1, &bar.GetFormatBox(), 2 },   // unknown index: unchanged
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + ": " + juce::String (c.value));
        bar.SetParamFromProcessor (c.index, c.value);
        EXPECT_EQ (c.box->getSelectedId(), c.expectedId);
    }
    EXPECT_EQ (bar.GetRateBox().getText(), "32");
    EXPECT_EQ (bar.GetDeviceBox().getTextWhenNothingSelected(), "SELECT");

    // Format changes from the processor show or hide the MIDI children just as a user choice does.
    bar.SetParamFromProcessor (2, 2);
    EXPECT_EQ (VisibleMidiChildren(), 0);
    bar.SetParamFromProcessor (2, 0);
    EXPECT_EQ (VisibleMidiChildren(), 6);

    // None of these processor-driven selections reached the listener.
    EXPECT_TRUE (listener.Changes().empty());
}

TEST_F (MidiSelectorTest, AudioCvIsOfferedOnlyWhereItCanBeHeard)
{
    struct Case { bool switchOn; bool hasBuses; int later; bool enabled; };
    const Case cases[] = {
        { true, true, -1, true },
        { false, true, -1, false },
        { false, true, 1, true },   // "audio_cv_enable" from the settings page
        { true, true, 0, false },   // "audio_cv_disable"
        { true, false, -1, false }, // no buses: a switch that is on changes nothing
        { true, false, 1, false },  // ... nor does the settings page
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.switchOn) + juce::String ((int) c.hasBuses) + juce::String (c.later));
        // Set before constructing the selector, because the constructor reads the switch; the case
        // with the switch off shows audio CV disabled.
        AudioCvSwitch cv (c.switchOn);
        UIMidiSelector selector (c.hasBuses);
        // A later value of -1 leaves SetAudioCvAvailable uncalled.
        if (c.later >= 0)
            selector.SetAudioCvAvailable (c.later == 1);
        EXPECT_EQ (selector.GetFormatBox().isItemEnabled (UIMidiSelector::formatAudioCv), c.enabled);
        EXPECT_TRUE (selector.GetFormatBox().isItemEnabled (UIMidiSelector::formatMidiCc));

        // A stored patch in audio CV format is still shown as such.
        selector.SetParamFromProcessor (2, 2);
        EXPECT_EQ (selector.GetFormatBox().getSelectedId(), UIMidiSelector::formatAudioCv);
    }
}

TEST_F (MidiSelectorTest, TheGearOpensAndClosesTheMidiSettings)
{
    // The clicks go through a real window peer, which needs a display.
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display (xvfb-run)";

    // getBounds is in parent space; with the bar at the origin, its centre is also the gear's
    // point within the bar.
    bar.setTopLeftPosition (0, 0);
    testmouse::PeerMouse mouse (bar);
    const auto gear = bar.GetEditButton().getBounds().getCentre();

    mouse.Click (gear);
    EXPECT_TRUE (bar.GetEditButton().getToggleState());
    // 400 pixels below the gear lies outside the 22-pixel-high bar, so the toggle state must not
    // change.
    mouse.Click (gear + juce::Point<int> (0, 400)); // far from it: nothing
    mouse.Click (gear);
    EXPECT_FALSE (bar.GetEditButton().getToggleState());

    // Exactly one command per toggle, with no value changes.
    EXPECT_EQ (listener.Texts(), juce::StringArray ({ "open_midi_settings", "close_midi_settings" }));
    EXPECT_TRUE (listener.Changes().empty());
}

TEST_F (MidiSelectorTest, DrawsALineAlongItsTopEdgeAndCaptionsInTheMonospacedFace)
{
    // A grey fill lets black line pixels be told apart from the background.
    struct Grey : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::grey); }
    } backdrop;
    backdrop.setSize (672, 22);
    bar.setTopLeftPosition (0, 0);
    backdrop.addAndMakeVisible (bar);
    const auto image = backdrop.createComponentSnapshot (backdrop.getLocalBounds(), true, 1.0f);

    // The top line runs from x 8 to x 663 inclusive, only in row 0; row 1 at x 300 is not black.
    EXPECT_EQ (image.getPixelAt (8, 0), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (663, 0), juce::Colours::black);
    EXPECT_NE (image.getPixelAt (7, 0), juce::Colours::black);
    EXPECT_NE (image.getPixelAt (664, 0), juce::Colours::black);
    EXPECT_NE (image.getPixelAt (300, 1), juce::Colours::black);

    int captions = 0;
    for (auto* child : bar.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            ++captions;
            EXPECT_EQ (label->getFont().getTypefaceName(), "Bitstream_Mono");
            EXPECT_EQ (label->getFont().getHeight(), 11.0f);
            // Captions are white drawn with alpha 0x48.
            EXPECT_EQ (label->findColour (juce::Label::textColourId).getARGB(), 0x48ffffffu);
        }
    // All five labels are captions and share this font and colour.
    EXPECT_EQ (captions, 5);
    backdrop.removeChildComponent (&bar);
}
