# X11 embedding: a resize of the embedded window is answered only while the component still exists.
#
# When the embedded window (a hosted plug-in's editor) reports a new size and the component may not
# follow it, JUCE 7.0.5 queues a call to its own resize handling that captures only `this`. A hosted
# editor that closes with that call still queued (the sequencer's panel closing, the plug-in
# unloaded) leaves the call to run on a deleted object. The call now checks that the component, which
# owns the embedding, is still there.
set(mend_module "juce_gui_extra")
set(mend_file "native/juce_linux_XEmbedComponent.cpp")
set(mend_what "a queued resize of an embedded window never reaches a deleted component")
set(mend_old [==[
                        MessageManager::callAsync ([this] {componentMovedOrResized (owner, true, true);});
]==])
set(mend_new [==[
                        // Mended for Olvarin (plugin/JuceClientMends): the component may be gone by
                        // the time this runs; it owns this object.
                        MessageManager::callAsync ([this, alive = Component::SafePointer<Component> (&owner)]
                        {
                            if (alive != nullptr)
                                componentMovedOrResized (owner, true, true);
                        });
]==])
