# olvarin_export_entry_points_only(<target>): the VST3 and LV2 binaries of a plug-in (made by
# juce_add_plugin) export their entry points and nothing else (see PluginEntryPoints.map).
include_guard(GLOBAL)

set(OLVARIN_ENTRY_POINTS_MAP "${CMAKE_CURRENT_LIST_DIR}/PluginEntryPoints.map")

function(olvarin_export_entry_points_only target)
    if(APPLE OR WIN32)
        return()
    endif()
    foreach(format VST3 LV2)
        if(TARGET ${target}_${format})
            target_link_options(${target}_${format} PRIVATE "-Wl,--version-script=${OLVARIN_ENTRY_POINTS_MAP}")
            set_property(TARGET ${target}_${format} APPEND PROPERTY LINK_DEPENDS "${OLVARIN_ENTRY_POINTS_MAP}")
        endif()
    endforeach()
endfunction()
