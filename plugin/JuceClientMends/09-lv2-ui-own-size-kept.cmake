# LV2: an editor that resizes itself keeps the size it chose.
#
# When the editor changes its own size (a page of another size shown, the scale reset), JUCE 7.0.5's
# LV2 wrapper tells the host the new size and gives its own window that size, and that window's
# resize then hands the size back to the editor through the editor's constrainer, as if the host had
# asked for it. A constrainer that still holds the old page's proportions at that moment squeezes the
# editor: the sequencer's page (1000 x 624) came out 730 x 624 in jalv and Ardour, its menu bar cut
# off, and the window the host grew for it held a black band. A window resized to the editor's own
# size now leaves the editor as it is, as the VST3 wrapper does when its editor resizes itself; a
# size the host chooses still goes through the constrainer.
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "an LV2 editor that resizes itself keeps the size it chose")
set(mend_old [==[
        const ScopedValueSetter<bool> scope (hostRequestedResize, true);

        if (editor != nullptr)
        {
]==])
set(mend_new [==[
        const ScopedValueSetter<bool> scope (hostRequestedResize, true);

        // Mended for Olvarin (plugin/JuceClientMends): a window that has the editor's own size (the
        // editor resized itself and the window followed) has nothing to impose on the editor.
        if (editor != nullptr && getSizeToContainChild().withZeroOrigin() != getLocalBounds())
        {
]==])
