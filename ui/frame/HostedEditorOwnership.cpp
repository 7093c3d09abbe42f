#include "ui/frame/HostedEditorOwnership.h"

#include "engine/CaldrinPlugin.h"

std::unique_ptr<juce::AudioProcessorEditor> HostedEditorOwnership::Acquire (CaldrinPlugin* host)
{
    auto* editor = host != nullptr ? host->CreateEditorIfNeeded() : nullptr;

    // Already held by another panel or window: taking it too would delete it twice.
    if (editor == nullptr || editor->getParentComponent() != nullptr || editor->isOnDesktop())
        return nullptr;

    return std::unique_ptr<juce::AudioProcessorEditor> (editor);
}

void HostedEditorOwnership::Delete (CaldrinPlugin* host, std::unique_ptr<juce::AudioProcessorEditor> editor)
{
    if (editor == nullptr)
        return;

    // Only our own editor is announced: telling the instance about another one would make it forget
    // an editor that is still shown.
    if (auto* instance = host != nullptr ? host->GetInstance() : nullptr)
        instance->editorBeingDeleted (editor.get());

    editor.reset();
}
