// The editor shell as a host opens it: size and scale, the resizer and the stored scale, the backdrop's
// colours, the text commands that end here, the look-and-feel's lifetime, and opening and closing while
// blocks run on another thread.

#include "EditorTestSupport.h"
#include "MessageLoop.h"
#include "TestDisplay.h"
#include "TestMouse.h"

#include "engine/OlvarinAudioProcessor.h"
#include "ui/frame/MainMenuBar.h"
#include "ui/frame/AudioCVSettings.h"
#include "ui/frame/MainSplashScreen.h"
#include "ui/frame/QV_LookAndFeel_V1.h"
#include "ui/panels/UIMidiSelector.h"
#include "ui/panels/UIVX8Module.h"
#include "engine/CaldrinPlugin.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using editortest::EditorFixture;
using testmouse::MouseEventOn;

// What the resizer allows on the display the test runs with: the user area's width and 90 % of its
// height, or twice the design size without a display.
float ExpectedMaximumScale()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return juce::jmin ((float) display->userArea.getWidth() / 840.0f,
                           (float) (int) ((float) display->userArea.getHeight() * 0.9f) / 718.0f);
    return 2.0f;
}

juce::Image Snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

::testing::AssertionResult Near (juce::Colour actual, juce::uint32 expected, int tolerance = 3)
{
    const juce::Colour e (expected);
    const int diffs[] = { actual.getRed() - e.getRed(), actual.getGreen() - e.getGreen(), actual.getBlue() - e.getBlue() };

    for (const int d : diffs)
        if (std::abs (d) > tolerance)
            return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                                 << e.toDisplayString (true);

    return ::testing::AssertionSuccess();
}

double StoredFactor()
{
    const auto document = juce::parseXML (GetSettingsFile());

    if (document == nullptr)
        return -1.0;

    const auto* child = document->getChildByName ("UiScale");
    return child != nullptr ? child->getDoubleAttribute ("Factor", -1.0) : -1.0;
}

// Drags the corner resizer by (dx, dy) of its own (scaled) pixels and lets go, as the mouse does.
void DragResizer (OlvarinAudioProcessorEditor& editor, float dx, float dy)
{
    auto& resizer = *editor.GetResizer();
    const juce::Point<float> start { 6.0f, 6.0f };
    resizer.mouseDown (MouseEventOn (resizer, start, start));
    resizer.mouseDrag (MouseEventOn (resizer, start + juce::Point<float> { dx, dy }, start));
    const auto up = MouseEventOn (resizer, start + juce::Point<float> { dx, dy }, start);
    resizer.mouseUp (up);
    // The editor hears the resizer's mouse-up as its registered mouse listener.
    editor.mouseUp (up);
}
} // namespace

TEST_F (EditorFixture, OpensAtTheDesignSizeWithItsOwnLookAndTheScaledContent)
{
    auto& editor = OpenEditor();

    EXPECT_EQ (editor.getWidth(), 840);
    EXPECT_EQ (editor.getHeight(), 718);
    EXPECT_FLOAT_EQ (editor.GetCurrentScale(), 1.0f);
    EXPECT_TRUE (editor.isResizable());

    auto* content = editor.findChildWithID ("mainRescaleComp");
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content, editor.GetContentComponent());
    EXPECT_TRUE (content->getTransform().isIdentity());

    for (const char* id : { "mainPanel", "menuBar", "versionLabel" })
        EXPECT_NE (content->findChildWithID (id), nullptr) << id;

    EXPECT_EQ (dynamic_cast<juce::Label*> (content->findChildWithID ("versionLabel"))->getText(), "V2.0.1");
    EXPECT_NE (dynamic_cast<QV_LookAndFeel_V1*> (&editor.getLookAndFeel()), nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor.getLookAndFeel());

    // The resizer keeps the design's proportions and never goes below half its size.
    const auto& constrainer = editor.GetResizeConstrainer();
    EXPECT_EQ (constrainer.getMinimumWidth(), 420);
    EXPECT_EQ (constrainer.getMinimumHeight(), 359);
    EXPECT_NEAR (constrainer.getFixedAspectRatio(), 840.0 / 718.0, 1e-6);
    EXPECT_NEAR (editor.GetMaximumScale(), juce::jmax (0.5f, ExpectedMaximumScale()), 1e-4);
}

TEST_F (EditorFixture, TheHostsResizeScalesTheWholeDesign)
{
    auto& editor = OpenEditor();
    const auto designImage = Snapshot (editor);

    // Corner behind the version label, a column separator at its darkest point, the plain backdrop.
    struct Probe { int x, y; juce::uint32 colour; };
    const Probe probes[] = { { 800, 710, 0xff202121 }, { 600, 184, 0xff000000 }, { 92, 40, 0xff303336 } };

    for (const auto& probe : probes)
        EXPECT_TRUE (Near (designImage.getPixelAt (probe.x, probe.y), probe.colour)) << probe.x << "," << probe.y;

    for (const float scale : { 0.5f, 1.5f, 2.0f })
    {
        editor.setSize ((int) (840 * scale), (int) (718 * scale));
        EXPECT_FLOAT_EQ (editor.GetCurrentScale(), scale);
        EXPECT_EQ (editor.GetContentComponent()->getTransform(), juce::AffineTransform::scale (scale));
        EXPECT_EQ (editor.GetResizer()->getBounds(), juce::Rectangle<int> (828, 706, 12, 12));

        const auto image = Snapshot (editor);

        for (const auto& probe : probes)
        {
            // The centre of the design pixel, in the scaled image.
            const auto x = (int) std::floor (((float) probe.x + 0.5f) * scale);
            const auto y = (int) std::floor (((float) probe.y + 0.5f) * scale);
            EXPECT_TRUE (Near (image.getPixelAt (x, y), probe.colour, scale < 1.0f ? 40 : 3))
                << "scale " << scale << " at " << probe.x << "," << probe.y;
        }
    }
}

TEST_F (EditorFixture, OpensAtTheStoredScaleWithinWhatTheDisplayAllows)
{
    const float maximum = juce::jmax (0.5f, ExpectedMaximumScale());

    struct Case { const char* stored; float expected; };
    const Case cases[] = {
        { "<UiScale Factor=\"1.5\"/>", juce::jmin (1.5f, maximum) },
        { "<UiScale Factor=\"1.2\"/>", juce::jmin (1.2f, maximum) },
        { "<UiScale Factor=\"0.3\"/>", 0.5f },
        { "<UiScale/>", 0.5f },
        // Far beyond any display: must not ask for a gigantic (or overflowing) size.
        { "<UiScale Factor=\"3e38\"/>", maximum },
        { "<UiScale Factor=\"1e300\"/>", 0.5f },
        { "<UiScale Factor=\"nan\"/>", 0.5f },
        { "<Caldra ExtWindow=\"1\"/>", 1.0f },
    };

    for (const auto& c : cases)
    {
        WriteSettings (c.stored);
        auto& editor = OpenEditor();
        EXPECT_NEAR (editor.GetCurrentScale(), c.expected, 2.0f / 840.0f) << c.stored;
        EXPECT_EQ (editor.getWidth(), (int) (840 * c.expected)) << c.stored;
        EXPECT_EQ (editor.getHeight(), (int) (c.expected * 718)) << c.stored;
        EXPECT_EQ (editor.GetContentComponent()->getTransform(), juce::AffineTransform::scale (editor.GetCurrentScale())) << c.stored;
    }

    EXPECT_TRUE (Editor().IsExtWindowMode());
}

TEST_F (EditorFixture, TheResizerKeepsTheProportionsAndStoresTheScaleOnRelease)
{
    WriteSettings ("<AudioCVState Enable=\"true\"/><Other Keep=\"me\"/>");
    auto& editor = OpenEditor();

    DragResizer (editor, 84.0f, 0.0f);
    const float grown = editor.GetCurrentScale();
    EXPECT_GT (grown, 1.0f);
    EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 840.0 / 718.0, 0.005);
    EXPECT_NEAR (StoredFactor(), grown, 1e-6);

    // The other children stay; the scale moves to the end.
    const auto document = juce::parseXML (GetSettingsFile());
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildElement (0)->getTagName(), "AudioCVState");
    EXPECT_EQ (document->getChildElement (1)->getStringAttribute ("Keep"), "me");
    EXPECT_EQ (document->getChildElement (2)->getTagName(), "UiScale");

    DragResizer (editor, -5000.0f, -5000.0f);
    EXPECT_EQ (editor.getWidth(), 420);
    EXPECT_EQ (editor.getHeight(), 359);
    EXPECT_NEAR (StoredFactor(), 0.5, 1e-6);

    // A mouse-up anywhere else stores nothing.
    editor.setSize (1000, 855);
    editor.mouseUp (MouseEventOn (editor, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    EXPECT_NEAR (StoredFactor(), 0.5, 1e-6);
}

// The corner under the pointer: a real drag through the window's peer, from editors opened at several
// stored scales, moves the editor's bottom-right corner as far as the pointer moved on the screen.
TEST_F (EditorFixture, TheResizersCornerFollowsThePointerAtEveryScale)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display";

    for (const float stored : { 0.5f, 0.75f, 1.0f, 1.2f })
    {
        WriteSettings ("<UiScale Factor=\"" + juce::String (stored) + "\"/>");
        auto& editor = OpenEditor();
        auto mouse = std::make_unique<testmouse::PeerMouse> (editor);
        ASSERT_TRUE (mouse->IsReady());

        const auto scale = editor.GetCurrentScale();
        const int widthBefore = editor.getWidth();
        // A display too small for the drag leaves that scale out.
        if ((float) (widthBefore + 60) / 840.0f > editor.GetMaximumScale())
            continue;

        const juce::Point<int> grip { (int) (834.0f * scale), (int) (712.0f * scale) };
        ASSERT_EQ (editor.getComponentAt (grip), editor.GetResizer()) << stored;

        // Right by 60 pixels in steps, as a hand moves it: the corner keeps up at every step.
        mouse->Move (grip);
        mouse->Press (grip);

        for (int step = 1; step <= 6; ++step)
        {
            mouse->DragTo (grip.translated (10 * step, 0));
            EXPECT_NEAR (editor.getWidth(), widthBefore + 10 * step, 1) << "stored " << stored << ", step " << step;
        }

        mouse->Release (grip.translated (60, 0));
        EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 840.0 / 718.0, 0.005) << stored;
        EXPECT_NEAR (StoredFactor(), editor.GetCurrentScale(), 1e-6) << stored;
        mouse.reset();
        CloseEditor();
    }
}

TEST_F (EditorFixture, MenuAndOverlayCommandsReachTheirTargets)
{
    auto& editor = OpenEditor();
    auto* menuBar = editor.GetMenuBar();

    editor.setSize (1260, 1077);
    editor.ComponentTextParamChanged (menuBar, 0, "ResetUIScale");
    EXPECT_EQ (editor.getWidth(), 840);
    EXPECT_EQ (editor.getHeight(), 718);
    EXPECT_FLOAT_EQ (editor.GetCurrentScale(), 1.0f);
    EXPECT_NEAR (StoredFactor(), 1.0, 1e-9);

    editor.ComponentTextParamChanged (menuBar, 0, "About");
    auto* about = editor.GetOverlay();
    ASSERT_NE (about, nullptr);
    EXPECT_EQ (about->getParentComponent(), editor.GetContentComponent());
    EXPECT_EQ (about->getBounds(), juce::Rectangle<int> (0, 0, 840, 718));
    EXPECT_TRUE (about->isVisible());

    // A second page replaces the first; the newest lies on top of everything, under only the tooltip
    // window (always on top, and showing nothing until a tip is due).
    editor.ComponentTextParamChanged (menuBar, 0, "AudioCVSetting");
    auto* settings = editor.GetOverlay();
    ASSERT_NE (settings, nullptr);
    auto* content = editor.GetContentComponent();
    EXPECT_EQ (content->getIndexOfChildComponent (settings), content->getNumChildComponents() - 2);
    EXPECT_NE (dynamic_cast<juce::TooltipWindow*> (content->getChildComponent (content->getNumChildComponents() - 1)), nullptr);

    // Page commands count only from the open page; the menu's "Close" is not one of its commands.
    editor.ComponentTextParamChanged (menuBar, 0, "Close");
    editor.ComponentTextParamChanged (&editor, 0, "Close");
    EXPECT_EQ (editor.GetOverlay(), settings);

    editor.ComponentTextParamChanged (settings, 0, "vx8_ext_window_enable");
    EXPECT_TRUE (editor.IsExtWindowMode());
    editor.ComponentTextParamChanged (settings, 0, "vx8_ext_window_disable");
    EXPECT_FALSE (editor.IsExtWindowMode());

    editor.ComponentTextParamChanged (settings, 0, "Close");
    EXPECT_EQ (editor.GetOverlay(), nullptr);
    EXPECT_EQ (editor.GetContentComponent()->findChildWithID ("overlay"), nullptr);

    // Unknown texts and texts from strangers change nothing.
    editor.ComponentTextParamChanged (menuBar, 0, "MenuClicked");
    editor.ComponentTextParamChanged (nullptr, 0, "About");
    editor.ComponentTextParamChanged (&editor, 0, "ResetUIScale");
    EXPECT_EQ (editor.GetOverlay(), nullptr);
}

TEST_F (EditorFixture, ASequencerLoadThatCompletesAfterTheEditorClosedIsDropped)
{
    auto& caldrin = *host.processor->caldrinHost;
    caldrin.SetSearchFolderForTests (juce::File (OLVARIN_PLUGIN_DIR).getChildFile ("VST3"));
    int warnings = 0;
    caldrin.SetWarningPresenter ([&warnings] (const juce::String&, const juce::String&) { ++warnings; });

    if (! caldrin.IsPluginFileAvailable())
        GTEST_SKIP() << "the stand-in sequencer is not built";

    auto& editor = OpenEditor();
    auto& panel = *editor.GetMainPanel();
    panel.ComponentTextParamChanged (panel.GetVX8Module(), 0, "LoadVX8");
    CloseEditor();

    // The creation completes on the message thread after the editor has gone.
    testloop::PumpUntil ([&] { return caldrin.IsLoaded() || warnings != 0; });

    EXPECT_TRUE (caldrin.IsLoaded());

    // A new editor notices the loaded sequencer on its first tick.
    OpenEditor().timerCallback();
    caldrin.UnloadPlugin();
}

TEST_F (EditorFixture, ClosingHandsTheDefaultLookAndFeelToAnEditorStillOpen)
{
    testhost::Host secondHost;
    secondHost.processor->SetEditorFactory (&OlvarinAudioProcessorEditor::CreateFor);
    std::unique_ptr<juce::AudioProcessorEditor> second (secondHost.processor->createEditorIfNeeded());
    auto& first = OpenEditor();

    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first.getLookAndFeel());
    CloseEditor();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->getLookAndFeel());

    auto* secondLook = &second->getLookAndFeel();
    second.reset();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), secondLook);
    EXPECT_EQ (dynamic_cast<QV_LookAndFeel_V1*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

// The audio CV switch holds for every instance: a choice on one editor's settings page reaches the
// "AUDIO CV" item of another editor that is open at the same time, within a tick.
TEST_F (EditorFixture, TheAudioCvSwitchOfOneEditorsPageReachesEveryOpenEditor)
{
    const bool switchBefore = audioCvOutputEnabled.load();
    audioCvOutputEnabled = false;

    testhost::Host secondHost;
    secondHost.processor->SetEditorFactory (&OlvarinAudioProcessorEditor::CreateFor);
    std::unique_ptr<juce::AudioProcessorEditor> second (secondHost.processor->createEditorIfNeeded());
    auto& other = *dynamic_cast<OlvarinAudioProcessorEditor*> (second.get());
    auto& first = OpenEditor();

    auto audioCvItemEnabled = [] (OlvarinAudioProcessorEditor& editor)
    {
        auto* selector = dynamic_cast<UIMidiSelector*> (editor.GetMainPanel()->findChildWithID ("midiSelectorPanel"));
        return selector->GetFormatBox().isItemEnabled (UIMidiSelector::formatAudioCv);
    };

    ASSERT_FALSE (audioCvItemEnabled (first));
    ASSERT_FALSE (audioCvItemEnabled (other));

    for (const bool enable : { true, false, true })
    {
        first.ComponentTextParamChanged (first.GetMenuBar(), 0, "AudioCVSetting");
        auto* page = dynamic_cast<AudioCVSettings*> (first.GetOverlay()->GetPage());
        ASSERT_NE (page, nullptr);
        (enable ? page->GetCvEnabledButton() : page->GetCvDisabledButton()).triggerClick();
        testloop::PumpUntil ([&] { return audioCvOutputEnabled.load() == enable; }, 1000);
        ASSERT_EQ (audioCvOutputEnabled.load(), enable);
        first.ComponentTextParamChanged (first.GetOverlay(), 0, "Close");

        first.timerCallback();
        other.timerCallback();
        EXPECT_EQ (audioCvItemEnabled (first), enable);
        EXPECT_EQ (audioCvItemEnabled (other), enable);
    }

    CloseEditor();
    second.reset();
    audioCvOutputEnabled = switchBefore;
}

// A page lies over the whole editor, so the keys reach only the page: neither the control that held the
// keyboard when the page opened (a click on "> MENU" leaves it with the main page's first control) nor
// one that Tab or Shift-Tab would reach under the page, where the user cannot see it change.
TEST_F (EditorFixture, AnOpenPageKeepsTheKeyboardToItself)
{
    if (! testdisplay::HasDisplay())
        GTEST_SKIP() << "needs an X display";

    auto& editor = OpenEditor();
    testmouse::PeerMouse mouse (editor);
    ASSERT_TRUE (mouse.IsReady());

    auto press = [&editor] (int key, juce::ModifierKeys modifiers = {})
    {
        editor.getPeer()->handleKeyPress (juce::KeyPress (key, modifiers, 0));
        testloop::DrainMessages();
    };

    auto state = [this]
    {
        juce::MemoryBlock block;
        host.processor->getStateInformation (block);
        return block;
    };

    for (const juce::String page : { "AudioCVSetting", "About" })
    {
        auto* underneath = juce::KeyboardFocusTraverser().getDefaultComponent (editor.GetMainPanel());
        ASSERT_NE (underneath, nullptr);
        underneath->grabKeyboardFocus();
        ASSERT_TRUE (underneath->hasKeyboardFocus (false));

        const auto before = state();
        editor.ComponentTextParamChanged (editor.GetMenuBar(), 0, page);
        auto* overlay = editor.GetOverlay();
        ASSERT_NE (overlay, nullptr);

        press (juce::KeyPress::downKey);
        press (juce::KeyPress::downKey);

        for (const auto modifiers : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier) })
        {
            for (int tab = 0; tab < 40; ++tab)
            {
                const auto* focused = juce::Component::getCurrentlyFocusedComponent();
                ASSERT_TRUE (focused != nullptr && overlay->isParentOf (focused))
                    << page << ": after " << tab << " Tabs the keyboard is with "
                    << (focused != nullptr ? focused->getName() + " " + focused->getTitle() : "nobody");
                press (juce::KeyPress::tabKey, modifiers);
            }
        }

        EXPECT_EQ (state(), before) << page;
        overlay->GetCloseButton().triggerClick();
        testloop::DrainMessages();
        ASSERT_EQ (editor.GetOverlay(), nullptr);
    }
}

// Opening and closing the editor while the audio thread runs blocks, with a refresh pass and a few
// knob moves per opening: meant for AddressSanitizer (leaks included) and ThreadSanitizer.
TEST_F (EditorFixture, OpensAndClosesAHundredTimesWhileBlocksRun)
{
    auto& processor = *host.processor;
    std::atomic<bool> done { false };
    std::atomic<long> blocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 256);
        juce::MidiBuffer midi;
        midi.ensureSize (1 << 16);

        while (! done.load())
        {
            buffer.clear();
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.9f), 3);
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    for (int round = 0; round < 100; ++round)
    {
        auto& editor = OpenEditor();
        auto& panel = *editor.GetMainPanel();
        editor.timerCallback();

        panel.ComponentParamGestureBegin (panel.findChildWithID ("lfoPanel1"), 0);
        panel.ComponentParamChanged (panel.findChildWithID ("lfoPanel1"), 0, (float) (round % 10) / 10.0f);
        panel.ComponentParamGestureEnd (panel.findChildWithID ("lfoPanel1"), 0);
        panel.ComponentParamChanged (panel.findChildWithID ("routingView"), 3, (float) (round % 30));
        panel.ComponentParamChanged (panel.findChildWithID ("midiSelectorPanel"), 2, (float) (round % 3));

        if (round % 10 == 0)
            processor.setStateInformation (state.getData(), (int) state.getSize());

        editor.timerCallback();
        CloseEditor();
    }

    while (blocks.load() < 20)
        std::this_thread::yield();

    done = true;
    audio.join();
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
