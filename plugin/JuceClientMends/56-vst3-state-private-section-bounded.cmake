# VST3: the framework's section at the end of a state is read only where its stated size fits.
#
# JUCE 7.0.5's VST3 wrapper ends every state it saves with a section of its own (whether the plug-in is
# bypassed): the plug-in's state, eight zero bytes, the section, the section's size as eight bytes, and
# "JUCEPrivateData". On restore it subtracted the stated size from the state's without comparing them:
# a project whose state was damaged there read the section from before the state or far past it (a
# crash while the host opened the project, or memory read that is not the state's), and the patch in
# front of it was handed over with a size that made it unreadable. A section whose size does not fit is
# now no section: the whole state goes to the plug-in, whose patch says itself where it ends. The name
# at the end is compared as bytes, not read as text past the state.
set(mend_file "VST3/juce_VST3_Wrapper.cpp")
set(mend_what "the VST3 state's own section is read only within the state")
set(mend_old [==[
        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]==])
set(mend_new [==[
        // Mended for Olvarin (plugin/JuceClientMends): the section, the zero bytes before it and its size
        // must lie within the state; otherwise the state has no section of ours.
        auto buffer = static_cast<const char*> (data);

        if (buffer != nullptr && size >= jucePrivDataIdentifierSize + 2 * sizeof (uint64)
             && std::memcmp (buffer + size - jucePrivDataIdentifierSize, kJucePrivateDataIdentifier,
                             jucePrivDataIdentifierSize) == 0)
        {
            uint64 privateDataSize;

            std::memcpy (&privateDataSize,
                         buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                         sizeof (uint64));

            privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

            if (privateDataSize <= size - jucePrivDataIdentifierSize - 2 * sizeof (uint64))
            {
                // found a JUCE private data section
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);
]==])
