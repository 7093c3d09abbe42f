# LV2 hosting (juce_audio_processors): the queue for a hosted plug-in's window takes a message from the
# audio thread only within the room reserved when it was made, and drops one that does not fit, whole.
#
# JUCE's queue of a plug-in's events for its window (mend 70) is a vector with 8 KB reserved that the
# audio thread appended to, and so grew, while the message thread empties it about 60 times a second. A
# host holds its message thread for seconds (opening a project, scanning plug-ins), and while our LV2
# editor is open JUCE's messages run on the host's thread: a busy sequencer pattern (some 400 events a
# second, 35 bytes each in the queue) grew it on the audio thread after a fraction of a second, and went
# on growing it for as long as the stall lasted. The audio thread now appends only within what is
# reserved, dropping a message that does not fit, as it already drops one while the message thread is
# emptying the queue (it only tries the lock), and as LV2 hosts drop the events a UI cannot take in
# time. Writers on the message thread (parameter and output port values for the window) grow the queue
# as before, so none of their updates is lost; so does the queue the message thread fills for the audio
# thread. Mend 72 gives the window's queue its room.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/juce_LV2PluginFormat.cpp")
set(mend_what "LV2 hosting queues for a window within the reserved room on the audio thread")
set(mend_old [==[
    Messages() { data.reserve (initialBufferSize); }

    void pushMessage (Header header, uint32_t size, const void* buffer) override
    {
        Write{} (mutex, [&]
        {
            const auto chars = toChars (FullHeader { header, size });
            const auto bufferAsChars = static_cast<const char*> (buffer);
            data.insert (data.end(), chars.begin(), chars.end());
            data.insert (data.end(), bufferAsChars, bufferAsChars + size);
        });
    }
]==])
set(mend_new [==[
    Messages() { data.reserve (initialBufferSize); }

    // Mended for Olvarin (plugin/JuceClientMends): a queue that keeps more room for the audio thread.
    explicit Messages (size_t bytesReserved) { data.reserve (bytesReserved); }

    void pushMessage (Header header, uint32_t size, const void* buffer) override
    {
        Write{} (mutex, [&] { append (header, size, buffer); });
    }

    // Mended for Olvarin (plugin/JuceClientMends): for the audio thread, which never allocates: a
    // message that does not fit in the room the queue has is dropped whole.
    void pushMessageWithinReserve (Header header, uint32_t size, const void* buffer)
    {
        Write{} (mutex, [&]
        {
            if (data.capacity() - data.size() >= sizeof (FullHeader) + size)
                append (header, size, buffer);
        });
    }

private:
    // With the mutex held.
    void append (Header header, uint32_t size, const void* buffer)
    {
        const auto chars = toChars (FullHeader { header, size });
        const auto bufferAsChars = static_cast<const char*> (buffer);
        data.insert (data.end(), chars.begin(), chars.end());
        data.insert (data.end(), bufferAsChars, bufferAsChars + size);
    }

public:
]==])
