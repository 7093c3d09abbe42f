#include "ui/frame/HostWindowHelpers.h"

#if JUCE_MAC
 #include <objc/message.h>
 #include <objc/runtime.h>
 #include <type_traits>

namespace
{
// Objective-C messages from C++: objc_msgSend cast to the method's real signature.
template <typename Result = id, typename... Args>
Result Send (id target, const char* selector, Args... args)
{
    if (target == nil)
    {
        if constexpr (std::is_void_v<Result>)
            return;
        else
            return Result {};
    }

    return reinterpret_cast<Result (*) (id, SEL, Args...)> (objc_msgSend) (target, sel_registerName (selector), args...);
}

id NativeView (juce::Component* component)
{
    auto* peer = component != nullptr ? component->getPeer() : nullptr;
    return peer != nullptr ? static_cast<id> (peer->getNativeHandle()) : nil;
}

id Application()
{
    return Send (reinterpret_cast<id> (objc_getClass ("NSApplication")), "sharedApplication");
}

// The host's view that holds the plug-in's editor.
id HostView (juce::Component* editor)
{
    return Send (NativeView (editor), "superview");
}

double lastForwardedTimestamp = 0.0;
} // namespace

void HostWindowHelpers::SetWindowHidesOnDeactivate (juce::Component& window)
{
    if (auto* peer = window.getPeer())
    {
        peer->setAlwaysOnTop (true);
        Send<void> (Send (NativeView (&window), "window"), "setHidesOnDeactivate:", (BOOL) YES);
    }
}

void HostWindowHelpers::ForwardKeyToEditor (juce::Component* editor, juce::Component& window)
{
    const id event = Send (Application(), "currentEvent");

    if (event == nil)
        return;

    const double timestamp = Send<double> (event, "timestamp");

    if (timestamp == lastForwardedTimestamp)
        return;

    lastForwardedTimestamp = timestamp;

    const id hostView = HostView (editor);
    const id hostWindow = Send (hostView, "window");

    if (hostView == nil || hostWindow == nil)
        return;

    Send<BOOL> (hostWindow, "makeFirstResponder:", hostView);
    Send<void> (hostView, "keyDown:", event);
    Send<BOOL> (hostWindow, "makeFirstResponder:", NativeView (&window));
}

void HostWindowHelpers::MakeEditorFirstResponder (juce::Component* editor)
{
    const id hostView = HostView (editor);
    Send<BOOL> (Send (hostView, "window"), "makeFirstResponder:", hostView);
}

#else

void HostWindowHelpers::SetWindowHidesOnDeactivate (juce::Component&) {}
void HostWindowHelpers::ForwardKeyToEditor (juce::Component*, juce::Component&) {}
void HostWindowHelpers::MakeEditorFirstResponder (juce::Component*) {}

#endif
