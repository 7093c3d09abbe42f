# LV2 hosting (juce_audio_processors): the plug-in's window gets an output control port's published
# value (mend 73), never the port the plug-in may be writing; the value is the one the last run left.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting sends published output port values to the editor")
set(mend_old [==[
            const auto chars = toChars (port->currentValue.load());
]==])
set(mend_new [==[
            const auto chars = toChars (port->publishedValue.load());
]==])
