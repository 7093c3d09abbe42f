# VST3 on Linux: closing one editor leaves the host's run loop to the editors still open.
#
# JUCE 7.0.5's VST3 wrapper services the editors' X connection and its messages from the host's run
# loop, which every open editor of the plug-in registers, most hosts handing each the same one. When an
# editor closes, the wrapper forgot that run loop for every editor rather than for the one closing:
# with two instances' editors open in a host, closing one left the other frozen (no redraw, no answer
# to the mouse or the keyboard, the host's scale not followed) until an editor was opened again. Only
# the closing editor's registration is removed now.
set(mend_file "VST3/juce_VST3_Wrapper.cpp")
set(mend_what "VST3 editors keep the host's run loop while another closes")
set(mend_old [==[
            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });
]==])
set(mend_new [==[
            // Mended for Olvarin (plugin/JuceClientMends): other open editors may have registered the
            // same run loop; only this editor's registration goes.
            refreshAttachedEventLoop ([this, runLoop]
            {
                const auto registration = hostRunLoops.find (runLoop);

                if (registration != hostRunLoops.end())
                    hostRunLoops.erase (registration);
            });
]==])
