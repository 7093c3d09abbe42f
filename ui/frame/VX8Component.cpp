#include "ui/frame/VX8Component.h"

#include "engine/CaldrinPlugin.h"
#include "ui/frame/HostedEditorOwnership.h"

VX8Component::VX8Component (juce::AudioProcessorEditor* editor, CaldrinPlugin* hostIn)
    : ownerEditor (editor), host (hostIn), parameters (hostIn)
{
    setVisible (false);
}

VX8Component::~VX8Component()
{
    HostedEditorOwnership::Delete (host, std::move (hostedEditor));
}

bool VX8Component::ShowHostedEditor (float scale, float menuHeight)
{
    if (hostedEditor != nullptr)
        HideHostedEditor();

    savedEditorWidth = (float) ownerEditor->getWidth();
    savedEditorHeight = (float) ownerEditor->getHeight();

    parameters.SetShownInWindow (false);
    parameters.SetScale (scale);

    hostedEditor = HostedEditorOwnership::Acquire (host);

    if (hostedEditor == nullptr)
        return false;

    // The sequencer's size at the first showing, divided by the scale it was told, is its size at
    // scale 1 from then on.
    if (hostedBaseWidth == 0.0f)
    {
        hostedBaseWidth = (float) hostedEditor->getWidth() / scale;
        hostedBaseHeight = (float) hostedEditor->getHeight() / scale;
    }

    // An editor of no size would shrink the plug-in's editor to the menu bar.
    if (hostedBaseWidth <= 0.0f || hostedBaseHeight <= 0.0f)
    {
        hostedBaseWidth = hostedBaseHeight = 0.0f;
        HostedEditorOwnership::Delete (host, std::move (hostedEditor));
        return false;
    }

    parameters.SetScale (scale);

    // Rounded: the size at scale 1 came from the view's size divided by the scale, and the product can
    // fall a hair short of the whole number it was, which cut off a row or column of pixels from the view.
    setSize (juce::roundToInt (hostedBaseWidth * scale), juce::roundToInt (hostedBaseHeight * scale));
    setVisible (true);

    // Added once this panel is on screen, visible: an LV2 plug-in's editor (JUCE's hosting) takes its
    // view in only when it joins a hierarchy that is showing, and would otherwise stay black.
    hostedEditor->setTopLeftPosition (0, 0);
    hostedEditor->setVisible (true);
    addAndMakeVisible (*hostedEditor);

    // The editor's host scales everything inside it, but the sequencer's view is a window of its own
    // that no transform reaches: told the same scale, it draws itself at the size of its page.
    if (hostScaleFactor != 1.0f)
        hostedEditor->setScaleFactor (hostScaleFactor);

    // The editor ends where the page does: the page lies below the menu bar, at the whole pixel the
    // editor places it.
    ownerEditor->setSize (getWidth(), (int) (scale * menuHeight) + getHeight());
    return true;
}

void VX8Component::HideHostedEditor()
{
    const bool wasShown = hostedEditor != nullptr;

    if (wasShown)
        removeChildComponent (hostedEditor.get());

    HostedEditorOwnership::Delete (host, std::move (hostedEditor));
    setVisible (false);

    if (wasShown)
        ownerEditor->setSize ((int) savedEditorWidth, (int) savedEditorHeight);
}

void VX8Component::SetHostedScale (float scale) const
{
    parameters.SetScale (scale);
}

void VX8Component::SetHostScaleFactor (float scale)
{
    if (scale == hostScaleFactor)
        return;

    hostScaleFactor = scale;

    if (hostedEditor != nullptr)
        hostedEditor->setScaleFactor (scale);
}
