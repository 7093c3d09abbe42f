# Standalone app: started without an X display it says so and ends, instead of crashing.
#
# JUCE 7.0.5 on Linux draws through X11 only. Started where there is no X display (DISPLAY unset or
# naming a display that is not there: a Wayland session without XWayland, a login over SSH without X
# forwarding, a service), the Standalone app's window asked for the main display's area, got none
# and ended on a segmentation fault before the patch was made, with nothing said. The app now says
# that it needs an X display and ends with status 1; nothing of the user's is touched.
set(mend_file "Standalone/juce_StandaloneFilterApp.cpp")
set(mend_what "the Standalone app ends with a message when there is no X display")
set(mend_old [==[
        mainWindow.reset (createWindow());
]==])
set(mend_new [==[
        // Mended for Olvarin (plugin/JuceClientMends): the window needs the main display's area.
        if (Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        {
            std::fputs ((getApplicationName() + ": no X display to show the window on; start it in a desktop "
                         "session, or set DISPLAY.\n").toRawUTF8(), stderr);
            setApplicationReturnValue (1);
            quit();
            return;
        }

        mainWindow.reset (createWindow());
]==])
