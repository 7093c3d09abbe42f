# LV2: a MIDI event is written into the host's output sequence only whole.
#
# The wrapper wrote each event as three forge writes (time stamp, atom header, data), each of which
# the forge drops on its own when the sequence is full. A block with more MIDI than the host's sequence
# holds therefore ended in a torn event: a time stamp, or a header without its data, which the host
# reads as an event whose bytes lie beyond what was written. A synth then got a controller with a stale
# value, or a SysEx message of leftover bytes. An event is now written only when all of it fits, and
# none after the first that does not (so the time order stays). The parameter messages that came here
# are written before processing now (mend 22).
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "LV2 MIDI events are written only whole")
set(mend_old [==[
        ports.prepareToWrite();
        auto* forge = ports.forge.get();
        lv2_shared::SequenceFrame sequence { forge, (uint32_t) 0 };

        parameters.forEachChangedParameter ([&] (const AudioProcessorParameter& param,
                                                 LV2_URID paramUrid,
                                                 const ParameterStorage::Options& options)
        {
            const auto sendTouched = [&] (bool state)
            {
                // TODO Implement begin/end change gesture support once it's supported by LV2
                ignoreUnused (state);
            };

            if (options.gestureBegin)
                sendTouched (true);

            if (options.parameterValue)
            {
                lv2_atom_forge_frame_time (forge, 0);

                lv2_shared::ObjectFrame object { forge, (uint32_t) 0, patchSetHelper.mLV2_PATCH__Set };

                lv2_atom_forge_key (forge, patchSetHelper.mLV2_PATCH__property);
                lv2_atom_forge_urid (forge, paramUrid);

                lv2_atom_forge_key (forge, patchSetHelper.mLV2_PATCH__value);
                lv2_atom_forge_float (forge, [&]
                {
                    if (auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (&param))
                        return rangedParam->convertFrom0to1 (rangedParam->getValue());

                    return param.getValue();
                }());
            }

            if (options.gestureEnd)
                sendTouched (false);
        });

        if (shouldSendStateChange.exchange (false))
        {
            lv2_atom_forge_frame_time (forge, 0);
            lv2_shared::ObjectFrame { forge, (uint32_t) 0, mLV2_STATE__StateChanged };
        }

        for (const auto meta : midi)
        {
            const auto bytes = static_cast<uint32_t> (meta.numBytes);
            lv2_atom_forge_frame_time (forge, meta.samplePosition);
]==])
set(mend_new [==[
        for (const auto meta : midi)
        {
            const auto bytes = static_cast<uint32_t> (meta.numBytes);

            // Mended for Olvarin (plugin/JuceClientMends): the time stamp, the header and the padded data
            // must all fit, or neither this event nor any later one is written.
            if ((size_t) forge->offset + sizeof (LV2_Atom_Event) + lv2_atom_pad_size (bytes) > (size_t) forge->size)
                break;

            lv2_atom_forge_frame_time (forge, meta.samplePosition);
]==])
