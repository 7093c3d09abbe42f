# LV2: an editor of fixed proportions that the host resizes fits in the host's area.
#
# When the host resizes the UI (jalv's or Ardour's window resized by the user), JUCE 7.0.5 hands the
# host's area to the editor's constrainer as it is. With a fixed aspect ratio and no edge being
# dragged, the constrainer keeps the width of an area that grew wider than the editor's proportions
# and makes the editor taller than the area: the host shows only a band of it, and the menu and the
# controls at the bottom are out of reach until the window is resized again. LV2 has no way to answer the host with
# another size, so the editor now takes the largest size of its proportions inside the area, as the
# VST3 wrapper's size check does.
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "an LV2 editor of fixed proportions fits in the area the host gives it")
set(mend_old [==[
            const auto localArea = editor->getLocalArea (this, getLocalBounds());
            editor->setBoundsConstrained ({ localArea.getWidth(), localArea.getHeight() });
]==])
set(mend_new [==[
            const auto localArea = editor->getLocalArea (this, getLocalBounds());
            auto width = (double) localArea.getWidth();
            auto height = (double) localArea.getHeight();

            // Mended for Olvarin (plugin/JuceClientMends): with fixed proportions, the largest size
            // inside the host's area, not the area's width with whatever height that needs.
            if (const auto* constrainer = editor->getConstrainer())
            {
                const auto aspect = constrainer->getFixedAspectRatio();

                if (aspect > 0.0 && width > 0.0 && height > 0.0)
                {
                    if (width / height > aspect)
                        width = height * aspect;
                    else
                        height = width / aspect;
                }
            }

            editor->setBoundsConstrained ({ roundToInt (width), roundToInt (height) });
]==])
