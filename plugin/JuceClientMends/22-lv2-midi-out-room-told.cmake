# LV2: the parameter messages are written before processing, and the plug-in is told the room left.
#
# The wrapper wrote the output sequence after processBlock: first a patch:Set message for every
# parameter changed since the last block (all of them after a preset or state is loaded), then the
# processor's MIDI. How much room the MIDI had was therefore known only once it was made. The sequence
# is now begun, and the parameter messages written, before processBlock; what is left is handed to
# the plug-in (mend 21), and the MIDI follows after processBlock (mend 23). A parameter changed while
# the block runs is reported with the next block instead of this one.
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "LV2 parameter messages are written before processing and the MIDI room is told")
set(mend_old [==[
        jassert (countNaNs (audio) == 0);

        {
            const ScopedLock lock { processor->getCallbackLock() };
]==])
set(mend_new [==[
        jassert (countNaNs (audio) == 0);

        // Mended for Olvarin (plugin/JuceClientMends): the sequence and its parameter messages come first,
        // so that the room left for the MIDI is known before processing.
        ports.prepareToWrite();
        auto* forge = ports.forge.get();
        lv2_shared::SequenceFrame sequence { forge, (uint32_t) 0 };

        parameters.forEachChangedParameter ([&] (const AudioProcessorParameter& param,
                                                 LV2_URID paramUrid,
                                                 const ParameterStorage::Options& options)
        {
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
        });

        if (shouldSendStateChange.exchange (false))
        {
            lv2_atom_forge_frame_time (forge, 0);
            lv2_shared::ObjectFrame { forge, (uint32_t) 0, mLV2_STATE__StateChanged };
        }

        if (juceLv2MidiOutRoom != nullptr)
            juceLv2MidiOutRoom (*processor, forge->offset < forge->size ? (size_t) (forge->size - forge->offset) : (size_t) 0);

        {
            const ScopedLock lock { processor->getCallbackLock() };
]==])
