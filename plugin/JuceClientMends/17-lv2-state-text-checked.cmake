# LV2: a damaged state string is refused instead of crashing the host.
#
# JUCE 7.0.5's LV2 wrapper keeps the plug-in's state as one string property, the state blob in
# JUCE's memory-block text form (a byte count, a full stop, six bits per character), and decodes it
# on restore with MemoryBlock::fromBase64Encoding, which sizes the block from the count without
# looking at it. A session or preset file whose count was damaged (negative, or beyond what an int
# holds) threw std::bad_alloc out of the host's state restore, which ended the host; a huge count
# allocated gigabytes first. The count must now be a plain number that the characters behind the full
# stop can hold (the decoder takes '+' to 'z', six bits each) before anything is allocated; a string
# that fails is refused and the patch stays as it was. Inline rather than through the engine's reader:
# the stand-in sequencer's LV2 build takes this wrapper too.
set(mend_file "LV2/juce_LV2_Client.cpp")
set(mend_what "a damaged LV2 state string is refused, not decoded")
set(mend_old [==[
        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;
        block.fromBase64Encoding (text);
        processor->setStateInformation (block.getData(), (int) block.getSize());
]==])
set(mend_new [==[
        String text (static_cast<const char*> (data), (size_t) size);
        MemoryBlock block;

        // Mended for Olvarin (plugin/JuceClientMends): the count before the full stop must be a plain
        // number that the characters behind it can hold, or the state is refused unread.
        const auto dot = text.indexOfChar ('.');

        if (dot < 0)
            return LV2_STATE_ERR_UNKNOWN;

        const auto count = text.substring (0, dot).trim();
        int64 characters = 0;

        for (auto p = text.getCharPointer() + (dot + 1); ! p.isEmpty(); ++p)
            if (*p >= '+' && *p <= 'z')
                ++characters;

        if (count.isEmpty() || count.length() > 12 || ! count.containsOnly ("0123456789")
            || count.getLargeIntValue() * 8 > characters * 6)
            return LV2_STATE_ERR_UNKNOWN;

        block.fromBase64Encoding (text);
        processor->setStateInformation (block.getData(), (int) block.getSize());
]==])
