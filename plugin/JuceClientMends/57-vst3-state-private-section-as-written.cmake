# VST3: the bypass state is taken only from a section in the form the wrapper writes.
#
# JUCE 7.0.5's VST3 wrapper keeps whether the plug-in is bypassed in a section of its own at the end
# of the state (mend 56), a value tree with the one property "Bypass", and read the section back with
# the framework's tree reader, which trusts the counts in its bytes: a damaged section that claimed
# about two thousand million properties held the host's opening of the project for minutes, and other
# counts have it reserve gigabytes. The wrapper writes the section in one of two forms only, bypassed
# or not; the bytes are now compared with those two, and a section of any other form leaves the bypass
# state as it is (the patch before it still loads).
set(mend_file "VST3/juce_VST3_Wrapper.cpp")
set(mend_what "the VST3 bypass state is read only from a section as the wrapper writes it")
set(mend_old [==[
                auto privateData = ValueTree::readFromData (data, static_cast<size_t> (sizeInBytes));
                setBypassed (static_cast<bool> (privateData.getProperty ("Bypass", var (false))));
]==])
set(mend_new [==[
                // Mended for Olvarin (plugin/JuceClientMends): the section as writeJucePrivateStateInformation
                // writes it, bypassed or not; the tree reader is not handed counts from a damaged one.
                for (const auto bypassed : { false, true })
                {
                    ValueTree privateData (kJucePrivateDataIdentifier);
                    privateData.setProperty ("Bypass", var (bypassed), nullptr);
                    MemoryOutputStream form;
                    privateData.writeToStream (form);

                    if (sizeInBytes >= 0 && form.getDataSize() == (size_t) sizeInBytes
                         && std::memcmp (form.getData(), data, form.getDataSize()) == 0)
                        setBypassed (bypassed);
                }
]==])
