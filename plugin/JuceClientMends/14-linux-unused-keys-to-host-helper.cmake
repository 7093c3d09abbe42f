# X11: a key the plug-in's editor does not use goes on to the host's window (1 of 3: the helper).
#
# On Linux the editor is an X window of its own inside the host's window. A click in it takes the X
# keyboard focus (JUCE 7.0.5 raises and focuses the window on every button press), and in hosts whose
# window holds the focus while the pointer is over the editor the key events go to the editor's window
# as well. JUCE then drops every key the editor does not use: the host never sees the space bar, its
# transport and its other shortcuts stop working until the user clicks back into the host. On macOS the
# same keys go on to the host's view by themselves. Here a key event that the editor (or anything
# inside it) did not use, in a window embedded in a window the plug-in does not own, is sent on to that
# window as it came, the release following its press. Events that were sent rather than typed are
# never sent on, so a host that hands keys to the plug-in cannot get them back in a loop.
set(mend_module "juce_gui_basics")
set(mend_file "native/x11/juce_linux_XWindowSystem.cpp")
set(mend_what "unused key events of an embedded window go on to the host's window: the helper")
set(mend_old [==[
void XWindowSystem::handleKeyPressEvent (LinuxComponentPeer* peer, XKeyEvent& keyEvent) const
{
]==])
set(mend_new [==[
// Mended for Olvarin (plugin/JuceClientMends): the key codes whose press went on to the host's
// window, so that their release follows. Message thread only.
static bool (&keysPassedToHost())[256]
{
    static bool keys[256] {};
    return keys;
}

static void passKeyToHost (::Display* display, ::Window hostWindow, const XKeyEvent& keyEvent)
{
    XEvent event {};
    event.xkey = keyEvent;
    event.xkey.window = hostWindow;
    event.xkey.subwindow = None;

    XWindowSystemUtilities::ScopedXLock xLock;
    X11Symbols::getInstance()->xSendEvent (display, hostWindow, True,
                                           keyEvent.type == KeyPressEventType ? KeyPressMask : KeyReleaseMask, &event);
    X11Symbols::getInstance()->xFlush (display);
}

void XWindowSystem::handleKeyPressEvent (LinuxComponentPeer* peer, XKeyEvent& keyEvent) const
{
]==])
