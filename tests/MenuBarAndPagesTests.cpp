// The menu bar, the overlay pages and the sequencer's module panel, headless: commands, tab
// clicks, what they paint, what the settings page writes, and the module panel's states.

#include "FileSizeLimit.h"
#include "MenusTestSupport.h"
#include "TempHome.h"

#include "engine/CustomSettingsFile.h"
#include "engine/OlvarinAudioProcessor.h"
#include "ui/frame/About.h"
#include "ui/frame/AudioCVSettings.h"
#include "ui/frame/MainMenuBar.h"
#include "ui/frame/MainSplashScreen.h"
#include "ui/frame/QV_LookAndFeel_V1.h"
#include "ui/panels/UIVX8Module.h"

#include <gtest/gtest.h>

#include <optional>

using namespace menustest;

namespace
{
constexpr juce::uint32 pageColour = 0xff303336;
constexpr juce::uint32 barColour = 0xff202121;
constexpr juce::uint32 wordmarkColour = 0xffaddcee;

// The message box open on the desktop, if any.
juce::AlertWindow* OpenAlert()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            return alert;

    return nullptr;
}

// Closes the open message box as its button would; says whether there was one, and its title.
juce::String DismissAlert()
{
    auto* alert = OpenAlert();

    if (alert == nullptr)
        return {};

    const auto title = alert->getName();
    juce::Component::SafePointer<juce::AlertWindow> dismissed (alert);
    alert->exitModalState (0);
    PumpUntil ([&dismissed] { return dismissed == nullptr; }, 5000);
    DrainMessages();
    return title.isEmpty() ? juce::String ("(untitled)") : title;
}

// Message boxes a test left open.
void CloseMessageBoxes()
{
    for (int i = 0; i < 10 && DismissAlert().isNotEmpty(); ++i)
    {
    }
}

class MenusUiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings page tells of a choice the file could not take in a message box, which the
        // virtual display's missing window manager answers with X errors.
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
            IgnoreXErrors();

        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        savedSwitch = audioCvOutputEnabled.load();
    }

    void TearDown() override
    {
        CloseMessageBoxes();

        // A choice stored puts the switch back and ends any choice the file could not take.
        {
            testhome::TempHome home;
            AudioCVSettings page;
            (savedSwitch ? page.GetCvEnabledButton() : page.GetCvDisabledButton()).triggerClick();
            DrainMessages();
        }

        audioCvOutputEnabled = savedSwitch;
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    QV_LookAndFeel_V1 lookAndFeel;
    bool savedSwitch = false;
};

// Columns of the image in which some pixel has the wordmark's colour.
juce::Range<int> WordmarkColumns (const juce::Image& image, juce::Rectangle<int> area)
{
    int first = -1, last = -1;

    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (Near (image.getPixelAt (x, y), juce::Colour (wordmarkColour), 6))
            {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }

    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

// Whether the lit columns cover left..right to within the pixels the edges antialias into.
::testing::AssertionResult Spans (juce::Range<int> columns, float left, float right)
{
    if (std::abs ((float) columns.getStart() - left) <= 1.5f && std::abs ((float) columns.getEnd() - right) <= 1.5f)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "lit columns " << columns.getStart() << ".." << columns.getEnd();
}
} // namespace

//==============================================================================
TEST_F (MenusUiTest, MenuItemsSendTheirCommandsAndReachThePresetFunctions)
{
    OlvarinAudioProcessor processor;
    MainMenuBar bar (&processor);
    Recorder editor;
    bar.AddListener (&editor);

    juce::AudioProcessor* loadedWith = nullptr;
    juce::AudioProcessor* savedWith = nullptr;
    bar.SetPresetActions ({ [&] (juce::AudioProcessor& p) { loadedWith = &p; },
                            [&] (juce::AudioProcessor& p) { savedWith = &p; } });

    const std::pair<int, const char*> commands[] = {
        { MainMenuBar::settingsItem, "AudioCVSetting" }, { MainMenuBar::resetScaleItem, "ResetUIScale" },
        { MainMenuBar::aboutItem, "About" },
    };

    for (const auto& [item, text] : commands)
    {
        editor.messages.clear();
        bar.RunMenuCommand (item);
        ASSERT_EQ (editor.TextMessages().size(), 1u) << item;
        EXPECT_EQ (editor.TextMessages()[0].text, text);
        EXPECT_EQ (editor.TextMessages()[0].source, &bar);
        EXPECT_EQ (editor.TextMessages()[0].index, 0);
    }

    // A dismissed menu (0) and the preset items send nothing; the preset items start the file choosers.
    editor.messages.clear();
    bar.RunMenuCommand (0);
    bar.RunMenuCommand (MainMenuBar::loadPresetItem);
    EXPECT_EQ (loadedWith, &processor);
    EXPECT_EQ (savedWith, nullptr);
    bar.RunMenuCommand (MainMenuBar::savePresetItem);
    EXPECT_EQ (savedWith, &processor);
    EXPECT_TRUE (editor.TextMessages().empty());

    // The menu as it is shown: the five items in order, with their ids.
    juce::StringArray names;
    juce::Array<int> ids;
    const auto menu = MainMenuBar::BuildMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
        {
            names.add (it.getItem().text);
            ids.add (it.getItem().itemID);
        }
    EXPECT_EQ (names.joinIntoString ("|"), "LOAD PRESET|SAVE PRESET|SETTINGS|RESET UI SCALE|ABOUT");
    EXPECT_EQ (ids, juce::Array<int> ({ 11, 12, 21, 22, 9 }));
}

TEST_F (MenusUiTest, TabClicksSelectTabsOnlyWithinTheirColumnsAndOnlyWithTwoTabs)
{
    MainMenuBar bar (nullptr);
    bar.setBounds (0, 0, 1760, 24);
    Recorder editor;
    bar.AddListener (&editor);

    // A single tab: clicks on either tab do nothing.
    for (const float x : { 250.0f, 400.0f })
        bar.mouseDown (MouseEventOn (bar, { x, 12.0f }, { x, 12.0f }));
    EXPECT_TRUE (editor.TextMessages().empty());
    EXPECT_EQ (bar.GetSelectedTab(), 0);

    bar.SetSeqTabAvailable (true);
    const std::pair<float, const char*> clicks[] = {
        { 204.0f, "ShowOV7391" }, { 203.0f, nullptr }, { 359.0f, "ShowOV7391" }, { 360.0f, "ShowSEQ" },
        { 515.0f, "ShowSEQ" }, { 516.0f, nullptr }, { 100.0f, nullptr },
    };

    for (const auto& [x, expected] : clicks)
    {
        // Start from the other tab so that a selection is visible.
        bar.SetSelectedTab (expected != nullptr && juce::String (expected) == "ShowSEQ" ? 0 : 1);
        const int before = bar.GetSelectedTab();
        editor.messages.clear();
        bar.mouseDown (MouseEventOn (bar, { x, 12.0f }, { x, 12.0f }));

        if (expected == nullptr)
        {
            EXPECT_TRUE (editor.TextMessages().empty()) << x;
            EXPECT_EQ (bar.GetSelectedTab(), before) << x;
        }
        else
        {
            ASSERT_EQ (editor.TextMessages().size(), 1u) << x;
            EXPECT_EQ (editor.TextMessages()[0].text, expected) << x;
            EXPECT_EQ (bar.GetSelectedTab(), juce::String (expected) == "ShowSEQ" ? 1 : 0) << x;
        }
    }

    // A click on the tab already selected is sent again.
    bar.SetSelectedTab (0);
    editor.messages.clear();
    bar.mouseDown (MouseEventOn (bar, { 250.0f, 12.0f }, { 250.0f, 12.0f }));
    EXPECT_EQ (editor.Texts(), juce::StringArray ({ "ShowOV7391" }));
}

TEST_F (MenusUiTest, BarPaintsTabsAndPlacesTheWordmarkAtTheMenuWidth)
{
    MainMenuBar bar (nullptr);
    bar.setBounds (0, 0, 1760, 24);
    bar.SetMenuWidth (840.0f);
    const juce::Colour page (pageColour), bar_ (barColour);

    // Main tab selected, one tab: the first tab shows the page behind, the rest of the bar is dark,
    // the second tab's area included; nothing is painted right of 1152.
    auto image = RenderOver (bar, page, 1300, 24);
    EXPECT_TRUE (Near (image.getPixelAt (250, 20), page));
    EXPECT_TRUE (Near (image.getPixelAt (100, 12), bar_));
    EXPECT_TRUE (Near (image.getPixelAt (470, 20), bar_));
    EXPECT_TRUE (Near (image.getPixelAt (1200, 12), page));
    EXPECT_TRUE (Spans (WordmarkColumns (image, { 400, 0, 600, 24 }), 748.3f, 831.7f));
    EXPECT_FALSE (WordmarkColumns (image, { 266, 0, 44, 24 }).isEmpty());   // bright main caption
    EXPECT_TRUE (WordmarkColumns (image, { 410, 0, 40, 24 }).isEmpty());   // no second caption

    // Caldrin's tab selected before the second tab is available: its shape in the page colour, no caption.
    bar.SetSelectedTab (1);
    image = RenderOver (bar, page, 1300, 24);
    EXPECT_TRUE (Near (image.getPixelAt (470, 20), page));
    EXPECT_TRUE (Near (image.getPixelAt (250, 20), bar_.overlaidWith (juce::Colour (0x73303336))));
    EXPECT_TRUE (WordmarkColumns (image, { 410, 0, 40, 24 }).isEmpty());

    // Both tabs: the selected second tab has the bright caption, the first a dimmed one.
    bar.SetSeqTabAvailable (true);
    image = RenderOver (bar, page, 1300, 24);
    EXPECT_FALSE (WordmarkColumns (image, { 410, 0, 40, 24 }).isEmpty());
    EXPECT_TRUE (WordmarkColumns (image, { 260, 0, 56, 24 }).isEmpty());

    // A wider editor moves the wordmark to the new right end.
    bar.SetMenuWidth (1000.0f);
    image = RenderOver (bar, page, 1300, 24);
    EXPECT_TRUE (Spans (WordmarkColumns (image, { 600, 0, 600, 24 }), 908.3f, 991.7f));
    EXPECT_TRUE (WordmarkColumns (image, { 740, 0, 100, 24 }).isEmpty());
}

//==============================================================================
TEST_F (MenusUiTest, OverlayPlacesThePageAndCloseAndRelaysThePageWithItselfAsSource)
{
    testhome::TempHome home;
    auto overlay = std::make_unique<MainSplashScreen> ("AudioCVSetting");
    overlay->setBounds (0, 0, 840, 718);
    EXPECT_EQ (overlay->GetPageHolder().getBounds(), juce::Rectangle<int> (88, 80, 664, 400));
    EXPECT_EQ (overlay->GetCloseButton().getBounds(), juce::Rectangle<int> (640, 488, 112, 18));
    EXPECT_EQ (overlay->GetCloseButton().getButtonText(), "CLOSE");

    // The editor deletes the overlay while "Close" is being delivered.
    Recorder editor;
    editor.onMessage = [&] (const Message& m) { if (m.text == "Close") overlay.reset(); };
    overlay->AddListener (&editor);

    auto* settings = dynamic_cast<AudioCVSettings*> (overlay->GetPage());
    ASSERT_NE (settings, nullptr);
    settings->GetExternalButton().triggerClick();
    overlay->GetCloseButton().triggerClick();
    DrainMessages();

    EXPECT_EQ (overlay, nullptr);
    ASSERT_EQ (editor.TextMessages().size(), 2u);
    EXPECT_EQ (editor.TextMessages()[0].text, "vx8_ext_window_enable");
    EXPECT_EQ (editor.TextMessages()[1].text, "Close");
    EXPECT_EQ (editor.TextMessages()[0].index, 0);

    // Other keys: About, or nothing but the dimming and CLOSE.
    EXPECT_NE (dynamic_cast<About*> (MainSplashScreen ("About").GetPage()), nullptr);
    EXPECT_EQ (MainSplashScreen ("Nonsense").GetPage(), nullptr);
}

TEST_F (MenusUiTest, AboutShowsTheVersionAndLinksToTheUpdatePageOfTheOneMakerAddress)
{
    About about;
    EXPECT_EQ (about.GetVersionLabel().getText(), "VERSION: 2.0.1");

    const auto url = about.GetUpdateLink().getURL().toString (true);
    EXPECT_TRUE (url.startsWith (About::makerSite)) << url;
    EXPECT_TRUE (url.endsWith ("/olvarin/check_update.php?myversion=2.0.1")) << url;
    EXPECT_EQ (about.GetUpdateLink().getTooltip(), About::makerSite);
    EXPECT_EQ (about.GetUpdateLink().getButtonText(), "CHECK FOR UPDATES");

    // Rendered headless: page colour, the divider and both logos.
    const auto image = about.createComponentSnapshot (about.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (Near (image.getPixelAt (10, 10), juce::Colour (pageColour)));
    EXPECT_FALSE (Near (image.getPixelAt (324, 200), juce::Colour (pageColour)));
    const auto lit = [&] (juce::Rectangle<int> box)
    {
        int count = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                count += Near (image.getPixelAt (x, y), juce::Colour (pageColour)) ? 0 : 1;
        return count;
    };
    EXPECT_GT (lit ({ 105, 85, 140, 26 }), 50);
    EXPECT_GT (lit ({ 125, 160, 98, 137 }), 500);
}

//==============================================================================
namespace
{
juce::XmlElement* ChildOf (juce::XmlElement& root, const char* tag) { return root.getChildByName (tag); }

std::unique_ptr<juce::XmlElement> ReadSettings()
{
    return juce::XmlDocument::parse (GetSettingsFile());
}
} // namespace

TEST_F (MenusUiTest, SettingsPageShowsTheFileAndWritesEachChoiceToItAndTheSwitch)
{
    testhome::TempHome home;

    {
        // No file: DISABLED and INTERNAL.
        AudioCVSettings page;
        EXPECT_TRUE (page.GetCvDisabledButton().getToggleState());
        EXPECT_FALSE (page.GetCvEnabledButton().getToggleState());
        EXPECT_TRUE (page.GetInternalButton().getToggleState());
        EXPECT_FALSE (page.GetExternalButton().getToggleState());
        EXPECT_FALSE (page.GetCvEnabledButton().getClickingTogglesState());
    }

    // A file with a scale already in it keeps it; each written child moves to the end.
    WriteUiScale (1.5f);

    struct Case
    {
        juce::TextButton& (AudioCVSettings::*button)();
        const char* text;
        const char* tag;
        const char* attribute;
        const char* value;
    };
    const Case cases[] = {
        { &AudioCVSettings::GetCvEnabledButton, "audio_cv_enable", "AudioCVState", "Enable", "true" },
        { &AudioCVSettings::GetExternalButton, "vx8_ext_window_enable", "Caldra", "ExtWindow", "1" },
        { &AudioCVSettings::GetCvEnabledButton, "audio_cv_enable", "AudioCVState", "Enable", "true" },   // again: written again
        { &AudioCVSettings::GetCvDisabledButton, "audio_cv_disable", "AudioCVState", "Enable", "false" },
        { &AudioCVSettings::GetInternalButton, "vx8_ext_window_disable", "Caldra", "ExtWindow", "0" },
    };

    AudioCVSettings page;
    Recorder overlay;
    page.AddListener (&overlay);

    for (const auto& c : cases)
    {
        overlay.messages.clear();
        (page.*c.button)().triggerClick();
        DrainMessages();

        ASSERT_EQ (overlay.Texts(), juce::StringArray ({ c.text }));
        EXPECT_EQ (overlay.TextMessages()[0].source, &page);

        const auto document = ReadSettings();
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (document->getTagName(), "OV7391_CUSTOM_SETTINGS");
        ASSERT_NE (ChildOf (*document, "UiScale"), nullptr) << "the page removed a child it does not own";
        EXPECT_EQ (document->getChildElement (document->getNumChildElements() - 1)->getTagName(), c.tag) << c.text;
        EXPECT_EQ (ChildOf (*document, c.tag)->getStringAttribute (c.attribute), c.value) << c.text;

        EXPECT_TRUE ((page.*c.button)().getToggleState()) << c.text;
    }

    EXPECT_FALSE (page.GetCvEnabledButton().getToggleState());
    EXPECT_TRUE (page.GetInternalButton().getToggleState());

    // The switch follows the audio CV pair; a second page shows what the file now holds.
    page.GetCvEnabledButton().triggerClick();
    page.GetExternalButton().triggerClick();
    DrainMessages();
    EXPECT_TRUE (audioCvOutputEnabled.load());
    AudioCVSettings second;
    EXPECT_TRUE (second.GetCvEnabledButton().getToggleState());
    EXPECT_TRUE (second.GetExternalButton().getToggleState());
    page.GetCvDisabledButton().triggerClick();
    DrainMessages();
    EXPECT_FALSE (audioCvOutputEnabled.load());
}

TEST_F (MenusUiTest, SettingsPageLeavesAForeignFileAloneButStillSwitches)
{
    testhome::TempHome home;
    const auto file = GetSettingsFile();
    ASSERT_TRUE (file.create().wasOk());
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<SOMETHING_ELSE Enable=\"x\"/>\n"));
    const auto foreign = file.loadFileAsString();

    AudioCVSettings page;
    Recorder overlay;
    page.AddListener (&overlay);
    audioCvOutputEnabled = false;

    page.GetCvEnabledButton().triggerClick();
    page.GetExternalButton().triggerClick();
    DrainMessages();

    EXPECT_EQ (file.loadFileAsString(), foreign);
    EXPECT_TRUE (audioCvOutputEnabled.load());
    EXPECT_EQ (overlay.Texts(), juce::StringArray ({ "audio_cv_enable", "vx8_ext_window_enable" }));
    EXPECT_TRUE (page.GetCvEnabledButton().getToggleState());
}

// A choice the settings file cannot take (the disk is full, the folder cannot be made) is not passed
// off as stored: the user is told. The audio CV choice still holds in this host process, also for an
// instance added later, which would otherwise take the file's value for every instance: audio CV the
// user just turned off came back on (or the other way round). Once the file takes a choice again,
// later instances read it as before.
TEST_F (MenusUiTest, AChoiceTheSettingsFileCannotTakeIsReportedAndHoldsForInstancesAddedLater)
{
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    struct Case
    {
        const char* what;
        bool fileHolds;     // the audio CV choice in the file
        bool diskFull;      // otherwise a plain file stands where the settings folder belongs
    };
    const Case cases[] = {
        { "a full disk, the file holding ENABLED", true, true },
        { "a full disk, the file holding DISABLED", false, true },
        { "no settings folder", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testhome::TempHome home;
        const auto blocker = home.folder.getChildFile (".config");

        if (c.diskFull)
            WriteAudioCvEnabled (c.fileHolds);
        else
            ASSERT_TRUE (blocker.replaceWithText ("in the way"));

        ASSERT_EQ (ReadAudioCvEnabled(), c.fileHolds);
        const auto first = std::make_unique<OlvarinAudioProcessor> (OlvarinAudioProcessor::Build::Instrument);
        ASSERT_EQ (audioCvOutputEnabled.load(), c.fileHolds);

        const bool chosen = ! c.fileHolds;
        AudioCVSettings page;
        auto& chosenButton = chosen ? page.GetCvEnabledButton() : page.GetCvDisabledButton();

        {
            std::optional<testfiles::FileSizeLimit> full;

            if (c.diskFull)
                ASSERT_TRUE (full.emplace (0).active);

            chosenButton.triggerClick();
            DrainMessages();
            EXPECT_EQ (DismissAlert(), "AUDIO CV SETTINGS") << "the failed write was not reported";

            page.GetExternalButton().triggerClick();
            DrainMessages();
            EXPECT_EQ (DismissAlert(), "VX8 WINDOW") << "the failed write was not reported";
        }

        EXPECT_EQ (ReadAudioCvEnabled(), c.fileHolds);
        EXPECT_EQ (audioCvOutputEnabled.load(), chosen);
        EXPECT_TRUE (chosenButton.getToggleState());

        const auto later = std::make_unique<OlvarinAudioProcessor> (OlvarinAudioProcessor::Build::Instrument);
        EXPECT_EQ (audioCvOutputEnabled.load(), chosen) << "an instance added later undid the choice";
        AudioCVSettings reopened;
        EXPECT_EQ (reopened.GetCvEnabledButton().getToggleState(), chosen) << "the page shows what is not in effect";

        // The file takes the choice again: stored, and read by the next instance.
        blocker.deleteFile();
        chosenButton.triggerClick();
        DrainMessages();
        EXPECT_EQ (DismissAlert(), "");
        ASSERT_EQ (ReadAudioCvEnabled(), chosen);
        WriteAudioCvEnabled (c.fileHolds);
        const auto next = std::make_unique<OlvarinAudioProcessor> (OlvarinAudioProcessor::Build::Instrument);
        EXPECT_EQ (audioCvOutputEnabled.load(), c.fileHolds);
    }
}

TEST_F (MenusUiTest, SettingsButtonsShowTheChosenOneAsAnAccentBlock)
{
    testhome::TempHome home;
    AudioCVSettings page;
    const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);

    // DISABLED is on: an accent block (as the look-and-feel tints it); ENABLED is off: the page's
    // dark pair background shows through its transparent body.
    EXPECT_TRUE (Near (image.getPixelAt (20, 248), juce::Colour (0xff4dc1eb), 20));
    EXPECT_TRUE (Near (image.getPixelAt (104, 248), juce::Colour (pageColour).overlaidWith (juce::Colour (0x3c000000)), 4));
    EXPECT_TRUE (Near (image.getPixelAt (340, 112), juce::Colour (0xff4dc1eb), 20));
}

//==============================================================================
namespace
{
struct ModulePanelView
{
    juce::Label* notAvailable = nullptr;
    juce::TextButton* show = nullptr;
    juce::ComboBox* combo = nullptr;
    juce::Label* seq = nullptr;

    explicit ModulePanelView (UIVX8Module& panel)
    {
        for (auto* child : panel.getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child))
                (label->getText() == "SEQ" ? seq : notAvailable) = label;
            else if (auto* button = dynamic_cast<juce::TextButton*> (child))
                show = button;
            else if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                combo = box;
        }
    }
};
} // namespace

TEST_F (MenusUiTest, ModulePanelShowsEachStateAsItsRowSays)
{
    UIVX8Module panel;
    panel.setBounds (752, 8, 80, 328);
    ModulePanelView view (panel);
    ASSERT_TRUE (view.notAvailable && view.show && view.combo && view.seq);
    EXPECT_EQ (view.notAvailable->getText(), "VX8 NOT \nAVAILABLE");
    EXPECT_EQ (view.combo->getTextWhenNothingSelected(), "VX8");

    struct Row
    {
        int state;
        bool extWindow;
        bool labelVisible, comboVisible, loadEnabled, unloadEnabled, showVisible;
        const char* showText;
        juce::uint32 comboBackground;
        bool windowShown;
    };
    const Row rows[] = {
        { 0, false, true, false, true, true, false, "SHOW", 0, false },
        { 1, false, false, true, true, false, false, "SHOW", 0xff3b3f44, false },
        { 2, false, false, true, false, true, false, "SHOW", 0xff4dc1eb, false },
        { 3, false, false, true, false, true, false, "HIDE", 0xff4dc1eb, true },   // panel mode: never a SHOW button
        { 2, true, false, true, false, true, true, "SHOW", 0xff4dc1eb, false },
        { 3, true, false, true, false, true, true, "HIDE", 0xff4dc1eb, true },
        { 1, true, false, true, true, false, false, "HIDE", 0xff3b3f44, false },
    };

    for (const auto& r : rows)
    {
        panel.SetExternalWindowMode (r.extWindow);
        panel.SetModuleState (r.state, true);
        const auto where = "state " + std::to_string (r.state) + (r.extWindow ? " ext" : " panel");

        EXPECT_EQ (panel.GetModuleState(), r.state) << where;
        EXPECT_EQ (view.notAvailable->isVisible(), r.labelVisible) << where;
        EXPECT_EQ (view.combo->isVisible(), r.comboVisible) << where;
        EXPECT_TRUE (view.seq->isVisible()) << where;
        EXPECT_EQ (view.show->isVisible(), r.showVisible) << where;
        EXPECT_EQ (panel.IsWindowShown(), r.windowShown) << where;

        if (r.state != 0)
        {
            EXPECT_EQ (view.combo->isItemEnabled (UIVX8Module::loadItem), r.loadEnabled) << where;
            EXPECT_EQ (view.combo->isItemEnabled (UIVX8Module::unloadItem), r.unloadEnabled) << where;
            EXPECT_EQ (view.combo->findColour (juce::ComboBox::backgroundColourId).getARGB(), r.comboBackground) << where;
            EXPECT_EQ (view.combo->getSelectedId(), 0) << where;
        }

        if (r.showVisible)
        {
            EXPECT_EQ (view.show->getButtonText(), r.showText) << where;
        }
    }

    // Out of range: stored, nothing else changes.
    panel.SetModuleState (7, false);
    EXPECT_EQ (panel.GetModuleState(), 7);
    EXPECT_TRUE (view.combo->isVisible());
}

TEST_F (MenusUiTest, ModulePanelSendsLoadUnloadShowAndHide)
{
    UIVX8Module panel;
    panel.setBounds (752, 8, 80, 328);
    ModulePanelView view (panel);
    Recorder mainPanel;
    panel.AddListener (&mainPanel);
    panel.SetModuleState (UIVX8Module::available, true);

    // LOAD: loaded look at once, before the sequencer exists; the combo shows "VX8" again.
    view.combo->setSelectedId (UIVX8Module::loadItem, juce::sendNotificationSync);
    EXPECT_EQ (mainPanel.Texts(), juce::StringArray ({ "LoadVX8" }));
    EXPECT_EQ (mainPanel.TextMessages()[0].source, &panel);
    EXPECT_EQ (panel.GetModuleState(), 2);
    EXPECT_EQ (view.combo->getSelectedId(), 0);
    EXPECT_FALSE (view.combo->isItemEnabled (UIVX8Module::loadItem));
    EXPECT_EQ (view.combo->findColour (juce::ComboBox::backgroundColourId).getARGB(), 0xff4dc1ebu);

    // A mode change alone shows nothing new; the next state change does.
    panel.SetExternalWindowMode (true);
    EXPECT_FALSE (view.show->isVisible());
    panel.SetModuleState (2, true);
    EXPECT_TRUE (view.show->isVisible());

    // SHOW twice before the editor answers: the second click asks to hide.
    mainPanel.messages.clear();
    view.show->triggerClick();
    DrainMessages();
    view.show->triggerClick();
    DrainMessages();
    EXPECT_EQ (mainPanel.Texts(), juce::StringArray ({ "ShowVX8", "HideVX8" }));
    EXPECT_EQ (view.show->getButtonText(), "SHOW");

    mainPanel.messages.clear();
    view.combo->setSelectedId (UIVX8Module::unloadItem, juce::sendNotificationSync);
    EXPECT_EQ (mainPanel.Texts(), juce::StringArray ({ "UnloadVX8" }));
    EXPECT_EQ (panel.GetModuleState(), 1);
    EXPECT_FALSE (view.show->isVisible());
}
