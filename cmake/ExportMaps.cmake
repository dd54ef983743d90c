# A plugin lives in the host's process: it exports its format's entry points and
# nothing else, so no symbol of ours or of a library linked into it can bind to
# the host's, nor the host's to ours.
if(WIN32)
    # A DLL exports what is marked for export (the entry points) and, with nothing
    # marked, everything: take no symbol from the static libraries either way.
    foreach(format VST3 CLAP)
        target_link_options(Velour_${format} PRIVATE -Wl,--exclude-all-symbols -Wl,--exclude-libs,ALL)
    endforeach()
else()
    foreach(format VST3 LV2 CLAP)
        target_link_options(Velour_${format} PRIVATE
            "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/cmake/exports-${format}.map"
            -Wl,--exclude-libs,ALL)
        set_property(TARGET Velour_${format} APPEND PROPERTY LINK_DEPENDS
            "${CMAKE_CURRENT_SOURCE_DIR}/cmake/exports-${format}.map")
    endforeach()
    # Our own modules find every symbol at link time, not when a host loads them; but for
    # a sanitizer's, which the program that loads them brings.
    if(NOT VELOUR_SANITIZE)
        foreach(format LV2 CLAP)
            target_link_options(Velour_${format} PRIVATE -Wl,--no-undefined)
        endforeach()
    endif()
endif()
