// LOAD PRESET and SAVE PRESET from the menu through the real file chooser (JUCE's own dialog on a
// system without a native one), answered the way a user answers it, under a display.

#include "EditorTestSupport.h"
#include "MenusTestSupport.h"

#include "engine/PresetFiles.h"
#include "ui/frame/MainMenuBar.h"

#include <thread>

using namespace menustest;

namespace
{
template <typename Type>
Type* FindDescendant (juce::Component& parent, std::function<bool (Type&)> match = nullptr)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* typed = dynamic_cast<Type*> (child))
            if (match == nullptr || match (*typed))
                return typed;

        if (auto* found = FindDescendant<Type> (*child, match))
            return found;
    }

    return nullptr;
}

// The open window of that type on the desktop (the chooser, a message box), if there is one.
template <typename Window>
Window* OpenWindow()
{
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* window = dynamic_cast<Window*> (juce::Desktop::getInstance().getComponent (i)))
            return window;

    return nullptr;
}

juce::FileChooserDialogBox* OpenChooser() { return OpenWindow<juce::FileChooserDialogBox>(); }

// Deletes the processor as a host does, on the message thread or on one of its own.
void DeleteProcessor (std::unique_ptr<OlvarinAudioProcessor>& processor, bool onHostThread)
{
    if (onHostThread)
        std::thread ([&processor] { processor.reset(); }).join();
    else
        processor.reset();
}

// Types the file's full path into the open chooser and presses its action button ("Save", "Open")
// or, with no file, its Cancel button.
::testing::AssertionResult AnswerChooser (const juce::File& file)
{
    if (! PumpUntil ([] { return OpenChooser() != nullptr; }, 5000))
        return ::testing::AssertionFailure() << "no file chooser opened";

    auto* box = OpenChooser();
    auto* browser = FindDescendant<juce::FileBrowserComponent> (*box);

    if (browser == nullptr)
        return ::testing::AssertionFailure() << "the chooser has no file browser";

    const bool cancel = file == juce::File();

    if (! cancel)
        browser->setFileName (file.getFullPathName());

    auto* button = FindDescendant<juce::TextButton> (*box, [cancel] (juce::TextButton& b)
    {
        const auto text = b.getButtonText();
        return cancel ? text == "Cancel" : (text == "Save" || text == "Open");
    });

    if (button == nullptr)
        return ::testing::AssertionFailure() << "no button to press";

    button->triggerClick();

    if (! PumpUntil ([] { return OpenChooser() == nullptr; }, 5000))
        return ::testing::AssertionFailure() << "the chooser stayed open";

    DrainMessages();
    return ::testing::AssertionSuccess();
}

juce::AlertWindow* OpenQuestion() { return OpenWindow<juce::AlertWindow>(); }

// Presses the button of the open message box that reads buttonText.
::testing::AssertionResult AnswerQuestion (const juce::String& buttonText)
{
    auto* alert = OpenQuestion();

    if (alert == nullptr)
        return ::testing::AssertionFailure() << "no question was asked";

    auto* button = FindDescendant<juce::TextButton> (*alert, [&] (juce::TextButton& b) { return b.getButtonText() == buttonText; });

    if (button == nullptr)
        return ::testing::AssertionFailure() << "the question has no button " << buttonText;

    button->triggerClick();

    if (! PumpUntil ([] { return OpenQuestion() == nullptr; }, 5000))
        return ::testing::AssertionFailure() << "the question stayed open";

    DrainMessages();
    return ::testing::AssertionSuccess();
}

class PresetMenu : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        if (! HasDisplay())
            GTEST_SKIP() << "needs an X display";

        OpenEditor();
        holder.setSize (900, 800);
        holder.addAndMakeVisible (Editor());
        holder.addToDesktop (0);
        holder.setVisible (true);
    }

    void TearDown() override
    {
        CloseEditor();
        DrainMessages();
    }

    MainMenuBar& Bar() const { return *Editor().GetMenuBar(); }

    juce::Component holder;
};
} // namespace

TEST_F (PresetMenu, SavedThroughTheChooserAndLoadedBackEvenAfterTheEditorClosed)
{
    auto& rate = Param ("LFO1:Rate");
    rate.setValueNotifyingHost (0.3f);
    const auto file = home.folder.getChildFile ("new folder").getChildFile ("mine.qvov");

    Bar().RunMenuCommand (MainMenuBar::savePresetItem);
    ASSERT_TRUE (AnswerChooser (file));
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (juce::parseXML (file)->getTagName(), "QV_OV7391_User_PluginPreset");

    // Cancelled: nothing written, nothing loaded.
    rate.setValueNotifyingHost (0.8f);
    const auto saved = file.loadFileAsString();
    Bar().RunMenuCommand (MainMenuBar::savePresetItem);
    ASSERT_TRUE (AnswerChooser ({}));
    Bar().RunMenuCommand (MainMenuBar::loadPresetItem);
    ASSERT_TRUE (AnswerChooser ({}));
    EXPECT_EQ (file.loadFileAsString(), saved);
    EXPECT_FLOAT_EQ (rate.getValue(), 0.8f);

    // The load's chooser is answered after the editor that opened it has closed.
    Bar().RunMenuCommand (MainMenuBar::loadPresetItem);
    CloseEditor();
    ASSERT_TRUE (AnswerChooser (file));
    EXPECT_NEAR (rate.getValue(), 0.3f, 1e-6);
}

// Choosers other than macOS's return a name typed without the suffix as it stands; the preset is
// saved with the suffix, so that the load chooser's pattern lists it.
TEST_F (PresetMenu, SavedWithThePresetSuffixWhereTheTypedNameLacksIt)
{
    const juce::WildcardFileFilter loadPattern ("*.qvov", "*", {});

    for (const auto& [typed, saved] : { std::pair<const char*, const char*> { "mine", "mine.qvov" },
                                        { "a.b", "a.b.qvov" },
                                        { "ends in dot.", "ends in dot..qvov" },
                                        { "has.qvov", "has.qvov" },
                                        { "LOUD.QVOV", "LOUD.QVOV" } })
    {
        Bar().RunMenuCommand (MainMenuBar::savePresetItem);
        ASSERT_TRUE (AnswerChooser (home.folder.getChildFile (typed))) << typed;
        EXPECT_EQ (OpenQuestion(), nullptr) << typed;

        const auto file = home.folder.getChildFile (saved);
        ASSERT_TRUE (file.existsAsFile()) << typed;
        EXPECT_EQ (juce::parseXML (file)->getTagName(), "QV_OV7391_User_PluginPreset") << typed;
        EXPECT_TRUE (loadPattern.isFileSuitable (file)) << typed;
        EXPECT_TRUE (juce::String (typed) == saved || ! home.folder.getChildFile (typed).exists()) << typed;
        ASSERT_TRUE (file.deleteFile());
    }
}

// The chooser warned only about the name it returned; the name with the suffix is not replaced
// unless the user agrees.
TEST_F (PresetMenu, AsksBeforeTheNameWithTheSuffixIsReplaced)
{
    auto& rate = Param ("LFO1:Rate");
    rate.setValueNotifyingHost (0.3f);
    const auto file = home.folder.getChildFile ("mine.qvov");
    ASSERT_TRUE (PresetFiles::SavePreset (*host.processor, file).wasOk());
    const auto kept = file.loadFileAsString();
    rate.setValueNotifyingHost (0.8f);

    Bar().RunMenuCommand (MainMenuBar::savePresetItem);
    ASSERT_TRUE (AnswerChooser (home.folder.getChildFile ("mine")));
    auto* question = OpenQuestion();
    ASSERT_NE (question, nullptr);
    // Title, then message.
    EXPECT_EQ (question->getDescription(), "Save Preset. mine.qvov already exists. Do you want to replace it?");
    ASSERT_TRUE (AnswerQuestion ("Cancel"));
    EXPECT_EQ (file.loadFileAsString(), kept);
    EXPECT_FALSE (home.folder.getChildFile ("mine").exists());

    Bar().RunMenuCommand (MainMenuBar::savePresetItem);
    ASSERT_TRUE (AnswerChooser (home.folder.getChildFile ("mine")));
    ASSERT_TRUE (AnswerQuestion ("Replace"));
    EXPECT_NE (file.loadFileAsString(), kept);
    EXPECT_FALSE (home.folder.getChildFile ("mine").exists());

    rate.setValueNotifyingHost (0.5f);
    ASSERT_TRUE (PresetFiles::LoadPreset (*host.processor, file).wasOk());
    EXPECT_NEAR (rate.getValue(), 0.8f, 1e-6);
}

// A host may delete the plug-in while the chooser it opened is still up, on the message thread or on
// a thread of its own: the chooser goes with it, and nothing is ever loaded into (or saved from) the
// deleted processor.
TEST (PresetChooser, ClosesWhenItsPluginIsDeleted)
{
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    const testhome::TempHome home;

    for (const bool load : { true, false })
    {
        for (const bool onHostThread : { false, true })
        {
            const auto name = juce::String (load ? "load" : "save") + (onHostThread ? ", deleted on a host thread" : "");
            auto processor = std::make_unique<OlvarinAudioProcessor>();
            if (load)
                PresetFiles::LoadPresetFromFile (*processor);
            else
                PresetFiles::SavePresetToFile (*processor);

            ASSERT_TRUE (PumpUntil ([] { return OpenChooser() != nullptr; }, 5000)) << name;

            DeleteProcessor (processor, onHostThread);

            EXPECT_TRUE (PumpUntil ([] { return OpenChooser() == nullptr; }, 5000)) << name;
            DrainMessages();
        }
    }
}

// The same holds for the question a save asks after its chooser: it goes with the deleted plug-in
// and nothing is written.
TEST (PresetChooser, QuestionClosesWhenItsPluginIsDeleted)
{
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    const testhome::TempHome home;
    const auto file = home.folder.getChildFile ("mine.qvov");
    ASSERT_TRUE (file.replaceWithText ("kept"));

    for (const bool onHostThread : { false, true })
    {
        auto processor = std::make_unique<OlvarinAudioProcessor>();
        PresetFiles::SavePresetToFile (*processor);
        ASSERT_TRUE (AnswerChooser (home.folder.getChildFile ("mine"))) << onHostThread;
        ASSERT_NE (OpenQuestion(), nullptr) << onHostThread;

        DeleteProcessor (processor, onHostThread);

        EXPECT_TRUE (PumpUntil ([] { return OpenQuestion() == nullptr; }, 5000)) << onHostThread;
        DrainMessages();
        EXPECT_EQ (file.loadFileAsString(), "kept") << onHostThread;
    }
}
