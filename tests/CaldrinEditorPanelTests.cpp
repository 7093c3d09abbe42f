// The panel and the window that show the hosted sequencer's editor, on a sequencer living in this
// process (so the panel runs headless): sizes at each scale, the two parameters that tell the
// sequencer where and how large it is shown, a sequencer without them, and the sequencer's editor
// taken and given back the way JUCE's hosting expects.

#include "MenusTestSupport.h"

#include "ui/frame/VX8Component.h"
#include "ui/frame/VX8Window.h"

#include <gtest/gtest.h>

using namespace menustest;

namespace
{
struct PanelFixture : ::testing::Test
{
    FakeSequencer* Load (std::unique_ptr<FakeSequencer> sequencer = std::make_unique<FakeSequencer>())
    {
        auto* loaded = GiveFakeSequencer (host, std::move (sequencer));
        EXPECT_NE (loaded, nullptr);
        return loaded;
    }

    CaldrinPlugin host { juce::AudioProcessor::wrapperType_VST3 };
    BareProcessor ourProcessor;
    OwnerEditor editor { ourProcessor };
};

using CaldrinPanel = PanelFixture;
using CaldrinWindow = PanelFixture;
} // namespace

TEST_F (CaldrinPanel, SizesTheEditorAroundTheSequencerAtEachScaleFromTheFirstMeasure)
{
    auto* sequencer = Load();
    VX8Component panel (&editor, &host);
    EXPECT_FALSE (panel.isVisible());

    // First showing at scale 1: 1000 x 600 plus the 24-pixel menu bar.
    ASSERT_TRUE (panel.ShowHostedEditor (1.0f, 24.0f));
    EXPECT_EQ (editor.getBounds().getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 624);
    EXPECT_EQ (panel.getWidth(), 1000);
    EXPECT_EQ (panel.getHeight(), 600);
    EXPECT_TRUE (panel.isVisible());
    EXPECT_FLOAT_EQ (sequencer->ValueOf ("OvUIScale"), 0.5f);
    EXPECT_FLOAT_EQ (sequencer->ValueOf ("OvExtWindow"), 0.0f);
    ASSERT_EQ (panel.getNumChildComponents(), 1);
    EXPECT_EQ (panel.getChildComponent (0), sequencer->getActiveEditor());
    EXPECT_TRUE (panel.getChildComponent (0)->isVisible());

    // Hidden: the sequencer's editor is gone, announced first, and the editor has its old size.
    panel.HideHostedEditor();
    EXPECT_EQ (editor.getWidth(), 840);
    EXPECT_EQ (editor.getHeight(), 718);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_EQ (sequencer->editorsDeleted, 1);
    EXPECT_EQ (sequencer->deletedUnannounced, 0);
    EXPECT_EQ (sequencer->getActiveEditor(), nullptr);

    // Shown again after the scale became 1.5: the measure at scale 1 stays.
    editor.setSize (1260, 1077);
    ASSERT_TRUE (panel.ShowHostedEditor (1.5f, 24.0f));
    EXPECT_FLOAT_EQ (sequencer->ValueOf ("OvUIScale"), 0.75f);
    EXPECT_EQ (panel.getBounds().getWidth(), 1500);
    EXPECT_EQ (panel.getHeight(), 900);
    EXPECT_EQ (editor.getWidth(), 1500);
    EXPECT_EQ (editor.getHeight(), 936);
    EXPECT_EQ (panel.GetHostedBaseSize(), juce::Point<float> (1000.0f, 600.0f));

    // Hiding twice restores once: a second hide must not jump back to a stale size.
    panel.HideHostedEditor();
    EXPECT_EQ (editor.getWidth(), 1260);
    editor.setSize (420, 359);
    panel.HideHostedEditor();
    EXPECT_EQ (editor.getWidth(), 420);
}

TEST_F (CaldrinPanel, FirstShowingAtScaleTwoMeasuresTheSequencerAtScaleOne)
{
    // This sequencer does not resize itself for the scale it is told: its 1000 x 600 counts as scale 2.
    auto* sequencer = Load();
    VX8Component panel (&editor, &host);
    ASSERT_TRUE (panel.ShowHostedEditor (2.0f, 24.0f));
    EXPECT_FLOAT_EQ (sequencer->ValueOf ("OvUIScale"), 1.0f);
    EXPECT_EQ (panel.GetHostedBaseSize(), juce::Point<float> (500.0f, 300.0f));
    EXPECT_EQ (editor.getWidth(), 1000);
    EXPECT_EQ (editor.getHeight(), 648);
}

TEST_F (CaldrinPanel, ASequencerWithoutTheViewParametersIsShownAndNothingIsSetOnIt)
{
    struct Case
    {
        juce::StringArray names;
        int scaleIndex, windowIndex;
    };
    const Case cases[] = {
        { {}, -1, -1 },
        { { "Tempo", "OvUIScale" }, 1, -1 },
        { { "OvExtWindow", "Swing" }, -1, 0 },
        // A later parameter of the same name wins.
        { { "OvUIScale", "OvExtWindow", "OvUIScale", "OvExtWindow" }, 2, 3 },
    };

    for (const auto& c : cases)
    {
        CaldrinPlugin caseHost (juce::AudioProcessor::wrapperType_VST3);
        auto* sequencer = GiveFakeSequencer (caseHost, std::make_unique<FakeSequencer> (c.names));
        ASSERT_NE (sequencer, nullptr);
        const auto where = c.names.joinIntoString (",").toStdString();

        editor.setSize (840, 718);
        VX8Component panel (&editor, &caseHost);
        EXPECT_EQ (panel.GetParameters().GetUiScaleIndex(), c.scaleIndex) << where;
        EXPECT_EQ (panel.GetParameters().GetExtWindowIndex(), c.windowIndex) << where;

        ASSERT_TRUE (panel.ShowHostedEditor (1.0f, 24.0f)) << where;
        EXPECT_EQ (editor.getHeight(), 624) << where;
        panel.SetHostedScale (1.5f);

        // Only the parameters found were set; the others keep their default.
        const auto& parameters = sequencer->getParameters();
        for (int i = 0; i < parameters.size(); ++i)
        {
            const float expected = i == c.scaleIndex ? 0.75f : i == c.windowIndex ? 0.0f : 0.125f;
            EXPECT_FLOAT_EQ (parameters[i]->getValue(), expected) << where << " parameter " << i;
        }
    }
}

TEST_F (CaldrinPanel, NothingToShowLeavesTheEditorAsItIs)
{
    // Nothing loaded.
    {
        VX8Component panel (&editor, &host);
        EXPECT_FALSE (panel.ShowHostedEditor (1.0f, 24.0f));
        EXPECT_EQ (editor.getHeight(), 718);
        EXPECT_FALSE (panel.isVisible());
    }

    // A sequencer without an editor, or with an editor of no size.
    for (const bool withEditor : { false, true })
    {
        CaldrinPlugin caseHost (juce::AudioProcessor::wrapperType_VST3);
        auto* loaded = GiveFakeSequencer (caseHost, withEditor ? std::make_unique<FakeSequencer> (juce::StringArray { "OvUIScale" }, 0, 0, true)
                                                               : std::make_unique<FakeSequencer> (juce::StringArray { "OvUIScale" }, 1000, 600, false));
        VX8Component panel (&editor, &caseHost);
        EXPECT_FALSE (panel.ShowHostedEditor (1.0f, 24.0f));
        EXPECT_EQ (editor.getWidth(), 840);
        EXPECT_EQ (editor.getHeight(), 718);
        EXPECT_EQ (loaded->getActiveEditor(), nullptr);
        EXPECT_EQ (loaded->deletedUnannounced, 0);
    }
}

TEST_F (CaldrinPanel, TheSequencerEditorIsNeverHeldTwiceAndGoesWithItsHolder)
{
    auto* sequencer = Load();
    auto first = std::make_unique<VX8Component> (&editor, &host);
    ASSERT_TRUE (first->ShowHostedEditor (1.0f, 24.0f));

    // A second holder gets nothing while the first one shows the editor.
    {
        VX8Component second (&editor, &host);
        EXPECT_FALSE (second.ShowHostedEditor (1.0f, 24.0f));
    }
    EXPECT_EQ (sequencer->editorsCreated, 1);
    EXPECT_EQ (sequencer->editorsDeleted, 0);
    EXPECT_NE (sequencer->getActiveEditor(), nullptr);

    // Deleting the panel while it shows the editor deletes the editor the way JUCE expects.
    first.reset();
    EXPECT_EQ (sequencer->editorsDeleted, 1);
    EXPECT_EQ (sequencer->deletedUnannounced, 0);
    EXPECT_EQ (sequencer->getActiveEditor(), nullptr);
}

//==============================================================================
TEST_F (CaldrinWindow, ShowsTheSequencerInItsOwnWindowAndGivesItBackOnDeletion)
{
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    auto* sequencer = Load();
    auto window = std::make_unique<VX8Window> (&editor, &host, 2.0f);
    ASSERT_TRUE (window->HasHostedEditor());
    EXPECT_EQ (window->getName(), "Caldrin");
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getContentComponent(), sequencer->getActiveEditor());
    EXPECT_EQ (window->getContentComponent()->getWidth(), 1000);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 600);
    EXPECT_FLOAT_EQ (sequencer->ValueOf ("OvExtWindow"), 1.0f);
    EXPECT_FLOAT_EQ (sequencer->ValueOf ("OvUIScale"), 1.0f);
    window->SetHostedScale (1.0f);
    EXPECT_FLOAT_EQ (sequencer->ValueOf ("OvUIScale"), 0.5f);

    // The panel cannot take the editor the window shows.
    VX8Component panel (&editor, &host);
    EXPECT_FALSE (panel.ShowHostedEditor (1.0f, 24.0f));

    // The close button only reports.
    int closes = 0;
    window->SetCloseCallback ([&closes] { ++closes; });
    window->closeButtonPressed();
    EXPECT_EQ (closes, 1);
    EXPECT_TRUE (window->isOnDesktop());

    window.reset();
    EXPECT_EQ (sequencer->editorsDeleted, 1);
    EXPECT_EQ (sequencer->deletedUnannounced, 0);
    EXPECT_EQ (sequencer->getActiveEditor(), nullptr);

    // The panel can show it now.
    EXPECT_TRUE (panel.ShowHostedEditor (1.0f, 24.0f));
}

TEST_F (CaldrinWindow, AWindowWithNothingToShowStaysHiddenAndEmpty)
{
    if (! HasDisplay())
        GTEST_SKIP() << "needs an X display";

    VX8Window window (&editor, &host, 1.0f);
    EXPECT_FALSE (window.HasHostedEditor());
    EXPECT_FALSE (window.isVisible());
}
