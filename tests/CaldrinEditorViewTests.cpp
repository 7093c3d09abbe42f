// The stand-in sequencer's real editor (a hosted VST3 view) shown by the plug-in's editor under a
// display: inside the editor in place of the main page and in a window of its own, at scales 1 and 2,
// switched between the two, unloaded while shown, and the editor closed while the window is open.
// The commands come the way the user gives them: module panel, menu tabs, settings page, close button.

#include "EditorTestSupport.h"
#include "MenusTestSupport.h"

#include "engine/CaldrinPlugin.h"
#include "engine/OlvarinAudioProcessor.h"
#include "ui/frame/AudioCVSettings.h"
#include "ui/frame/MainMenuBar.h"
#include "ui/frame/MainSplashScreen.h"
#include "ui/frame/VX8Component.h"
#include "ui/frame/VX8Window.h"
#include "ui/panels/UIVX8Module.h"

using namespace menustest;

namespace
{
class CaldrinViews : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        if (! HasDisplay())
            GTEST_SKIP() << "needs an X display";

        Caldrin().SetSearchFolderForTests (juce::File (OLVARIN_PLUGIN_DIR).getChildFile (BundleFolder()));
        Caldrin().SetWarningPresenter ([this] (const juce::String&, const juce::String&) { ++warnings; });

        if (! Caldrin().IsPluginFileAvailable())
            GTEST_SKIP() << "the stand-in sequencer is not built";
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        CloseEditor();
        holder.reset();
        DrainMessages();
        Caldrin().UnloadPlugin();
    }

    // The folder of the built sequencer bundles of the format this fixture's processor hosts.
    virtual const char* BundleFolder() const { return "VST3"; }

    CaldrinPlugin& Caldrin() const { return *host.processor->caldrinHost; }

    // The editor as a host shows it: the first child of a holder on the desktop, so that the hosted
    // view has a window to live in and popup menus find the scaled design.
    OlvarinAudioProcessorEditor& Open()
    {
        auto& e = OpenEditor();
        holder = std::make_unique<juce::Component>();
        holder->setSize (2100, 1300);
        holder->addAndMakeVisible (e);
        holder->addToDesktop (0);
        holder->setVisible (true);
        e.timerCallback();   // the main panel's first refresh sets the module panel's state
        return e;
    }

    UIVX8Module& Module() const { return *MainPanel().GetVX8Module(); }
    MainMenuBar& Bar() const { return *Editor().GetMenuBar(); }

    juce::ComboBox& LoadCombo() const
    {
        for (auto* child : Module().getChildren())
            if (auto* box = dynamic_cast<juce::ComboBox*> (child))
                return *box;
        throw std::runtime_error ("no combo box");
    }

    juce::TextButton& ShowButton() const
    {
        for (auto* child : Module().getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                return *button;
        throw std::runtime_error ("no button");
    }

    // LOAD from the module panel, then the creation's completion.
    bool LoadFromModulePanel()
    {
        LoadCombo().setSelectedId (UIVX8Module::loadItem, juce::sendNotificationSync);
        return PumpUntil ([this] { return Caldrin().IsLoaded() || warnings > 0; }) && Caldrin().IsLoaded();
    }

    void Unload() { LoadCombo().setSelectedId (UIVX8Module::unloadItem, juce::sendNotificationSync); }

    VX8Component* Panel() const { return dynamic_cast<VX8Component*> (Editor().findChildWithID ("hostedPanel")); }

    VX8Window* Window() const
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* w = dynamic_cast<VX8Window*> (juce::Desktop::getInstance().getComponent (i)))
                return w;
        return nullptr;
    }

    float Hosted (const juce::String& name) const
    {
        if (auto* instance = Caldrin().GetInstance())
            for (auto* p : instance->getParameters())
                if (p->getName (100) == name)
                    return p->getValue();
        return -1.0f;
    }

    void ClickTab (float x) { Bar().mouseDown (MouseEventOn (Bar(), { x, 12.0f }, { x, 12.0f })); }

    // The host's content scale set before the sequencer's page is shown, then changed while it is.
    void ExpectTheSequencerFillsItsPageAtHostScales()
    {
        auto& editor = Open();
        editor.setScaleFactor (2.0f);
        ASSERT_TRUE (LoadFromModulePanel());
        ASSERT_NE (Panel(), nullptr);

        for (const auto hostScale : { 2.0f, 1.5f, 1.0f, 1.25f })
        {
            editor.setScaleFactor (hostScale);
            ASSERT_TRUE (Panel()->isVisible());
            ASSERT_EQ (Panel()->getNumChildComponents(), 1);
            const auto page = Panel()->getScreenBounds();
            // An LV2 editor takes its new size on a later message.
            PumpUntil ([&] { return Panel()->getChildComponent (0)->getScreenBounds() == page; }, 3000);
            EXPECT_EQ (page.getWidth(), juce::roundToInt (1000 * hostScale)) << "host scale " << hostScale;
            EXPECT_EQ (Panel()->getChildComponent (0)->getScreenBounds().toString(), page.toString()) << "host scale " << hostScale;
        }

        DrainMessages();
    }

    // A choice on the settings page, clicked as the user does.
    void ChooseWindowMode (bool external)
    {
        Editor().ComponentTextParamChanged (&Bar(), 0, "AudioCVSetting");
        auto* page = dynamic_cast<AudioCVSettings*> (Editor().GetOverlay()->GetPage());
        ASSERT_NE (page, nullptr);
        (external ? page->GetExternalButton() : page->GetInternalButton()).triggerClick();
        DrainMessages();
        Editor().GetOverlay()->GetCloseButton().triggerClick();
        DrainMessages();
        ASSERT_EQ (Editor().GetOverlay(), nullptr);
    }

    void ExpectMainPage (int width, int height)
    {
        EXPECT_EQ (Editor().getWidth(), width);
        EXPECT_EQ (Editor().getHeight(), height);
        EXPECT_TRUE (MainPanel().isVisible());
        EXPECT_EQ (Bar().GetSelectedTab(), 0);
        EXPECT_NEAR (Bar().GetMenuWidth(), 840.0f, 0.01f);
    }

    int warnings = 0;
    std::unique_ptr<juce::Component> holder;
};

// The processor created as the LV2 builds create it, so that it hosts the sequencer's LV2 bundle.
struct NextPluginIsLv2
{
    NextPluginIsLv2() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2); }
};

class CaldrinLv2Views : private NextPluginIsLv2, public CaldrinViews
{
protected:
    CaldrinLv2Views() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }

    const char* BundleFolder() const override { return "LV2"; }

    // Whether the sequencer's editor shows its own view: an LV2 editor that never got its view shows
    // only its black backdrop.
    bool ShowsItsView() const
    {
        auto* shown = Caldrin().GetInstance() != nullptr ? Caldrin().GetInstance()->getActiveEditor() : nullptr;
        return shown != nullptr && shown->isShowing() && shown->getNumChildComponents() > 0
               && shown->getChildComponent (0)->isShowing();
    }
};
} // namespace

// JUCE's LV2 editors take their view in only when they join a hierarchy that is on screen.
TEST_F (CaldrinLv2Views, TheLv2SequencerShowsItsViewInThePanelAndInTheWindow)
{
    Open();
    ASSERT_TRUE (LoadFromModulePanel()) << "panel mode";
    ASSERT_NE (Panel(), nullptr);
    EXPECT_TRUE (Panel()->isVisible());
    EXPECT_TRUE (ShowsItsView()) << "first showing in the panel";

    ClickTab (280.0f);
    ClickTab (437.0f);
    EXPECT_TRUE (ShowsItsView()) << "shown again in the panel";

    ChooseWindowMode (true);
    ShowButton().triggerClick();
    DrainMessages();
    ASSERT_NE (Window(), nullptr);
    EXPECT_TRUE (Window()->isVisible());
    EXPECT_TRUE (ShowsItsView()) << "in the window";
}

TEST_F (CaldrinViews, PanelAtScalesOneAndTwoSwitchedWithTheTabsAndUnloadedWhileShown)
{
    auto& editor = Open();
    ASSERT_EQ (Module().GetModuleState(), UIVX8Module::available);

    // LOAD in panel mode: the sequencer's editor replaces the main page below the menu bar.
    ASSERT_TRUE (LoadFromModulePanel());
    auto* panel = Panel();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 24, 1000, 600));
    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 624);
    EXPECT_FALSE (MainPanel().isVisible());
    EXPECT_TRUE (Bar().IsSeqTabAvailable());
    EXPECT_EQ (Bar().GetSelectedTab(), 1);
    EXPECT_NEAR (Bar().GetMenuWidth(), 1000.0f, 0.01f);
    EXPECT_FLOAT_EQ (Hosted ("OvUIScale"), 0.5f);
    EXPECT_FLOAT_EQ (Hosted ("OvExtWindow"), 0.0f);
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedHidden);
    ASSERT_EQ (panel->getNumChildComponents(), 1);
    EXPECT_EQ (panel->getChildComponent (0), Caldrin().GetInstance()->getActiveEditor());

    // Back and forth with the tabs.
    ClickTab (250.0f);
    ExpectMainPage (840, 718);
    EXPECT_EQ (Caldrin().GetInstance()->getActiveEditor(), nullptr);
    ClickTab (400.0f);
    EXPECT_EQ (editor.getHeight(), 624);
    ClickTab (250.0f);
    ExpectMainPage (840, 718);

    // Scale 2, then the sequencer's page: its size at scale 1 stays as first measured.
    editor.setSize (1680, 1436);
    EXPECT_FLOAT_EQ (editor.GetCurrentScale(), 2.0f);
    ClickTab (400.0f);
    EXPECT_FLOAT_EQ (Hosted ("OvUIScale"), 1.0f);
    EXPECT_EQ (Panel()->getBounds(), juce::Rectangle<int> (0, 48, 2000, 1200));
    EXPECT_EQ (editor.getWidth(), 2000);
    EXPECT_EQ (editor.getHeight(), 1248);
    EXPECT_FLOAT_EQ (editor.GetCurrentScale(), 2.0f);
    EXPECT_NEAR (Bar().GetMenuWidth(), 1000.0f, 0.01f);
    DrainMessages();

    // The menu brings the main page back whatever it then does; RESET UI SCALE goes to scale 1.
    editor.ComponentTextParamChanged (&Bar(), 0, "ResetUIScale");
    ExpectMainPage (840, 718);
    EXPECT_FLOAT_EQ (Hosted ("OvUIScale"), 0.5f);

    // Unloaded while shown: the editor gets its size back and the sequencer's page goes.
    ClickTab (400.0f);
    EXPECT_EQ (editor.getHeight(), 624);
    Unload();
    EXPECT_FALSE (Caldrin().IsLoaded());
    EXPECT_EQ (Panel(), nullptr);
    ExpectMainPage (840, 718);
    EXPECT_FALSE (Bar().IsSeqTabAvailable());
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::available);
    DrainMessages();
}

// A host on a high-density display scales the whole editor (its content scale); the sequencer's view
// is a window of its own inside the page, which no transform reaches: it fills its page all the same,
// whether the host's scale came before the page was shown or changes while it is.
TEST_F (CaldrinViews, AHostsContentScaleFillsTheSequencersPage)
{
    ExpectTheSequencerFillsItsPageAtHostScales();
}

TEST_F (CaldrinLv2Views, AHostsContentScaleFillsTheSequencersPage)
{
    ExpectTheSequencerFillsItsPageAtHostScales();
}

// The page is as large as the sequencer's view whatever scale the user left the editor at: the size
// at scale 1 is the view's divided by the scale, and multiplied back it could fall a hair short and
// lose the view's last column or row of pixels (at about one editor width in seven).
TEST_F (CaldrinViews, TheSequencersPageIsAsLargeAsItsViewAtEveryEditorScale)
{
    for (const int width : { 497, 512, 631, 840, 1260 })
    {
        auto& editor = Open();
        editor.setSize (width, juce::roundToInt ((float) width * 718.0f / 840.0f));
        ASSERT_EQ (editor.getWidth(), width);
        ASSERT_TRUE (LoadFromModulePanel()) << "editor width " << width;
        ASSERT_NE (Panel(), nullptr);
        ASSERT_EQ (Panel()->getNumChildComponents(), 1);

        const auto view = Panel()->getChildComponent (0)->getBounds();
        EXPECT_EQ (Panel()->getLocalBounds().toString(), view.toString()) << "editor width " << width;
        EXPECT_EQ (editor.getLocalBounds().getBottom(), Panel()->getBottom()) << "editor width " << width;
        EXPECT_EQ (editor.getWidth(), Panel()->getWidth()) << "editor width " << width;

        Unload();
        ASSERT_FALSE (Caldrin().IsLoaded());
        CloseEditor();
        holder.reset();
        DrainMessages();
    }
}

// A host that resizes the window asks the editor's constrainer first (a VST3 host; an LV2 host's size
// is fitted to it): the sequencer's page keeps its size, the main page its proportions.
TEST_F (CaldrinViews, AHostsResizeKeepsTheSequencersPageAtItsSize)
{
    auto& editor = Open();
    ASSERT_TRUE (LoadFromModulePanel());
    ASSERT_EQ (editor.getWidth(), 1000);
    ASSERT_EQ (editor.getHeight(), 624);

    const auto offer = [&editor] (int width, int height)
    {
        editor.getConstrainer()->setBoundsForComponent (&editor, editor.getBounds().withSize (width, height),
                                                        false, false, true, true);
        return juce::Point<int> (editor.getWidth(), editor.getHeight());
    };

    for (const auto& size : { juce::Point<int> (1200, 624), juce::Point<int> (1000, 900), juce::Point<int> (700, 500) })
        EXPECT_EQ (offer (size.x, size.y), juce::Point<int> (1000, 624)) << "offered " << size.toString();

    EXPECT_EQ (Panel()->getBounds(), juce::Rectangle<int> (0, 24, 1000, 600));

    ClickTab (250.0f);
    ExpectMainPage (840, 718);
    const auto grown = offer (1000, 624);
    EXPECT_GT (grown.x, 840);
    EXPECT_NEAR ((double) grown.x / grown.y, 840.0 / 718.0, 0.005);
    EXPECT_FLOAT_EQ (editor.GetCurrentScale(), (float) grown.x / 840.0f);
    DrainMessages();
}

TEST_F (CaldrinViews, TheMenuPopupReturnsToTheMainPageAndOpensInsideTheScaledDesign)
{
    auto& editor = Open();
    ASSERT_TRUE (LoadFromModulePanel());
    ASSERT_EQ (editor.getHeight(), 624);

    auto& label = Bar().GetMenuLabel();
    auto* content = editor.GetContentComponent();
    const int childrenBefore = content->getNumChildComponents();
    Bar().mouseDown (MouseEventOn (label, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    ExpectMainPage (840, 718);

    // The popup is a child of the scaled content; dismissed, it does nothing more.
    EXPECT_EQ (content->getNumChildComponents(), childrenBefore + 1);
    juce::PopupMenu::dismissAllActiveMenus();
    PumpMessages (100);
    EXPECT_EQ (editor.GetOverlay(), nullptr);
    ExpectMainPage (840, 718);
}

TEST_F (CaldrinViews, WindowOpensClosesAndReopensWhereItWasAndFollowsTheScale)
{
    WriteSettings ("<Caldra ExtWindow=\"1\"/>");
    auto& editor = Open();
    ASSERT_TRUE (editor.IsExtWindowMode());

    // LOAD in window mode: the window opens and the module offers HIDE.
    ASSERT_TRUE (LoadFromModulePanel());
    auto* window = Window();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Caldrin");
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getContentComponent()->getWidth(), 1000);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 600);
    EXPECT_FLOAT_EQ (Hosted ("OvExtWindow"), 1.0f);
    EXPECT_FLOAT_EQ (Hosted ("OvUIScale"), 0.5f);
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedShown);
    EXPECT_EQ (ShowButton().getButtonText(), "HIDE");
    EXPECT_FALSE (Bar().IsSeqTabAvailable());
    ExpectMainPage (840, 718);

    // Moved, then closed with its close button: hidden at once, deleted on the next message.
    window->setTopLeftPosition (37, 41);
    const auto placed = window->getBounds();
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedHidden);
    EXPECT_EQ (ShowButton().getButtonText(), "SHOW");
    DrainMessages();
    EXPECT_EQ (Window(), nullptr);
    EXPECT_EQ (Caldrin().GetInstance()->getActiveEditor(), nullptr);

    // SHOW at scale 2: where it was, and the sequencer hears the new scale.
    editor.setSize (1680, 1436);
    ShowButton().triggerClick();
    DrainMessages();
    window = Window();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getPosition(), placed.getPosition());
    EXPECT_FLOAT_EQ (Hosted ("OvUIScale"), 1.0f);
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedShown);

    // Released resizer: the window hears the scale the editor now has.
    editor.setSize (840, 718);
    editor.mouseUp (MouseEventOn (*editor.GetResizer(), { 4.0f, 4.0f }, { 4.0f, 4.0f }));
    EXPECT_FLOAT_EQ (Hosted ("OvUIScale"), 0.5f);

    // HIDE from the module panel.
    ShowButton().triggerClick();
    DrainMessages();
    EXPECT_EQ (Window(), nullptr);
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedHidden);

    // A close that is still on its way when a new window opens leaves the new window alone.
    ShowButton().triggerClick();
    DrainMessages();
    Window()->closeButtonPressed();
    ShowButton().triggerClick();
    DrainMessages();
    ASSERT_NE (Window(), nullptr);
    EXPECT_TRUE (Window()->isVisible());
    EXPECT_EQ (Window()->getContentComponent(), Caldrin().GetInstance()->getActiveEditor());

    // Unloaded while the window shows it.
    Unload();
    DrainMessages();
    EXPECT_EQ (Window(), nullptr);
    EXPECT_FALSE (Caldrin().IsLoaded());
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::available);
}

// EXTERNAL chosen again while the window shows the sequencer: the window stays open, so the module's
// button goes on reading HIDE, and closes it.
TEST_F (CaldrinViews, ChoosingTheWindowModeAgainWhileTheWindowIsOpenKeepsItsHideButton)
{
    WriteSettings ("<Caldra ExtWindow=\"1\"/>");
    auto& editor = Open();
    ASSERT_TRUE (LoadFromModulePanel());
    ASSERT_NE (Window(), nullptr);

    ChooseWindowMode (true);
    ASSERT_NE (Window(), nullptr);
    EXPECT_TRUE (Window()->isVisible());
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedShown);
    EXPECT_TRUE (ShowButton().isVisible());
    EXPECT_EQ (ShowButton().getButtonText(), "HIDE");

    ShowButton().triggerClick();
    DrainMessages();
    EXPECT_EQ (Window(), nullptr);
    EXPECT_EQ (ShowButton().getButtonText(), "SHOW");

    // A window closed by its close button, still waiting to be deleted, counts as closed.
    ShowButton().triggerClick();
    DrainMessages();
    ASSERT_NE (Window(), nullptr);
    Window()->closeButtonPressed();
    editor.ComponentTextParamChanged (&Bar(), 0, "AudioCVSetting");
    editor.ComponentTextParamChanged (editor.GetOverlay(), 0, "vx8_ext_window_enable");
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedHidden);
    EXPECT_EQ (ShowButton().getButtonText(), "SHOW");
}

TEST_F (CaldrinViews, SwitchingBetweenPanelAndWindowNeverSharesTheSequencerEditor)
{
    auto& editor = Open();
    ASSERT_TRUE (LoadFromModulePanel());
    ASSERT_NE (Panel(), nullptr);
    EXPECT_EQ (editor.getHeight(), 624);

    // To window mode: the panel goes, the module offers SHOW, the second tab goes.
    ChooseWindowMode (true);
    EXPECT_EQ (Panel(), nullptr);
    ExpectMainPage (840, 718);
    EXPECT_FALSE (Bar().IsSeqTabAvailable());
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedHidden);
    EXPECT_TRUE (ShowButton().isVisible());
    EXPECT_EQ (Caldrin().GetInstance()->getActiveEditor(), nullptr);

    ShowButton().triggerClick();
    DrainMessages();
    ASSERT_NE (Window(), nullptr);
    EXPECT_FLOAT_EQ (Hosted ("OvExtWindow"), 1.0f);

    // Back to panel mode: the window goes, the tab comes back and shows the sequencer in the panel.
    ChooseWindowMode (false);
    DrainMessages();
    EXPECT_EQ (Window(), nullptr);
    EXPECT_TRUE (Bar().IsSeqTabAvailable());
    EXPECT_FALSE (ShowButton().isVisible());
    ClickTab (400.0f);
    ASSERT_NE (Panel(), nullptr);
    EXPECT_EQ (editor.getHeight(), 624);
    EXPECT_FLOAT_EQ (Hosted ("OvExtWindow"), 0.0f);

    // And to window mode again while the panel shows it: the window opens centred, not where the
    // last one was.
    ChooseWindowMode (true);
    ShowButton().triggerClick();
    DrainMessages();
    ASSERT_NE (Window(), nullptr);
    const auto area = Window()->getParentMonitorArea();
    EXPECT_NEAR (Window()->getBounds().getCentreX(), area.getCentreX(), 2);
    EXPECT_EQ (Window()->getContentComponent(), Caldrin().GetInstance()->getActiveEditor());
}

TEST_F (CaldrinViews, ClosingTheEditorWhileTheWindowIsOpenTakesTheWindowAlong)
{
    WriteSettings ("<Caldra ExtWindow=\"1\"/>");
    Open();
    ASSERT_TRUE (LoadFromModulePanel());
    ASSERT_NE (Window(), nullptr);

    // Its close button was pressed just before: the deferred close finds no editor and does nothing.
    Window()->closeButtonPressed();
    CloseEditor();
    EXPECT_EQ (Window(), nullptr);
    DrainMessages();

    // The sequencer forgot its editor and can show one again in the next editor.
    EXPECT_TRUE (Caldrin().IsLoaded());
    EXPECT_EQ (Caldrin().GetInstance()->getActiveEditor(), nullptr);
    Open();
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedHidden);
    ShowButton().triggerClick();
    DrainMessages();
    EXPECT_NE (Window(), nullptr);
    CloseEditor();
    EXPECT_EQ (Window(), nullptr);
}

TEST_F (CaldrinViews, AFailedLoadPutsTheModulePanelBackToLoad)
{
    // A bundle of the right name that holds no plug-in.
    const auto folder = home.folder.getChildFile ("plugins");
    ASSERT_TRUE (folder.getChildFile ("QV_Caldrin.vst3").createDirectory().wasOk());
    Caldrin().SetSearchFolderForTests (folder);
    ASSERT_TRUE (Caldrin().IsPluginFileAvailable());

    auto& editor = Open();
    LoadCombo().setSelectedId (UIVX8Module::loadItem, juce::sendNotificationSync);
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedHidden);
    ASSERT_TRUE (PumpUntil ([this] { return warnings > 0; }));
    EXPECT_FALSE (Caldrin().IsLoaded());

    editor.timerCallback();
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::available);
    EXPECT_EQ (Panel(), nullptr);
    ExpectMainPage (840, 718);
}

TEST_F (CaldrinViews, ASequencerThatAStateLoadBringsBackAfterAnUnloadShowsInTheModulePanel)
{
    auto& editor = Open();
    ASSERT_TRUE (LoadFromModulePanel());
    DrainMessages();

    juce::MemoryBlock withSequencer;
    host.processor->getStateInformation (withSequencer);

    Unload();
    ASSERT_FALSE (Caldrin().IsLoaded());
    ASSERT_EQ (Module().GetModuleState(), UIVX8Module::available);

    // A preset or a host's restore that holds the sequencer loads it again.
    host.processor->setStateInformation (withSequencer.getData(), (int) withSequencer.getSize());
    ASSERT_TRUE (PumpUntil ([this] { return Caldrin().IsLoaded() || warnings > 0; }));
    ASSERT_TRUE (Caldrin().IsLoaded());

    editor.timerCallback();
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedHidden);
    EXPECT_TRUE (Bar().IsSeqTabAvailable());
    ClickTab (400.0f);
    ASSERT_NE (Panel(), nullptr);
    EXPECT_EQ (editor.getHeight(), 624);
}

// The usual way the sequencer comes back: a project restored before its editor is opened. Its tab is
// then offered before its page was ever shown, and unloading must take that tab away too.
TEST_F (CaldrinViews, UnloadingASequencerWhosePageWasNeverShownTakesItsTabAway)
{
    Open();
    ASSERT_TRUE (LoadFromModulePanel());
    DrainMessages();
    juce::MemoryBlock withSequencer;
    host.processor->getStateInformation (withSequencer);
    CloseEditor();
    Caldrin().UnloadPlugin();

    host.processor->setStateInformation (withSequencer.getData(), (int) withSequencer.getSize());
    ASSERT_TRUE (PumpUntil ([this] { return Caldrin().IsLoaded() || warnings > 0; }));
    auto& editor = Open();
    ASSERT_TRUE (Bar().IsSeqTabAvailable());
    ASSERT_EQ (Panel(), nullptr);

    Unload();
    EXPECT_FALSE (Caldrin().IsLoaded());
    EXPECT_FALSE (Bar().IsSeqTabAvailable());

    // A click where the tab was neither selects it nor leaves the main page.
    ClickTab (432.0f);
    DrainMessages();
    editor.timerCallback();
    EXPECT_EQ (Bar().GetSelectedTab(), 0);
    ExpectMainPage (840, 718);
}

TEST_F (CaldrinViews, UnloadChosenWhileTheSequencerIsStillLoadingWins)
{
    auto& editor = Open();
    LoadCombo().setSelectedId (UIVX8Module::loadItem, juce::sendNotificationSync);
    ASSERT_TRUE (Caldrin().IsLoading());
    Unload();
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::available);

    ASSERT_TRUE (PumpUntil ([this] { return ! Caldrin().IsLoading(); }));
    DrainMessages();
    editor.timerCallback();
    EXPECT_FALSE (Caldrin().IsLoaded());
    EXPECT_EQ (Panel(), nullptr);
    ExpectMainPage (840, 718);
    EXPECT_FALSE (Bar().IsSeqTabAvailable());
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::available);
    EXPECT_EQ (warnings, 0);

    // Asked for again while the abandoned creation runs, the sequencer loads and shows after all.
    LoadCombo().setSelectedId (UIVX8Module::loadItem, juce::sendNotificationSync);
    Unload();
    LoadCombo().setSelectedId (UIVX8Module::loadItem, juce::sendNotificationSync);
    ASSERT_TRUE (PumpUntil ([this] { return Caldrin().IsLoaded() || warnings > 0; }));
    EXPECT_NE (Panel(), nullptr);
    EXPECT_EQ (Module().GetModuleState(), UIVX8Module::loadedHidden);
}

TEST_F (CaldrinViews, APageOpenedWhileTheSequencerLoadsCanStillBeClosed)
{
    auto& editor = Open();
    LoadCombo().setSelectedId (UIVX8Module::loadItem, juce::sendNotificationSync);
    editor.ComponentTextParamChanged (&Bar(), 0, "About");
    ASSERT_NE (editor.GetOverlay(), nullptr);

    ASSERT_TRUE (PumpUntil ([this] { return Caldrin().IsLoaded() || warnings > 0; }));
    ASSERT_NE (Panel(), nullptr);

    // The sequencer's page came up: a page still open must not sit under it with its CLOSE button
    // (and the menu bar it covers) out of reach.
    if (auto* overlay = editor.GetOverlay())
    {
        auto& close = overlay->GetCloseButton();
        const auto centre = editor.getLocalPoint (&close, close.getLocalBounds().getCentre());
        EXPECT_EQ (editor.getComponentAt (centre), &close);
    }
}
