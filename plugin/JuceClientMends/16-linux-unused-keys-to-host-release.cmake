# X11: a key the plug-in's editor does not use goes on to the host's window (3 of 3: the release).
# See 14-linux-unused-keys-to-host-helper.cmake.
set(mend_module "juce_gui_basics")
set(mend_file "native/x11/juce_linux_XWindowSystem.cpp")
set(mend_what "unused key events of an embedded window go on to the host's window: the release")
set(mend_old [==[
void XWindowSystem::handleKeyReleaseEvent (LinuxComponentPeer* peer, const XKeyEvent& keyEvent) const
{
]==])
set(mend_new [==[
void XWindowSystem::handleKeyReleaseEvent (LinuxComponentPeer* peer, const XKeyEvent& keyEvent) const
{
    // Mended for Olvarin (plugin/JuceClientMends): the release of a key whose press went on to the
    // host's window follows it there.
    if (! keyEvent.send_event && keyEvent.keycode < 256 && keysPassedToHost()[keyEvent.keycode])
    {
        keysPassedToHost()[keyEvent.keycode] = false;

        if (const auto hostWindow = peer->getParentWindow(); hostWindow != 0)
            passKeyToHost (display, hostWindow, keyEvent);
    }

]==])
