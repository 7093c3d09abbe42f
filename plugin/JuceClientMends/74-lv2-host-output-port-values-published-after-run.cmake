# LV2 hosting (juce_audio_processors): after each run the audio thread publishes the plug-in's output
# control port values (mend 73), on the thread that ran it.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting publishes output port values after each run")
set(mend_old [==[
    void processPortsAfterRun (MidiBuffer& midi)
    {
        midi.clear();
]==])
set(mend_new [==[
    void processPortsAfterRun (MidiBuffer& midi)
    {
        midi.clear();

        // Mended for Olvarin (plugin/JuceClientMends): the run is over, so the output values are read
        // here, on its thread, and published for the others.
        for (auto& port : instance->ports.getControlPorts())
            if (port.header.direction == Port::Direction::output)
                port.publishedValue = port.currentValue.load();
]==])
