# X11: a key the plug-in's editor does not use goes on to the host's window (2 of 3: the press).
# See 14-linux-unused-keys-to-host-helper.cmake.
set(mend_module "juce_gui_basics")
set(mend_file "native/x11/juce_linux_XWindowSystem.cpp")
set(mend_what "unused key events of an embedded window go on to the host's window: the press")
set(mend_old [==[
    if (keyDownChange)
        peer->handleKeyUpOrDown (true);

    if (keyPressed)
        peer->handleKeyPress (keyCode, unicodeChar);
}
]==])
set(mend_new [==[
    // Mended for Olvarin (plugin/JuceClientMends): a key nothing used goes on to the host's window.
    const auto hostWindow = peer->getParentWindow();
    bool used = false;

    if (keyDownChange)
        used = peer->handleKeyUpOrDown (true);

    if (keyPressed && ComponentPeer::isValidPeer (peer))
        used = peer->handleKeyPress (keyCode, unicodeChar) || used;

    if (! used && hostWindow != 0 && ! keyEvent.send_event && keyEvent.keycode < 256)
    {
        keysPassedToHost()[keyEvent.keycode] = true;
        passKeyToHost (display, hostWindow, keyEvent);
    }
}
]==])
