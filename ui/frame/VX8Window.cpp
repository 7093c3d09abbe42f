/*
 * Shows the sequencer's editor as the content of a native desktop window. The constructor tells
 * the sequencer it is windowed and gives its scale, then takes its editor and shows the window
 * only if there is one. Keys go on to the plug-in's editor, and the close button defers to a
 * callback. The destructor returns focus and clears the content before the editor is deleted.
 */
#include "ui/frame/VX8Window.h"

#include "engine/CaldrinPlugin.h"
#include "ui/frame/HostWindowHelpers.h"
#include "ui/frame/HostedEditorOwnership.h"

VX8Window::VX8Window (juce::AudioProcessorEditor* editor, CaldrinPlugin* hostIn, float scale)
    : juce::DocumentWindow ("Caldrin", juce::Colours::black, juce::DocumentWindow::closeButton, true),
      ownerEditor (editor), host (hostIn), parameters (hostIn)
{
    parameters.SetShownInWindow (true);
    parameters.SetScale (scale);

    // May be null; the window then stays hidden, and HasHostedEditor reports this.
    hostedEditor = HostedEditorOwnership::Acquire (host);

    setResizable (true, true);
    setUsingNativeTitleBar (true);

    if (hostedEditor != nullptr)
    {
        // Held here rather than owned by the window, so that its deletion can be announced first.
        setContentNonOwned (hostedEditor.get(), true);
        centreWithSize (hostedEditor->getWidth(), hostedEditor->getHeight());
        setVisible (true);
    }

    juce::Desktop::getInstance().addFocusChangeListener (this);
}

VX8Window::~VX8Window()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    HostWindowHelpers::MakeEditorFirstResponder (ownerEditor);

    // The instance hears of its editor's end before the editor is deleted.
    clearContentComponent();
    HostedEditorOwnership::Delete (host, std::move (hostedEditor));

    closeCallback = nullptr;
}

void VX8Window::SetCloseCallback (std::function<void()> callback)
{
    closeCallback = std::move (callback);
}

void VX8Window::SetHostedScale (float scale) const
{
    parameters.SetScale (scale);
}

bool VX8Window::keyPressed (const juce::KeyPress& key)
{
    if (juce::KeyPress::isKeyCurrentlyDown (key.getKeyCode()))
        HostWindowHelpers::ForwardKeyToEditor (ownerEditor, *this);

    // Every key stops here.
    return true;
}

void VX8Window::focusGained (FocusChangeType)
{
    // The setting needs a native peer; hidesSet limits it to the first focus that has one.
    if (! hidesSet && getPeer() != nullptr)
    {
        HostWindowHelpers::SetWindowHidesOnDeactivate (*this);
        hidesSet = true;
    }
}

void VX8Window::closeButtonPressed()
{
    if (closeCallback != nullptr)
        closeCallback();
}
