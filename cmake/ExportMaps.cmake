# A plugin lives in the host's process: it exports its format's entry points and
# nothing else, so no symbol of ours or of a library linked into it can bind to
# the host's, nor the host's to ours.
if(WIN32)
    # A DLL exports what is marked for export (the entry points) and, with nothing
    # marked, everything: take no symbol from the static libraries either way.
    target_link_options(Velour_VST3 PRIVATE -Wl,--exclude-all-symbols -Wl,--exclude-libs,ALL)
else()
    foreach(format VST3 LV2)
        target_link_options(Velour_${format} PRIVATE
            "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/exports-${format}.map"
            -Wl,--exclude-libs,ALL)
        set_property(TARGET Velour_${format} APPEND PROPERTY LINK_DEPENDS
            "${CMAKE_CURRENT_SOURCE_DIR}/cmake/exports-${format}.map")
    endforeach()
endif()
# The CLAP alike, and on Linux every one of its symbols found at link time, not when a
# host loads it.
if(WIN32)
    target_link_options(Velour_CLAP PRIVATE -Wl,--exclude-all-symbols -Wl,--exclude-libs,ALL)
else()
    target_link_options(Velour_CLAP PRIVATE "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/exports-CLAP.map"
        -Wl,--exclude-libs,ALL -Wl,--no-undefined)
    set_property(TARGET Velour_CLAP APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/cmake/exports-CLAP.map")
endif()
