# LV2: a MIDI effect build is described as an LV2 MIDI plug-in.
#
# JUCE 7.0.5's LV2 description gives an instrument the class lv2:InstrumentPlugin and every other
# plug-in only lv2:Plugin, also a MIDI effect (no audio, MIDI in and out). LV2 hosts sort plug-ins by
# class: the MIDI effect build was listed as a plain plug-in rather than among the MIDI plug-ins, where
# hosts with MIDI effect slots look for them. It is now an lv2:MIDIPlugin (a kind of lv2:Plugin; the
# manifest still names it lv2:Plugin, as hosts look for first).
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "the LV2 class of a MIDI effect")
set(mend_old [==[
             #if JucePlugin_IsSynth
              "lv2:InstrumentPlugin"
             #else
]==])
set(mend_new [==[
             #if JucePlugin_IsSynth
              "lv2:InstrumentPlugin"
             #elif JucePlugin_IsMidiEffect // Mended for Olvarin (plugin/JuceClientMends)
              "lv2:MIDIPlugin"
             #else
]==])
