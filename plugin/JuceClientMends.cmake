# JUCE's plug-in client (juce_audio_plugin_client) and, for a few faults, juce_gui_extra,
# juce_gui_basics, juce_events and juce_audio_processors, mended for these builds.
#
# JUCE 7.0.5, as Debian ships it, has faults that reach our plug-ins in real hosts:
#  - its LV2 wrapper reads every audio input port and writes every audio output port without
#    checking for null, although it publishes the ports of buses that are off by default as
#    lv2:connectionOptional, which a host may leave unconnected: such a host crashes the plug-in;
#  - its Linux plug-in message thread polls for work with a 1 ms sleep, waking about a thousand
#    times a second whatever the plug-in does;
#  - its X11 embedding (how a hosted plug-in's editor is shown on Linux) queues a call that uses the
#    component after a resize of the embedded window, and makes it even when the component is
#    deleted before the call runs;
#  - its lock on the message thread, taken from another thread, can go on and be destroyed while the
#    message thread is still signalling it (juce_events).
#  - its LV2 wrapper gives an editor of fixed proportions the host's area as it is, and the editor
#    grows taller than a window the user made wider (its top and bottom out of sight).
#  - its LV2 wrapper hands an editor that resized itself its own new size back through the editor's
#    constrainer, which may squeeze it (a page of other proportions shown).
#  - its count of the instances that need the framework (juce_events) is kept as if one thread made
#    them all: hosts that make and delete instances on several threads at once meet a crash or a hang.
#  - its Linux plug-in message thread, when it stops, leaves the message manager refusing every message,
#    also to the thread a new instance starts while the manager stays (made on another thread meanwhile).
#  - its Standalone app, ended by a signal (Ctrl+C in its terminal, the terminal closed, a session
#    manager's SIGTERM), quits without saving the patch for its next start or is ended outright.
#  - its X11 windows (juce_gui_basics) drop every key the editor does not use: inside a host's window,
#    after a click in the editor, the host's space bar and other shortcuts stop working.
#  - its LV2 wrapper sizes the state it restores from the byte count written before the state's text:
#    a session whose count was damaged (negative, or past an int) threw out of the host's restore.
#  - its Standalone app sizes the patch it kept for its next start from the same kind of count: a
#    settings file whose count was damaged ended the app before its window opened, at every start.
#  - its Standalone app reads its settings file with the plain XML parser, which loops on some damaged
#    documents: the app spun before its window opened, at every start.
#  - its LV2 wrapper writes a block's MIDI into the host's output sequence piece by piece, after
#    processing: a block with more MIDI than the host's sequence holds ended in a torn event (a synth
#    got stale bytes: a controller at an old value, a program change, a broken SysEx), and the plug-in
#    could not know the room beforehand to hold back what does not fit.
#  - its VST3 code (juce_audio_processors) hands the host a SysEx message without its F0 and F7, and
#    wraps a whole message from the host in a second pair: in the SysEx output mode no message the
#    host passed on was SysEx to a synth.
#  - its Standalone app, started without an X display (a Wayland session without XWayland, a login
#    over SSH without X forwarding), ended on a segmentation fault with nothing said.
#  - its LV2 description, without a maker's e-mail address, gives an empty one, which hosts read as
#    the path of the description file itself.
#  - its LV2 manifest lists a program without a name as a preset with an empty name, which changes
#    nothing when chosen.
#  - its LV2 description gives a MIDI effect the class of a plain plug-in, not of a MIDI plug-in.
#  - its copy of lilv (juce_audio_processors), with which it hosts LV2 plug-ins, lost what a second
#    search for LV2 plug-ins with one format read: the LV2 builds lost about 30 kB at every load of the
#    hosted sequencer, for as long as the host ran.
#  - its VST3 code (juce_audio_processors) makes a MidiMessage of every SysEx message it passes either
#    way, which allocates on the audio thread for one longer than 8 bytes: in the SysEx output mode at
#    every message sent.
#  - its LV2 hosting (juce_audio_processors) keeps a hosted plug-in's control port values in plain
#    floats, which its processing writes on the audio thread while a state save reads them on another:
#    a save of the LV2 builds' patch while their sequencer played (a host's autosave) raced the
#    sequencer's processing (JUCE 8.0.9 keeps them so too).
#  - its VST3 wrapper keeps room for about 3 KB of a block's MIDI: the first block with more (every MIDI
#    target busy in blocks of a few thousand samples) grew the buffer on the audio thread.
#  - its LV2 wrapper keeps room for about 12 KB of a block's MIDI: a bulk dump passing through, or a
#    host giving more room than asked, grew the buffer on the audio thread.
#  - its LV2 wrapper reads the capacity of its MIDI output sequence from the host's buffer without
#    checking that the host connected one: a host that connects only audio and control ports
#    (PipeWire's filter-chain) ended on a segmentation fault at its first block.
#  - its VST3 wrapper reads the section of its own at the end of a restored state (whether the plug-in
#    is bypassed) by the size and counts stored there: a project damaged in those bytes crashed the host
#    while it opened, held it for minutes, or left the patch in front of them unloaded.
#  - its LV2 hosting (juce_audio_processors) queues everything a hosted plug-in sends for the plug-in's
#    window, open or not, in a buffer the audio thread grows and the message thread empties: while the
#    message thread was held up (a host opening a project holds the thread our LV2 editor's messages run
#    on), the LV2 builds' sequencer playing a busy pattern grew it on the audio thread, for as long as
#    the hold lasted (JUCE 8 queues so too).
#  - its LV2 hosting (juce_audio_processors) reads a hosted plug-in's output control port values for the
#    plug-in's window on the message thread while the plug-in's run writes them: with the LV2 builds'
#    sequencer window open while it played, a data race (ThreadSanitizer reports it).
#  - its LV2 wrapper marks a parameter value the host sent, while it sets it on the audio thread, with a
#    flag of the whole instance that the editor's changes read on the message thread: a knob turned as
#    the host sent values (automation playing) could go untold to the host, its gesture left open there,
#    and the flag raced (ThreadSanitizer reports it).
#  - its LV2 hosting (juce_audio_processors) reads every bundle of the standard LV2 folders when a format
#    is made, and lilv keeps the first plug-in of a URI it reads: another copy of the sequencer in
#    ~/.lv2 or /usr/lib/lv2 was loaded in place of the one beside the LV2 builds (a damaged copy ended
#    the host), and loaded even where none was beside them.
#  - its VST3 wrapper on Linux serves its editors from the host's run loop, and when one editor closed it
#    forgot that run loop for all of them: with two instances' editors open in a host, closing one
#    left the other frozen until an editor was opened again.
#  - its VST3 hosting (juce_audio_processors) gives the lists of channel pointers it hands a hosted
#    plug-in their room only at the plug-in's first block: the VST3 builds' sequencer, loaded while the
#    host played, allocated on the audio thread in its first block.
#  - its VST3 hosting keeps the MIDI events it hands a hosted plug-in, and those the plug-in puts out,
#    in lists the audio thread grows: the VST3 builds' sequencer grew them whenever a block held more of
#    its events than any before (JUCE 8 keeps them so too).
# The first two are not mended in newer JUCE releases either. At configure time each module is copied
# into the build tree and mended there by exact text replacement (JuceClientMends/*.cmake, one file
# per mend, each saying what and why); the plug-in wrappers of every build, and the library every
# target takes JUCE from, compile from those copies. A mend whose text is not found stops the
# configuration, so another JUCE release is noticed, never built unmended.
#
# olvarin_use_mended_juce_client(<shared code target>): call after juce_add_plugin, so that the
# wrapper targets of that plug-in find the mended headers before JUCE's own.
include_guard(GLOBAL)

get_target_property(_olvarin_juce_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(OLVARIN_MENDED_JUCE_MODULES "${CMAKE_BINARY_DIR}/juce-mended")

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

# Each mend file sets mend_file (relative to its module), mend_what, mend_old and mend_new, and
# mend_module when it mends another module than the plug-in client.
file(GLOB _olvarin_mend_scripts CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/JuceClientMends/*.cmake")
list(SORT _olvarin_mend_scripts)
set(_olvarin_mended_modules "")
foreach(script IN LISTS _olvarin_mend_scripts)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${script}")
    unset(mend_module)
    include("${script}")
    if(NOT DEFINED mend_module)
        set(mend_module juce_audio_plugin_client)
    endif()
    if(NOT mend_module IN_LIST _olvarin_mended_modules)
        list(APPEND _olvarin_mended_modules ${mend_module})
        set(_olvarin_files_${mend_module} "")
    endif()
    set(key "${mend_module}/${mend_file}")
    if(NOT DEFINED "_olvarin_text_${key}")
        file(READ "${_olvarin_juce_modules}/${key}" "_olvarin_text_${key}")
        list(APPEND _olvarin_files_${mend_module} "${mend_file}")
    endif()
    _olvarin_mend("_olvarin_text_${key}" "${key}" "${mend_what}" mend_old mend_new)
endforeach()

# The copies: unmended files as they are, mended ones from the text above. Files are written only
# when their content changes, so reconfiguring rebuilds nothing.
foreach(module IN LISTS _olvarin_mended_modules)
    set(source "${_olvarin_juce_modules}/${module}")
    set(copy "${OLVARIN_MENDED_JUCE_MODULES}/${module}")
    file(GLOB_RECURSE files RELATIVE "${source}" "${source}/*")
    foreach(file IN LISTS files)
        if(file IN_LIST _olvarin_files_${module})
            file(WRITE "${OLVARIN_MENDED_JUCE_MODULES}/staging/${module}/${file}" "${_olvarin_text_${module}/${file}}")
            configure_file("${OLVARIN_MENDED_JUCE_MODULES}/staging/${module}/${file}" "${copy}/${file}" COPYONLY)
        else()
            configure_file("${source}/${file}" "${copy}/${file}" COPYONLY)
        endif()
    endforeach()
endforeach()

# Every target that compiles a mended module's sources compiles them from the copy: the plug-in
# wrappers (and the client's shared utilities), and the module targets of the other mended modules.
set(_olvarin_module_targets "")
foreach(kind IN ITEMS utils LV2 VST3 VST Standalone AU AUv3 AAX Unity)
    list(APPEND _olvarin_module_targets juce_audio_plugin_client_${kind})
endforeach()
list(APPEND _olvarin_module_targets ${_olvarin_mended_modules})
foreach(target IN LISTS _olvarin_module_targets)
    if(TARGET ${target})
        get_target_property(sources ${target} INTERFACE_SOURCES)
        if(sources)
            foreach(module IN LISTS _olvarin_mended_modules)
                list(TRANSFORM sources REPLACE "^${_olvarin_juce_modules}/${module}/" "${OLVARIN_MENDED_JUCE_MODULES}/${module}/")
            endforeach()
            set_property(TARGET ${target} PROPERTY INTERFACE_SOURCES "${sources}")
        endif()
    endif()
endforeach()

# The LV2 libraries JUCE hosts with (lilv and the rest, in juce_audio_processors) are compiled from
# sources its LV2 support file finds through these include folders rather than beside itself: they
# name the copy, so that mended library sources are the ones compiled.
if("juce_audio_processors" IN_LIST _olvarin_mended_modules AND TARGET juce_lilv_headers)
    get_target_property(folders juce_lilv_headers INTERFACE_INCLUDE_DIRECTORIES)
    list(TRANSFORM folders REPLACE "^${_olvarin_juce_modules}/juce_audio_processors/"
                                   "${OLVARIN_MENDED_JUCE_MODULES}/juce_audio_processors/")
    set_property(TARGET juce_lilv_headers PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${folders}")
endif()

function(olvarin_use_mended_juce_client shared_code_target)
    # The wrapper targets take the shared code target's include folders as their own, ahead of
    # those of the libraries they link (which name JUCE's own module folder).
    target_include_directories(${shared_code_target} BEFORE PRIVATE "${CMAKE_BINARY_DIR}/juce-mended")
    # ccache (in its direct mode) takes a header from where it was found before, and does not see a
    # mended copy that now comes first in the include folders: naming the mended modules on the
    # compile line makes the wrappers compile afresh when a module is mended for the first time.
    string(JOIN "+" mended ${_olvarin_mended_modules})
    target_compile_definitions(${shared_code_target} PRIVATE "OLVARIN_MENDED_JUCE_MODULES=${mended}")
endfunction()
