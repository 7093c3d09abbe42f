# The three builds of the plug-in. They differ only in name, kind and buses;
# the buses are declared by OlvarinAudioProcessor from the build variant that
# PluginEntry.cpp passes in, so all code apart from the entry point is shared.

set(OLVARIN_FORMATS VST3 LV2 Standalone)
if(APPLE)
    list(APPEND OLVARIN_FORMATS AU)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/PluginEntryPoints.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/JuceClientMends.cmake)

# olvarin_add_build(<target> <product> <plugin name> <plugin code> <variant> <kind>)
#   kind: INSTRUMENT, EFFECT or MIDI_EFFECT
function(olvarin_add_build target product plugin_name plugin_code variant kind)
    set(is_synth FALSE)
    set(is_midi_effect FALSE)
    set(au_type kAudioUnitType_MusicEffect)
    set(vst3_categories Fx Tools)
    if(kind STREQUAL "INSTRUMENT")
        set(is_synth TRUE)
        set(au_type kAudioUnitType_MusicDevice)
        set(vst3_categories Instrument Tools)
    elseif(kind STREQUAL "MIDI_EFFECT")
        set(is_midi_effect TRUE)
        set(au_type kAudioUnitType_MIDIProcessor)
    endif()

    string(TOLOWER "${product}" uri_name)
    set(lv2_uri "https://quorvane.org/plugins/${uri_name}")

    juce_add_plugin(${target}
        PRODUCT_NAME "${product}"
        PLUGIN_NAME "${plugin_name}"
        DESCRIPTION "Modulation source: LFOs, envelopes and VCAs as MIDI or CV"
        COMPANY_NAME "Quorvane"
        COMPANY_WEBSITE "https://quorvane.org"
        BUNDLE_ID "org.quorvane.${product}"
        VERSION ${PROJECT_VERSION}
        PLUGIN_MANUFACTURER_CODE Qvrn
        PLUGIN_CODE ${plugin_code}
        IS_SYNTH ${is_synth}
        IS_MIDI_EFFECT ${is_midi_effect}
        NEEDS_MIDI_INPUT TRUE
        NEEDS_MIDI_OUTPUT TRUE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        AU_MAIN_TYPE ${au_type}
        VST3_CATEGORIES ${vst3_categories}
        LV2URI "${lv2_uri}"
        FORMATS ${OLVARIN_FORMATS})

    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/plugin/PluginEntry.cpp)
    target_compile_definitions(${target} PRIVATE
        OLVARIN_BUILD_VARIANT=${variant}
        # Debian's JUCE defines a relative default URI before reading the CMake one.
        JucePlugin_LV2URI="${lv2_uri}")
    target_link_libraries(${target} PRIVATE olvarin_core)
    set_target_properties(${target} PROPERTIES
        ARCHIVE_OUTPUT_DIRECTORY "${OLVARIN_PLUGIN_DIR}/lib/${target}"
        LIBRARY_OUTPUT_DIRECTORY "${OLVARIN_PLUGIN_DIR}"
        RUNTIME_OUTPUT_DIRECTORY "${OLVARIN_PLUGIN_DIR}"
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
    if(OLVARIN_LTO)
        target_link_libraries(${target} PRIVATE juce::juce_recommended_lto_flags)
    endif()
    olvarin_export_entry_points_only(${target})
    olvarin_use_mended_juce_client(${target})
endfunction()

olvarin_add_build(Olvarin7391      Olvarin7391      "Olvarin 7391"       Ov73 0 INSTRUMENT)
olvarin_add_build(Olvarin7391Kesta Olvarin7391Kesta "Olvarin 7391 Kesta" Ov7k 1 EFFECT)
olvarin_add_build(Olvarin7391Vorn  Olvarin7391Vorn  "Olvarin 7391 Vorn"  Ov7v 2 MIDI_EFFECT)

add_custom_target(olvarin_plugins)
add_dependencies(olvarin_plugins Olvarin7391_All Olvarin7391Kesta_All Olvarin7391Vorn_All)
