# VST3: a SysEx data event that holds its F0 and F7 is not wrapped in a second pair.
#
# JUCE 7.0.5 reads a SysEx data event as the bytes between F0 and F7 and puts a pair of its own around
# them. Hosts send the whole message, so SysEx from the host's track came in as F0 F0 ... F7 F7, and the
# plug-in passed it on so (and the hosted sequencer got it so, once mend 24 sends whole messages to it).
# An event that starts with F0 and ends with F7 is now read as the whole message; one without them, as
# hosts built on older JUCE send, is still wrapped.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_VST3Common.h")
set(mend_what "VST3 SysEx data events with F0 and F7 are read whole")
set(mend_old [==[
            case Steinberg::Vst::Event::kDataEvent:
                return MidiMessage::createSysExMessage (e.data.bytes, (int) e.data.size);
]==])
set(mend_new [==[
            case Steinberg::Vst::Event::kDataEvent:
                // Mended for Olvarin (plugin/JuceClientMends): the whole message when it holds its F0 and F7.
                if (e.data.size >= 2 && e.data.bytes[0] == 0xf0 && e.data.bytes[e.data.size - 1] == 0xf7)
                    return MidiMessage::createSysExMessage (e.data.bytes + 1, (int) e.data.size - 2);

                return MidiMessage::createSysExMessage (e.data.bytes, (int) e.data.size);
]==])
