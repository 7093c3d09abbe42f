#include "ui/frame/HostedEditorParameters.h"

#include "engine/CaldrinPlugin.h"

HostedEditorParameters::HostedEditorParameters (CaldrinPlugin* hostIn) : host (hostIn)
{
    auto* instance = host != nullptr ? host->GetInstance() : nullptr;

    if (instance == nullptr)
        return;

    const auto& parameters = instance->getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto name = parameters.getUnchecked (i)->getName (1024);

        if (name == "OvUIScale")
            uiScaleIndex = i;

        if (name == "OvExtWindow")
            extWindowIndex = i;
    }
}

void HostedEditorParameters::SetScale (float editorScale) const
{
    Set (uiScaleIndex, editorScale * 0.5f);
}

void HostedEditorParameters::SetShownInWindow (bool inWindow) const
{
    Set (extWindowIndex, inWindow ? 1.0f : 0.0f);
}

void HostedEditorParameters::Set (int index, float value) const
{
    // The instance may have been replaced since the search: an index it does not have is skipped.
    auto* instance = host != nullptr ? host->GetInstance() : nullptr;

    if (instance == nullptr || index == notFound)
        return;

    if (auto* parameter = instance->getParameters()[index])
        parameter->setValue (value);
}
