# JUCE's plug-in client (juce_audio_plugin_client), mended for these builds.
#
# JUCE 7.0.5, as Debian ships it, has two faults that reach our plug-ins in real hosts:
#  - its LV2 wrapper reads every audio input port and writes every audio output port without
#    checking for null, although it publishes the ports of buses that are off by default as
#    lv2:connectionOptional, which a host may leave unconnected: such a host crashes the plug-in;
#  - its Linux plug-in message thread polls for work with a 1 ms sleep, waking about a thousand
#    times a second whatever the plug-in does.
# Neither is mended in newer JUCE releases. At configure time the module is copied into the build
# tree and mended there by exact text replacement (JuceClientMends/*.cmake, one file per mend, each
# saying what and why); the plug-in wrappers of every build compile from that copy. A mend whose
# text is not found stops the configuration, so another JUCE release is noticed, never built unmended.
#
# olvarin_use_mended_juce_client(<shared code target>): call after juce_add_plugin, so that the
# wrapper targets of that plug-in find the mended headers before JUCE's own.
include_guard(GLOBAL)

get_target_property(_olvarin_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_olvarin_client_source "${_olvarin_juce_modules}/juce_audio_plugin_client")
set(OLVARIN_MENDED_JUCE_MODULES "${CMAKE_BINARY_DIR}/juce-mended")
set(_olvarin_client_copy "${OLVARIN_MENDED_JUCE_MODULES}/juce_audio_plugin_client")

# Replaces the text in the variable named by old_var with that named by new_var in the variable
# named by content_var; the old text must occur exactly once.
function(_olvarin_mend content_var file what old_var new_var)
    string(FIND "${${content_var}}" "${${old_var}}" first)
    string(FIND "${${content_var}}" "${${old_var}}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "The JUCE mend \"${what}\" does not apply to ${file}: this is not the JUCE "
                            "release it was written for. Check whether the fault is still there and update "
                            "plugin/JuceClientMends/.")
    endif()
    string(REPLACE "${${old_var}}" "${${new_var}}" mended "${${content_var}}")
    set(${content_var} "${mended}" PARENT_SCOPE)
endfunction()

# Each mend file sets mend_file (relative to the module), mend_what, mend_old and mend_new.
file(GLOB _olvarin_mend_scripts CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/JuceClientMends/*.cmake")
list(SORT _olvarin_mend_scripts)
set(_olvarin_mended_files "")
foreach(script IN LISTS _olvarin_mend_scripts)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script}")
    include("${script}")
    if(NOT DEFINED _olvarin_text_${mend_file})
        file(READ "${_olvarin_client_source}/${mend_file}" _olvarin_text_${mend_file})
        list(APPEND _olvarin_mended_files "${mend_file}")
    endif()
    _olvarin_mend(_olvarin_text_${mend_file} "${mend_file}" "${mend_what}" mend_old mend_new)
endforeach()

# The copy: unmended files as they are, mended ones from the text above. Files are written only when
# their content changes, so reconfiguring rebuilds nothing.
file(GLOB_RECURSE _olvarin_client_files RELATIVE "${_olvarin_client_source}" "${_olvarin_client_source}/*")
foreach(file IN LISTS _olvarin_client_files)
    if(file IN_LIST _olvarin_mended_files)
        file(WRITE "${OLVARIN_MENDED_JUCE_MODULES}/staging/${file}" "${_olvarin_text_${file}}")
        configure_file("${OLVARIN_MENDED_JUCE_MODULES}/staging/${file}" "${_olvarin_client_copy}/${file}" COPYONLY)
    else()
        configure_file("${_olvarin_client_source}/${file}" "${_olvarin_client_copy}/${file}" COPYONLY)
    endif()
endforeach()

# Every plug-in wrapper (and the client's shared utilities) compiles from the copy.
foreach(kind IN ITEMS utils LV2 VST3 VST Standalone AU AUv3 AAX Unity)
    if(TARGET juce_audio_plugin_client_${kind})
        get_target_property(sources juce_audio_plugin_client_${kind} INTERFACE_SOURCES)
        if(sources)
            list(TRANSFORM sources REPLACE "^${_olvarin_client_source}/" "${_olvarin_client_copy}/")
            set_property(TARGET juce_audio_plugin_client_${kind} PROPERTY INTERFACE_SOURCES "${sources}")
        endif()
    endif()
endforeach()

function(olvarin_use_mended_juce_client shared_code_target)
    # The wrapper targets take the shared code target's include folders as their own, ahead of
    # those of the libraries they link (which name JUCE's own module folder).
    target_include_directories(${shared_code_target} BEFORE PRIVATE "${CMAKE_BINARY_DIR}/juce-mended")
endfunction()
