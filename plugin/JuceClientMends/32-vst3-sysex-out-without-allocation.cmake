# VST3: a SysEx message is handed over from the MIDI buffer's own bytes, without allocating.
#
# JUCE 7.0.5 turns every message of a block into a MidiMessage before it makes the VST3 event of it. A
# MidiMessage keeps no more than 8 bytes in itself and allocates for a longer one, so in the SysEx
# output mode the plug-in allocated (and freed) on the audio thread for every message it sent to the
# host, and the hosted VST3 sequencer's host did so for every SysEx message passed to it. The event is
# now made straight from the buffer's bytes, the same event mend 24 makes.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_VST3Common.h")
set(mend_what "VST3 SysEx events are made from the buffer's bytes")
set(mend_old [==[
        const auto msg = metadata.getMessage();

        if (sendMappedParameter (msg, midiMapping, std::forward<Callback> (callback)))
            return;
]==])
set(mend_new [==[
        // Mended for Olvarin (plugin/JuceClientMends): a SysEx message goes over as the buffer holds
        // it, whole; a MidiMessage made of it would allocate on the audio thread.
        if (metadata.numBytes > 0 && metadata.data[0] == 0xf0)
        {
            Steinberg::Vst::Event e{};
            e.type          = Steinberg::Vst::Event::kDataEvent;
            e.data.bytes    = metadata.data;
            e.data.size     = (uint32) metadata.numBytes;
            e.data.type     = Steinberg::Vst::DataEvent::kMidiSysEx;
            e.busIndex      = 0;
            e.sampleOffset  = metadata.samplePosition;
            result.addEvent (e);
            return;
        }

        const auto msg = metadata.getMessage();

        if (sendMappedParameter (msg, midiMapping, std::forward<Callback> (callback)))
            return;
]==])
