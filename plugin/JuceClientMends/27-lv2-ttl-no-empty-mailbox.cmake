# LV2: the description names no e-mail address when the maker has none.
#
# JUCE 7.0.5's LV2 description (dsp.ttl, written at build time) gives the maker's e-mail address as
# foaf:mbox <address> whether there is one or not. Without one it wrote foaf:mbox <>, an empty
# relative address, which Turtle readers resolve against the file itself: hosts and tools that show
# the author's e-mail (lilv's lv2info, plug-in managers) gave the path of the installed dsp.ttl as the
# address. The line is now left out when there is no address.
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "no empty e-mail address in the LV2 description")
set(mend_old [==[
              "\t\tfoaf:homepage <" JucePlugin_ManufacturerWebsite "> ;\n"
              "\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n"
              "\t] ;\n"
]==])
set(mend_new [==[
              "\t\tfoaf:homepage <" JucePlugin_ManufacturerWebsite "> ;\n";

        // Mended for Olvarin (plugin/JuceClientMends): an empty address would name this file.
        if (String (JucePlugin_ManufacturerEmail).isNotEmpty())
            os << "\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n";

        os << "\t] ;\n"
]==])
