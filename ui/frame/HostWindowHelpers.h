#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What makes the sequencer's window behave as a tool window of the host. These are the plug-in's
    only direct platform calls: on macOS they talk to AppKit through the views of JUCE's peers; on
    other systems JUCE offers no equivalent, and they do nothing.

    Message thread only (the window's focus and key events, its destructor).
*/
namespace HostWindowHelpers
{
/** macOS: the window floats above the host's windows and is hidden while the host is not the
    active application. */
void SetWindowHidesOnDeactivate (juce::Component& window);

/** macOS: hands the key event being handled to the host's view that holds editor, as if it had
    been typed in the host's window (its transport shortcuts, say), then gives the key focus back to
    window. Each event is forwarded at most once, even when the host sends it back to us. */
void ForwardKeyToEditor (juce::Component* editor, juce::Component& window);

/** macOS: makes the host's view that holds editor the first responder of its window. */
void MakeEditorFirstResponder (juce::Component* editor);
} // namespace HostWindowHelpers
