# LV2 hosting (juce_audio_processors): an output control port's value goes to the plug-in's editor as
# the float it holds (mend 34); the bytes the editor gets are the same.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting sends output port values to the editor as floats")
set(mend_old [==[
            const auto chars = toChars (port->currentValue);
]==])
set(mend_new [==[
            const auto chars = toChars (port->currentValue.load());
]==])
