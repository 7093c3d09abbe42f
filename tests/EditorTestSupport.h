#pragma once

// Opens the plug-in's editor on a processor the way a host does (createEditorIfNeeded) in a home folder
// of its own, so the settings file it reads and writes is the test's.

#include "TempHome.h"
#include "TestHost.h"

#include "engine/CustomSettingsFile.h"
#include "ui/frame/MainEditorPanel.h"
#include "ui/frame/OlvarinAudioProcessorEditor.h"

#include <gtest/gtest.h>
#include <memory>

namespace editortest
{
class EditorFixture : public ::testing::Test
{
protected:
    void TearDown() override { CloseEditor(); }

    OlvarinAudioProcessorEditor& OpenEditor()
    {
        CloseEditor();
        host.processor->SetEditorFactory (&OlvarinAudioProcessorEditor::CreateFor);
        openedEditor.reset (host.processor->createEditorIfNeeded());
        auto* ours = dynamic_cast<OlvarinAudioProcessorEditor*> (openedEditor.get());
        EXPECT_NE (ours, nullptr);
        return *ours;
    }

    void CloseEditor() { openedEditor.reset(); }

    OlvarinAudioProcessorEditor& Editor() const { return *dynamic_cast<OlvarinAudioProcessorEditor*> (openedEditor.get()); }
    MainEditorPanel& MainPanel() const { return *Editor().GetMainPanel(); }

    // A child of the main panel by its member name ("lfoPanel1", "waveEditorButton", ...).
    juce::Component* PanelChild (const juce::String& id) const
    {
        auto* child = MainPanel().findChildWithID (id);
        EXPECT_NE (child, nullptr) << id;
        return child;
    }

    GenericParameter& Param (const juce::String& name) const
    {
        // Every entry of the parameter block, the unpublished routes included.
        for (auto* p : host.processor->paramSlots)
            if (p != nullptr && p->name == name)
                return *p;

        ADD_FAILURE() << "no parameter " << name;
        return *host.processor->paramSlots[0];
    }

    void WriteSettings (const juce::String& children) const
    {
        const auto file = GetSettingsFile();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<OV7391_CUSTOM_SETTINGS>" + children
                                           + "</OV7391_CUSTOM_SETTINGS>"));
    }

    testhome::TempHome home;
    testhost::Host host;
    std::unique_ptr<juce::AudioProcessorEditor> openedEditor;
};
} // namespace editortest
