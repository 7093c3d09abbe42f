# LV2 hosting (juce_audio_processors): the plug-in is connected to the float its atomic port value
# holds (mend 34), the same address and bytes as the plain float before.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting connects control ports to their atomic values")
set(mend_old [==[
            instance.connectPort (port.header.index, &port.currentValue);
]==])
set(mend_new [==[
            instance.connectPort (port.header.index, port.currentValue.getPortBuffer());
]==])
