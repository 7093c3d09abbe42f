# LV2 hosting (lilv, inside juce_audio_processors): the search path set again frees the one before.
#
# JUCE sets the world's search path when its format is made and again for every folder search; lilv
# kept only the last copy of the text and lost the others (with mend 30, what each load of the
# sequencer in the LV2 builds still lost). The copy it replaces is now freed, as later lilv releases do.
set(mend_module "juce_audio_processors")
set(mend_file "format_types/LV2_SDK/lilv/src/world.c")
set(mend_what "lilv frees the search path it replaces")
set(mend_old [==[
      world->opt.lv2_path = lilv_strdup(lilv_node_as_string(value));
]==])
set(mend_new [==[
      /* Mended for Olvarin (plugin/JuceClientMends): free the path replaced. */
      free(world->opt.lv2_path);
      world->opt.lv2_path = lilv_strdup(lilv_node_as_string(value));
]==])
