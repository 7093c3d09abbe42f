# LV2 hosting (lilv, inside juce_audio_processors): the plug-in classes read a second time are freed.
#
# Every search of a folder for LV2 plug-ins (JUCE's searchPathsForPlugins) reloads the world and reads
# every class it knows again. JUCE's format reads the standard folders when it is made, so the search
# for the sequencer's bundle is always the second reading: each class then made anew is refused by the
# world's set, which holds it already, and was never freed. The LV2 builds make a format for every
# load of the sequencer, so every load lost about 30 kB (more with many LV2 bundles installed) for the
# rest of the host's session. A class the set refuses is now freed, as later lilv releases do.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/LV2_SDK/lilv/src/world.c")
set(mend_what "lilv frees a plug-in class it already holds")
set(mend_old [==[
    if (pclass) {
      zix_tree_insert((ZixTree*)world->plugin_classes, pclass, NULL);
    }
]==])
set(mend_new [==[
    /* Mended for Olvarin (plugin/JuceClientMends): a class read again is
       refused by the set, which keeps the one it holds; free the copy. */
    if (pclass &&
        zix_tree_insert((ZixTree*)world->plugin_classes, pclass, NULL)) {
      lilv_plugin_class_free(pclass);
    }
]==])
