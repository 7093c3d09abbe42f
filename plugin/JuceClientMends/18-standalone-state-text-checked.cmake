# Standalone: a damaged patch in the settings file is passed over instead of ending the app at start.
#
# JUCE 7.0.5's Standalone app keeps the patch for its next start in its settings file ("filterState",
# JUCE's memory-block text form: a byte count, a full stop, six bits per character) and decodes it at
# start with MemoryBlock::fromBase64Encoding, which sizes the block from the count without looking at
# it. A settings file whose count was damaged (negative, or beyond what an int holds) threw
# std::bad_alloc before the window opened, at every start until the file was removed by hand. The
# count must now be a plain number that the characters behind the full stop can hold (the decoder
# takes '+' to 'z', six bits each); a patch that fails is passed over and the app starts with the
# default patch, as with no stored patch at all.
set(mend_file "Standalone/juce_StandaloneFilterWindow.h")
set(mend_what "a damaged stored patch of the Standalone app is passed over, not decoded")
set(mend_old [==[
            if (data.fromBase64Encoding (settings->getValue ("filterState")) && data.getSize() > 0)
]==])
set(mend_new [==[
            // Mended for Olvarin (plugin/JuceClientMends): the count before the full stop must be a
            // plain number that the characters behind it can hold, or the stored patch is passed over.
            const auto text = settings->getValue ("filterState");
            const auto dot = text.indexOfChar ('.');
            const auto count = text.substring (0, jmax (0, dot)).trim();
            int64 characters = 0;

            for (auto p = text.getCharPointer() + (dot + 1); dot >= 0 && ! p.isEmpty(); ++p)
                if (*p >= '+' && *p <= 'z')
                    ++characters;

            if (dot < 0 || count.isEmpty() || count.length() > 12 || ! count.containsOnly ("0123456789")
                || count.getLargeIntValue() * 8 > characters * 6)
                return;

            if (data.fromBase64Encoding (text) && data.getSize() > 0)
]==])
