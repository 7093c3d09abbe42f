// The VCA, output settings, crossfader and MIDI input panels inside the real editor: what the user does
// on them reaches the host parameters and the MIDI objects, and the editor's refresh pass brings them
// into line without writing anything back.

#include "EditorTestSupport.h"
#include "PanelTestSupport.h"

#include "engine/MidiInModule.h"
#include "engine/MidiOutManager.h"
#include "ui/panels/UIAuxOutput.h"
#include "ui/panels/UIMidiIn.h"
#include "ui/panels/UIVca.h"
#include "ui/panels/UIXFade.h"

using namespace paneltest;

namespace
{
class OutputPanelsInEditor : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        DrainMessages();
        OpenEditor();
        Tick(); // the first tick after the panel is built is a full refresh
    }

    void Tick()
    {
        MainPanel().timerCallback();
        DrainMessages();
    }

    // What a restored state asks of the interface.
    void FullRefresh()
    {
        host.processor->fullRefreshPending = true;
        Tick();
    }

    MidiOutManager& Manager() { return *host.processor->midiOutManager; }
    UIVca& Vca (int n) { return *dynamic_cast<UIVca*> (PanelChild ("vcaPanel" + juce::String (n))); }
    UIAuxOutput& Aux (int n) { return OnlyChildOfType<UIAuxOutput> (Vca (n)); }
    juce::ComboBox& AuxBox (int n, const char* id) { return Child<juce::ComboBox> (Aux (n), id); }
};

TEST_F (OutputPanelsInEditor, ControllerNumberChosenOnAnOutputPanelChangesTheStream)
{
    Manager().SelectDevice (Manager().GetDeviceNames().size()); // to the host
    Param ("VCA1:InitalGain").setValue (0.3f);
    ASSERT_FALSE (testhost::ControllersOfAPeriod (host).empty());

    AuxBox (1, "ccMsb").setSelectedId (74 + 1, juce::sendNotificationAsync);
    DrainMessages();
    Tick();
    Param ("VCA1:InitalGain").setValue (0.9f);

    const auto sent = testhost::ControllersOfAPeriod (host);
    ASSERT_FALSE (sent.empty());
    for (const auto& m : sent)
        EXPECT_EQ (m.getControllerNumber(), 74);
}

TEST_F (OutputPanelsInEditor, KnobsAndChoicesReachTheirParametersAndMidiObjects)
{
    auto& gain = Child<juce::Slider> (Vca (3), "gain");
    gain.setValue (0.2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (Param ("VCA3:InitalGain").getValue(), 0.2f);

    Child<juce::Slider> (Vca (2), "ctrl").setValue (-0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (Param ("VCA2:CTRLAmount").getValue(), 0.25f);

    Child<juce::ShapeButton> (Vca (4), "power").triggerClick();
    DrainMessages();
    EXPECT_TRUE (Manager().IsTargetActive (3));

    auto& xfade = *dynamic_cast<UIXFade*> (PanelChild ("xfadePanel"));
    Child<juce::Slider> (xfade, "mix").setValue (0.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (Param ("XFADE1:SRCMix").getValue(), 0.75f);

    auto& midiIn = *dynamic_cast<UIMidiIn*> (PanelChild ("midiInPanel"));
    Child<juce::ComboBox> (midiIn, "cc2").setSelectedId (11 + 1, juce::sendNotificationAsync);
    DrainMessages();
    EXPECT_EQ (host.processor->midiIn->GetCcNumber (1), 11);

    // The automation of a knob shows within a tick.
    Param ("VCA3:InitalGain").setValue (0.6f);
    Tick();
    EXPECT_EQ (gain.getValue(), 0.6);
}

TEST_F (OutputPanelsInEditor, FullRefreshShowsTheTargetsAndLeavesThemAsStored)
{
    for (const int outMode : { 0, 1 })
    {
        auto& m = Manager();
        m.SetOutMode (outMode);
        m.SetTargetCcMsb (5, 1);
        m.SetTargetCcLsb (37, 1);
        m.SetTargetRangeMin (10, 1);
        m.SetTargetRangeMax (100, 1);
        m.SetTargetSysEx ("f0 41 xx f7", 1);
        m.SetTargetName ("CUTOFF", 1);

        FullRefresh();

        EXPECT_EQ (m.GetTargetCcMsb (1), 5);
        EXPECT_EQ (m.GetTargetCcLsb (1), 37);
        EXPECT_EQ (m.GetTargetRangeMin (1), 10);
        EXPECT_EQ (m.GetTargetRangeMax (1), 100);
        EXPECT_EQ (m.GetTargetSysEx (1), "f0 41 xx f7");
        EXPECT_EQ (AuxBox (2, "rangeMin").getText(), "10");
        EXPECT_EQ (AuxBox (2, "rangeMax").getText(), "100");
        EXPECT_EQ (AuxBox (2, "ccMsb").getText(), "5");
        EXPECT_EQ (Child<juce::Label> (Vca (2), "title").getText(), "CUTOFF");
    }
}

TEST_F (OutputPanelsInEditor, ChoosingSysExPutsEveryTargetOnTheSevenBitRange)
{
    Manager().SetTargetCcLsb (33, 0); // 14-bit, range 0..16383
    FullRefresh();
    ASSERT_EQ (Manager().GetTargetRangeMax (0), 16383);

    MainEditorPanel& panel = MainPanel();
    panel.ComponentParamChanged (PanelChild ("midiSelectorPanel"), 2, 1.0f);
    Tick();

    for (int target = 0; target < 4; ++target)
    {
        EXPECT_EQ (Manager().GetTargetRangeMin (target), 0) << target;
        EXPECT_EQ (Manager().GetTargetRangeMax (target), 127) << target;
    }

    // Typing a 14-bit range into SysEx MIN/MAX (HI RES still on from the controller format) stays 7-bit.
    Type (ComboText (AuxBox (1, "rangeMax")), "16383");
    DrainMessages();
    EXPECT_EQ (Manager().GetTargetRangeMax (0), 127);
    EXPECT_EQ (AuxBox (1, "rangeMax").getText(), "127");
}

TEST_F (OutputPanelsInEditor, RefreshKeepsTheLiveControllerValues)
{
    const auto* value = host.processor->midiIn->GetCcValueAddress (0);
    const int controller = host.processor->midiIn->GetCcNumber (0);
    host.Process (64, { { 0, juce::MidiMessage::controllerEvent (1, controller, 100) } });
    ASSERT_FLOAT_EQ (*value, 100.0f / 127.0f);

    // As after a state load or when the editor is opened again.
    FullRefresh();
    host.Process (64);
    EXPECT_FLOAT_EQ (*value, 100.0f / 127.0f);

    OpenEditor();
    Tick();
    host.Process (64);
    EXPECT_FLOAT_EQ (*value, 100.0f / 127.0f);
}
// A title as the user types or pastes it into the editor comes back, with the rest of the patch, when
// the host reopens the project. Text pasted from a program that writes a broken encoding can hold code
// points that are no characters (a lone surrogate); such a point is kept as U+FFFD.
TEST_F (OutputPanelsInEditor, TitlesOfAnyTextComeBackWithThePatch)
{
    const auto text = [] (std::initializer_list<juce::juce_wchar> characters)
    {
        juce::String s;
        for (auto c : characters)
            s += juce::String::charToString (c);
        return s;
    };
    struct Case { juce::String typed, stored; };
    const Case cases[] = {
        { juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d e\xcc\x81"),
          juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d E\xcc\x81") },
        { "<a & \"b\">", "<A & \"B\">" },
        { text ({ 'a', 0x200b, 0x9, 'b' }), text ({ 'A', 0x200b, 0x9, 'B' }) },
        { text ({ 'a', 0xd800, 'b', 0xdfff }), text ({ 'A', 0xfffd, 'B', 0xfffd }) },
        { text ({ 'x', 0x10ffff, 0x110000 }), text ({ 'X', 0x10ffff, 0xfffd }) },
    };

    for (const auto& c : cases)
    {
        Param ("VCA2:InitalGain").setValue (0.3f);
        Type (Child<juce::Label> (Vca (2), "title"), c.typed);
        juce::MemoryBlock project;
        host.processor->getStateInformation (project);

        testhost::Host reopened;
        reopened.processor->setStateInformation (project.getData(), (int) project.getSize());
        EXPECT_EQ (reopened.processor->midiOutManager->GetTargetName (1), c.stored) << c.stored;
        EXPECT_FLOAT_EQ (testhost::FindHostParameter (*reopened.processor, "VCA2:InitalGain")->getValue(), 0.3f)
            << "the patch of the project with the title " << c.stored;
    }
}
} // namespace
