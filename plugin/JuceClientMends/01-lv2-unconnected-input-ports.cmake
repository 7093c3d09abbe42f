# LV2: an audio input port left unconnected reads as silence.
#
# The wrapper publishes the ports of buses that are off by default (our stereo input) as
# lv2:connectionOptional, so a host may leave them unconnected: their buffer pointer stays null.
# JUCE 7.0.5 copies from every input port in run() regardless, a null dereference in the host's audio
# thread (pluginval's LV2 processing test crashes on it).
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "unconnected LV2 input ports read as silence")
set(mend_old [==[
        for (auto i = 0, end = processor->getTotalNumInputChannels(); i < end; ++i)
            audio.copyFrom (i, 0, ports.getBufferForAudioInput (i), audio.getNumSamples());
]==])
set(mend_new [==[
        // Mended for Olvarin (plugin/JuceClientMends): an optional input port may be unconnected
        // (null); it reads as silence.
        for (auto i = 0, end = processor->getTotalNumInputChannels(); i < end; ++i)
        {
            if (const auto* source = ports.getBufferForAudioInput (i))
                audio.copyFrom (i, 0, source, audio.getNumSamples());
            else
                audio.clear (i, 0, audio.getNumSamples());
        }
]==])
