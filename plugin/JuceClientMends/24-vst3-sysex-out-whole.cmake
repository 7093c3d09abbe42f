# VST3: a SysEx message goes to the host whole, F0 and F7 included.
#
# JUCE 7.0.5 hands the host a SysEx message as a data event of only the bytes between F0 and F7. Hosts
# take a SysEx data event as the whole message, as they send one themselves, so in the SysEx output
# mode every message reached the host's track or synth without its F0 and F7: no synth takes that as
# SysEx. Later JUCE releases send the whole message, as this does; mend 25 reads one so.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_VST3Common.h")
set(mend_what "VST3 SysEx data events carry the whole message")
set(mend_old [==[
        e.type          = Steinberg::Vst::Event::kDataEvent;
        e.data.bytes    = midiEventData + 1;
        e.data.size     = (uint32) msg.getSysExDataSize();
]==])
set(mend_new [==[
        // Mended for Olvarin (plugin/JuceClientMends): the whole message, F0 and F7 included.
        e.type          = Steinberg::Vst::Event::kDataEvent;
        e.data.bytes    = midiEventData;
        e.data.size     = (uint32) msg.getRawDataSize();
]==])
