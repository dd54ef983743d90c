# The factory bank as one .vstpreset per preset next to the VST3 bundle.
set(VELOUR_VST3_PRESETS_DIR "${CMAKE_CURRENT_BINARY_DIR}/Velour_artefacts/presets/VST3")
add_custom_command(TARGET Velour_VST3 POST_BUILD
    COMMAND velour-presets --vst3 "${VELOUR_VST3_PRESETS_DIR}" --class-id "${VELOUR_VST3_CLASS_ID}"
    VERBATIM)
add_dependencies(Velour_VST3 velour-presets)
