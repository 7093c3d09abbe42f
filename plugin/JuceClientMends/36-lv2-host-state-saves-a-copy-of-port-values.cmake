# LV2 hosting (juce_audio_processors): a state save hands lilv a copy of each control port's value.
#
# The save gave lilv the address of the port's value, which lilv copies with memcpy while the plug-in's
# processing may write it (mend 34). The value is now read atomically into the port map, which lives
# for the one save, and lilv copies it from there at once, before it asks for the next port: the same
# four bytes of the same type are saved.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting saves a copy of each control port value")
set(mend_old [==[
    PortState getState (const String& symbol, const StatefulPortUrids& urids)
    {
        if (auto* port = getControlPortForSymbol (symbol))
            return { &port->currentValue, sizeof (float), urids.Float };
]==])
set(mend_new [==[
    // Mended for Olvarin (plugin/JuceClientMends): the value lilv copies for the port asked for last,
    // read atomically, as the plug-in may be processing.
    float savedValue = 0.0f;

    PortState getState (const String& symbol, const StatefulPortUrids& urids)
    {
        if (auto* port = getControlPortForSymbol (symbol))
        {
            savedValue = port->currentValue.load();
            return { &savedValue, sizeof (float), urids.Float };
        }
]==])
