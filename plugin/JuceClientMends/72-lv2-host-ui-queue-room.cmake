# LV2 hosting (juce_audio_processors): the queue for hosted plug-ins' windows, one per process, reserves
# 64 KB when it is made (off the audio thread) and passes the audio thread's messages on within it
# (mend 71). Between two emptyings that room holds seconds of a busy sequencer pattern, so an open
# window misses events only after the message thread was held up that long; JUCE reserved 8 KB, about
# 230 events.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting gives the queue for windows room for the audio thread")
set(mend_old [==[
    void pushMessage (UiMessageHeader header, uint32_t size, const void* buffer) override
    {
        processorToUi.pushMessage (header, size, buffer);
    }

private:
    Messages<UiMessageHeader, RealtimeWriteTrait> processorToUi;
]==])
set(mend_new [==[
    void pushMessage (UiMessageHeader header, uint32_t size, const void* buffer) override
    {
        processorToUi.pushMessage (header, size, buffer);
    }

    // Mended for Olvarin (plugin/JuceClientMends): from the audio thread; dropped when it does not fit.
    void pushMessageWithinReserve (UiMessageHeader header, uint32_t size, const void* buffer)
    {
        processorToUi.pushMessageWithinReserve (header, size, buffer);
    }

private:
    Messages<UiMessageHeader, RealtimeWriteTrait> processorToUi { 1 << 16 };
]==])
