# LV2 hosting (juce_audio_processors): the events a hosted plug-in sends are queued for its window only
# while it has one, and only as far as the queue has room (mends 71, 72).
#
# JUCE queues every event of the plug-in's atom outputs for the plug-in's window (its LV2 UI) in one
# queue per process that the message thread empties about 60 times a second, and there drops what is
# for no open window. The audio thread queued them also while no window was open: a sequencer playing
# with its window closed filled the queue for nothing (growing it on the audio thread, and, with the
# room now bounded, it would take the room another instance's open window needs). They are now queued
# only while the plug-in has a window (the listener the message thread sets when the window is made and
# clears when it goes, already atomic), and within the room the queue keeps (mends 71 and 72).
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting queues a plug-in's events only for a window it has")
set(mend_old [==[
        for (const auto* event : lv2_shared::SequenceIterator { lv2_shared::SequenceWithSize { sequence } })
        {
            // At the moment, we forward all outgoing events to the UI.
            instance->processorToUi->pushMessage ({ uiEventListener, { port.header.index, instance->urids.mLV2_ATOM__eventTransfer } },
                                                  (uint32_t) (event->body.size + sizeof (LV2_Atom)),
                                                  &event->body);
]==])
set(mend_new [==[
        // Mended for Olvarin (plugin/JuceClientMends): the events go to the plug-in's window only while
        // it has one; the message thread would drop them otherwise.
        auto* const listener = uiEventListener.load();

        for (const auto* event : lv2_shared::SequenceIterator { lv2_shared::SequenceWithSize { sequence } })
        {
            // At the moment, we forward all outgoing events to the UI.
            if (listener != nullptr)
                instance->processorToUi->pushMessageWithinReserve ({ listener, { port.header.index, instance->urids.mLV2_ATOM__eventTransfer } },
                                                                   (uint32_t) (event->body.size + sizeof (LV2_Atom)),
                                                                   &event->body);
]==])
