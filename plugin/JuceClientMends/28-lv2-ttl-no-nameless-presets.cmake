# LV2: the manifest offers no preset without a name.
#
# JUCE 7.0.5's LV2 manifest lists every program of the plug-in as a preset, named as the program is.
# Our builds have one program, and outside VST3 it has no name: LV2 hosts listed a preset with an
# empty name (a blank entry in jalv's and Ardour's preset menus, a nameless program in JUCE's hosting)
# which, chosen, changed nothing. A program without a name is now left out; the others keep their
# preset addresses.
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "no preset without a name in the LV2 manifest")
set(mend_old [==[
        for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)
        {
            os << "<" << getPresetUri (i) << ">\n"
]==])
set(mend_new [==[
        for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)
        {
            // Mended for Olvarin (plugin/JuceClientMends): hosts list presets by name.
            if (proc.getProgramName (i).isEmpty())
                continue;

            os << "<" << getPresetUri (i) << ">\n"
]==])
