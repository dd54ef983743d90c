# The framework's plugin formats: the standalone app and the VST3, targets Velour_Standalone
# and Velour_VST3 around the shared target Velour. The LV2 and the CLAP plugins are Velour's
# own (cmake/Lv2Plugin.cmake, cmake/ClapPlugin.cmake), not the framework's.
set(VELOUR_FORMATS Standalone VST3)

juce_add_plugin(Velour
    PRODUCT_NAME "Velour"
    VERSION ${PROJECT_VERSION}
    COMPANY_NAME "${VELOUR_COMPANY_NAME}"
    COMPANY_WEBSITE "${VELOUR_WEBSITE}"
    PLUGIN_MANUFACTURER_CODE ${VELOUR_MANUFACTURER_CODE}
    PLUGIN_CODE ${VELOUR_PLUGIN_CODE}
    FORMATS ${VELOUR_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    NEEDS_CURL TRUE
    VST3_CATEGORIES Fx Filter
)
