# LV2: an audio output port left unconnected is left alone while the processor is suspended.
#
# After processing, the wrapper already skips null output ports; while the processor is suspended it
# zero-fills every output port instead, without that check (the same crash as for input ports, for
# optional output buses the host did not connect).
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "unconnected LV2 output ports are not written while suspended")
set(mend_old [==[
                    const auto ptr = ports.getBufferForAudioOutput (i);
                    std::fill (ptr, ptr + numSteps, 0.0f);
]==])
set(mend_new [==[
                    // Mended for Olvarin (plugin/JuceClientMends): an optional output port may be
                    // unconnected (null); it is left alone.
                    if (const auto ptr = ports.getBufferForAudioOutput (i))
                        std::fill (ptr, ptr + numSteps, 0.0f);
]==])
