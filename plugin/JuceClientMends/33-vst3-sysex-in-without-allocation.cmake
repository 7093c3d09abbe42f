# VST3: a whole SysEx message from the host goes into the MIDI buffer as it is, without allocating.
#
# JUCE 7.0.5 makes a MidiMessage of every event it takes in, which allocates for a SysEx message longer
# than 8 bytes: the plug-in allocated on the audio thread for every SysEx message the host passed it
# (and the hosted VST3 sequencer's host for every one the sequencer sent). A message that holds its F0
# and F7 (mend 25) is now copied into the buffer straight from the event; the buffer reads it as it
# read the MidiMessage's bytes, which were the same. One without them is still wrapped as before.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_VST3Common.h")
set(mend_what "VST3 whole SysEx events go into the buffer from the event's bytes")
set(mend_old [==[
            if (eventList.getEvent (i, e) != Steinberg::kResultOk)
                continue;

            if (const auto message = toMidiMessage (e))
]==])
set(mend_new [==[
            if (eventList.getEvent (i, e) != Steinberg::kResultOk)
                continue;

            // Mended for Olvarin (plugin/JuceClientMends): a whole SysEx message without a MidiMessage,
            // which would allocate on the audio thread.
            if (e.type == Steinberg::Vst::Event::kDataEvent && e.data.size >= 2
                && e.data.bytes[0] == 0xf0 && e.data.bytes[e.data.size - 1] == 0xf7)
            {
                result.addEvent (e.data.bytes, (int) e.data.size, e.sampleOffset);
                continue;
            }

            if (const auto message = toMidiMessage (e))
]==])
