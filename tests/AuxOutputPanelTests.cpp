#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "engine/SysExTemplate.h"
#include "ui/panels/PanelValueTexts.h"
#include "ui/panels/UIAuxOutput.h"

using namespace paneltest;

namespace
{
class AuxOutputPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DrainMessages(); // nothing left over from earlier tests
        panel.AddListener (&recorder);
        panel.SetModuleNumber (2);
    }

    juce::ComboBox& Box (const char* id) { return Child<juce::ComboBox> (panel, id); }
    juce::ToggleButton& HiRes() { return Child<juce::ToggleButton> (panel, "hiRes"); }
    juce::Label& SysExField() { return Child<juce::Label> (panel, "sysExField"); }

    // The user picks an item from the box's menu (JUCE reports it asynchronously).
    void Pick (const char* id, int number)
    {
        Box (id).setSelectedId (number + 1, juce::sendNotificationAsync);
        DrainMessages();
    }

    void TypeInto (const char* id, const juce::String& text)
    {
        Type (ComboText (Box (id)), text);
        DrainMessages();
    }

    void ClickHiRes()
    {
        HiRes().triggerClick();
        DrainMessages();
    }

    juce::Colour SysExBackground() { return SysExField().findColour (juce::Label::backgroundColourId); }

    // The children that are visible, by component ID or caption text.
    juce::StringArray Visible()
    {
        juce::StringArray names;
        for (auto* child : panel.getChildren())
            if (child->isVisible())
            {
                auto name = child->getComponentID();
                if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && name.isEmpty())
                    name = label->getText().trim();
                names.add (name);
            }
        return names;
    }

    UIAuxOutput panel;
    Recorder recorder;
};

TEST_F (AuxOutputPanelTest, ControllerNumberPresetsTheLsbAndTypedEntriesAreCorrected)
{
    panel.SetOutputFormat (UIAuxOutput::formatController);
    recorder.Take();

    // Controllers 0..63 pair with number + 32; the upper ones pair with themselves.
    const std::pair<int, int> presets[] = { { 1, 33 }, { 63, 95 }, { 64, 64 }, { 127, 127 } };
    for (const auto& [msb, lsb] : presets)
    {
        Pick ("ccMsb", msb);
        EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, 4, (float) msb) })) << msb;
        EXPECT_EQ (Box ("ccLsb").getText(), juce::String (lsb)) << msb;
    }

    // A typed number beyond the controllers selects the last one; the correction comes back once more.
    TypeInto ("ccMsb", "200");
    EXPECT_EQ (Box ("ccMsb").getSelectedId(), 128);
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, 4, 127.0f), Changed (&panel, 4, 127.0f) }));

    TypeInto ("ccMsb", "volume");
    EXPECT_EQ (Box ("ccMsb").getText(), "0");
    EXPECT_EQ (recorder.Take().front(), Changed (&panel, 4, 0.0f));

    // Leading blanks are skipped and digits read up to the first other character; a number too long
    // for an int saturates instead of wrapping round to a negative controller.
    TypeInto ("ccMsb", "  12abc");
    EXPECT_EQ (Box ("ccMsb").getText(), "12");
    TypeInto ("ccMsb", "99999999999999999999");
    EXPECT_EQ (Box ("ccMsb").getText(), "127");

    EXPECT_EQ (PanelValueTexts::EntryNumber (" 7"), 7);
    EXPECT_EQ (PanelValueTexts::EntryNumber ("-5"), 0);
    EXPECT_EQ (PanelValueTexts::EntryNumber (""), 0);
}

TEST_F (AuxOutputPanelTest, HiResSwitchesTheLsbAndTheRangeLists)
{
    panel.SetOutputFormat (UIAuxOutput::formatController);
    Pick ("ccMsb", 1);
    recorder.Take();
    EXPECT_FALSE (Box ("ccLsb").isVisible());

    ClickHiRes();
    EXPECT_TRUE (Box ("ccLsb").isVisible());
    EXPECT_TRUE (LabelWithText (panel, "CC LSB")->isVisible());
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, 5, 33.0f), Changed (&panel, 7, 0.0f),
                                                        Changed (&panel, 8, 16383.0f) }));
    EXPECT_EQ (ItemTexts (Box ("rangeMin")), juce::StringArray ("0", "8191"));
    EXPECT_EQ (ItemTexts (Box ("rangeMax")), juce::StringArray ("8191", "16383"));
    EXPECT_EQ (Box ("rangeMax").getText(), "16383");

    // With HI RES on, a typed range may use all 14 bits.
    TypeInto ("rangeMax", "10000");
    EXPECT_EQ (recorder.Take().front(), Changed (&panel, 8, 10000.0f));

    ClickHiRes();
    EXPECT_FALSE (Box ("ccLsb").isVisible());
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, 5, -1.0f), Changed (&panel, 7, 0.0f),
                                                        Changed (&panel, 8, 127.0f) }));
    EXPECT_EQ (Box ("rangeMin").getNumItems(), 128);

    // Applying the controller format with HI RES off keeps the LSB choice hidden.
    panel.SetOutputFormat (UIAuxOutput::formatController);
    EXPECT_FALSE (Box ("ccLsb").isVisible());
}

TEST_F (AuxOutputPanelTest, NewControllerNumberUnderHiResRestatesTheShownRange)
{
    // The target drops its LSB controller with a new MSB and widens to 0..16383 when it gets one back,
    // so the range that MIN and MAX show has to follow the LSB.
    panel.SetOutputFormat (UIAuxOutput::formatController);
    ClickHiRes();
    TypeInto ("rangeMin", "100");
    TypeInto ("rangeMax", "9000");
    recorder.Take();

    Pick ("ccMsb", 7);
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, 4, 7.0f), Changed (&panel, 5, 39.0f),
                                                        Changed (&panel, 7, 100.0f), Changed (&panel, 8, 9000.0f) }));
}

TEST_F (AuxOutputPanelTest, RangeEntriesStayOrderedAndWithinTheFormatsLimit)
{
    panel.SetOutputFormat (UIAuxOutput::formatController);
    TypeInto ("rangeMax", "100");
    recorder.Take();

    TypeInto ("rangeMin", "120"); // above MAX: pulled down to it
    EXPECT_EQ (Box ("rangeMin").getText(), "100");
    EXPECT_EQ (recorder.Take().front(), Changed (&panel, 7, 100.0f));

    TypeInto ("rangeMin", "10");
    TypeInto ("rangeMax", "5"); // below MIN: raised to it
    EXPECT_EQ (Box ("rangeMax").getText(), "10");

    TypeInto ("rangeMax", "300"); // 7-bit limit
    EXPECT_EQ (Box ("rangeMax").getText(), "127");

    // SysEx carries 7-bit values: HI RES left on from the controller format must not let a typed
    // range beyond 127 through.
    ClickHiRes();
    panel.SetOutputFormat (UIAuxOutput::formatSysEx);
    EXPECT_EQ (Box ("rangeMax").getNumItems(), 128);
    recorder.Take();
    TypeInto ("rangeMax", "16383");
    EXPECT_EQ (Box ("rangeMax").getText(), "127");
    for (const auto& m : recorder.Take())
        EXPECT_LE (m.value, 127.0f) << m;
}

TEST_F (AuxOutputPanelTest, SysExEntriesAreSentOnlyWhenTheEngineWouldSendThem)
{
    panel.SetOutputFormat (UIAuxOutput::formatSysEx);
    recorder.Take();
    EXPECT_EQ (SysExBackground().getARGB(), UIAuxOutput::sysExNeutralColour);

    struct Case
    {
        const char* typed;
        const char* shown;
        bool valid;
    };
    const Case cases[] = {
        { "f0 7f 7f 04 01 xx xx f7", "F0 7F 7F 04 01 XX XX F7", true },
        { "F0;7F:7F 04 01 XX XX F7", "F0 7F 7F 04 01 XX XX F7", true },
        { "f07f7f0401xxxxf7", "F0 7F 7F 04 01 XX XX F7", true },
        { "#x 41 10 -- ## f7", "#X 41 10 -- ## F7", true },
        { "#t 40 00 xx ## f7", "#T 40 00 XX ## F7", true },
        { "f0417f7", "F0 41 7F", false },   // the lone last character is dropped: no end marker
        { "", "", false },
        { "41 10 f7", "41 10 F7", false },  // no start or checksum marker
        // What the engine refuses: a status byte inside the body, a token that is no hex byte, a body
        // longer than the engine sends.
        { "f0 41 80 f7", "F0 41 80 F7", false },
        { "f0 4g f7", "F0 4G F7", false },
        { "f0 #q 01 f7", "F0 #Q 01 F7", false },
        { "f0 \"1 23 f7", "F0 \"1 23 F7", false },
    };

    for (const auto& c : cases)
    {
        Type (SysExField(), c.typed);
        const auto expectedTemplate = c.valid ? juce::String (c.shown).toLowerCase() : juce::String();

        EXPECT_EQ (recorder.Take(), (std::vector<Message> { Text (&panel, 6, expectedTemplate) })) << c.typed;
        EXPECT_EQ (SysExField().getText(), c.shown) << c.typed;
        EXPECT_EQ (SysExBackground().getARGB(), c.valid ? UIAuxOutput::sysExValidColour : UIAuxOutput::sysExInvalidColour)
            << c.typed;

        // Whatever the field accepts, the engine sends.
        if (c.valid)
        {
            EXPECT_TRUE (SysExTemplate (expectedTemplate).IsSendable()) << c.typed;
        }
    }

    juce::String tooLong ("f0");
    for (int i = 0; i <= SysExTemplate::maxBodyBytes; ++i)
        tooLong << " 01";
    Type (SysExField(), tooLong + " f7");
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Text (&panel, 6, {}) }));
}

TEST_F (AuxOutputPanelTest, StoredTemplateTheEngineRefusesShowsAsInvalid)
{
    panel.SetOutputFormat (UIAuxOutput::formatSysEx, UIAuxOutput::FormatChange::refresh);

    panel.SetMidiMapping (-1, -1, "f0 41 xx f7");
    EXPECT_EQ (SysExField().getText(), "F0 41 XX F7");
    EXPECT_EQ (SysExBackground().getARGB(), UIAuxOutput::sysExNeutralColour);

    // Kept by the engine (it ends in f7) but never sent: a data byte with the status bit set.
    panel.SetMidiMapping (-1, -1, "f0 41 F7 f7");
    EXPECT_EQ (SysExBackground().getARGB(), UIAuxOutput::sysExInvalidColour);
    EXPECT_TRUE (recorder.messages.empty());
}

TEST_F (AuxOutputPanelTest, SysExEditorKeepsTheTextAndPutsTheCaretAtItsEnd)
{
    panel.SetOutputFormat (UIAuxOutput::formatSysEx, UIAuxOutput::FormatChange::refresh);
    panel.SetMidiMapping (-1, -1, "f0 41 f7");
    SysExField().showEditor();

    auto* editor = SysExField().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->getHighlightedRegion().isEmpty());
    EXPECT_EQ (editor->getCaretPosition(), editor->getTotalNumChars());

    editor->setText ("f0 42 f7");
    SysExField().hideEditor (false);
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Text (&panel, 6, "f0 42 f7") }));
}

TEST_F (AuxOutputPanelTest, EachFormatShowsItsOwnChildren)
{
    panel.SetOutputFormat (UIAuxOutput::formatController);
    EXPECT_EQ (Visible(), juce::StringArray ({ "ccMsb", "hiRes", "rangeMin", "rangeMax", "MIN", "MAX", "CC MSB",
                                               "VALUE RANGE", "MIDI" }));

    panel.SetOutputFormat (UIAuxOutput::formatSysEx);
    EXPECT_EQ (Visible(), juce::StringArray ({ "COMMAND", "SYSEX", "sysExField", "rangeMin", "rangeMax", "MIN", "MAX",
                                               "VALUE RANGE" }));

    panel.SetOutputFormat (UIAuxOutput::formatAudioCv);
    EXPECT_EQ (Visible(), juce::StringArray ({ "CV > AUX 2" }));

    panel.SetOutputFormat (7); // unknown: nothing changes
    EXPECT_EQ (panel.GetOutputFormat(), UIAuxOutput::formatAudioCv);
    EXPECT_EQ (Visible(), juce::StringArray ({ "CV > AUX 2" }));
}

TEST_F (AuxOutputPanelTest, OnlyAUsersFormatChoiceResetsTheRange)
{
    panel.SetOutputFormat (UIAuxOutput::formatSysEx);
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Changed (&panel, 7, 0.0f), Changed (&panel, 8, 127.0f) }));

    // A refresh applies the format and then shows the stored range: nothing is reported.
    panel.SetMidiMapping (3, 35, "f0 01 f7");
    for (const int format : { 0, 1, 2 })
    {
        panel.SetOutputFormat (format, UIAuxOutput::FormatChange::refresh);
        panel.SetParamFromProcessor (7, 10.0f);
        panel.SetParamFromProcessor (8, 100.0f);
        DrainMessages();
        EXPECT_TRUE (recorder.messages.empty()) << format;
        EXPECT_EQ (Box ("rangeMin").getText(), "10");
        EXPECT_EQ (Box ("rangeMax").getText(), "100");
    }

    EXPECT_TRUE (HiRes().getToggleState());
    EXPECT_EQ (Box ("ccMsb").getText(), "3");
    EXPECT_EQ (Box ("ccLsb").getText(), "35");
}

TEST_F (AuxOutputPanelTest, MappingWithoutLsbSwitchesHiResOffAndMsbMinusOneSelectsNothing)
{
    panel.SetMidiMapping (5, 40, {});
    panel.SetMidiMapping (-1, -1, {});
    EXPECT_FALSE (HiRes().getToggleState());
    EXPECT_EQ (Box ("ccLsb").getText(), "40"); // keeps its selection
    EXPECT_EQ (Box ("ccMsb").getSelectedId(), 0);
    EXPECT_EQ (Box ("ccMsb").getTextWhenNothingSelected(), "Sync Mode");

    panel.SetParamFromProcessor (7, 12.5f);
    EXPECT_EQ (Box ("rangeMin").getText(), "12.5");
    panel.SetParamFromProcessor (3, 99.0f); // unknown id
    DrainMessages();
    EXPECT_TRUE (recorder.messages.empty());
}

TEST_F (AuxOutputPanelTest, CvRangeChoiceSendsItsCommand)
{
    auto& cvRange = Box ("cvRange");
    panel.SetOutputFormat (UIAuxOutput::formatAudioCv);
    EXPECT_TRUE (recorder.Take().empty()); // nothing selected: nothing sent

    const char* const commands[] = { "CVOutPosNeg", "CVOutPosOnly", "CVOutNegOnly" };
    for (int id = 1; id <= 3; ++id)
    {
        cvRange.setSelectedId (id, juce::sendNotificationAsync);
        DrainMessages();
        EXPECT_EQ (recorder.Take(), (std::vector<Message> { Text (&panel, 0, commands[id - 1]) }));
    }

    panel.SetOutputFormat (UIAuxOutput::formatAudioCv);
    EXPECT_EQ (recorder.Take(), (std::vector<Message> { Text (&panel, 0, "CVOutNegOnly") }));
    panel.SetOutputFormat (UIAuxOutput::formatAudioCv, UIAuxOutput::FormatChange::refresh);
    EXPECT_TRUE (recorder.Take().empty());
}
} // namespace
