# The LV2 panel's parts that need no LV2 instance: its side of the control ports and
# its description in the bundle.
add_library(velour_lv2_panel STATIC plugin/lv2/Lv2PanelPorts.cpp plugin/lv2/Lv2UiDescription.cpp)
target_link_libraries(velour_lv2_panel PUBLIC velour_embedded_editor)
set_target_properties(velour_lv2_panel PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden
)
velour_strict_warnings(velour_lv2_panel)

# Velour's own LV2 plugin: the ten parameters as control ports, the processor's state
# and the factory presets; no LV2 on Windows, whose hosts take VST3. The bundle's .ttl
# files are written from the parameter table after each link. The plugin's UI, in the
# same binary, adds its sources to VELOUR_LV2_UI_SOURCES and its part of the bundle's
# description to tools/velour-presets/Lv2Bundle.cpp.
if(NOT WIN32)
    set(VELOUR_LV2_SOURCES
        plugin/lv2/Lv2Descriptor.cpp
        plugin/lv2/Lv2Plugin.cpp
        plugin/lv2/Lv2MessageThread.cpp
        plugin/lv2/Lv2Options.cpp)
    set(VELOUR_LV2_UI_SOURCES plugin/lv2/Lv2Ui.cpp)
    add_library(Velour_LV2 MODULE ${VELOUR_LV2_SOURCES} ${VELOUR_LV2_UI_SOURCES})
    target_link_libraries(Velour_LV2 PRIVATE velour_plugin velour_lv2_panel)
    # Debian's LV2 headers (lv2-dev), ahead of the copy the framework's hosting carries.
    file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/lv2-dev-headers")
    file(CREATE_LINK /usr/include/lv2 "${CMAKE_BINARY_DIR}/lv2-dev-headers/lv2" SYMBOLIC)
    target_include_directories(Velour_LV2 BEFORE PRIVATE "${CMAKE_BINARY_DIR}/lv2-dev-headers")
    target_compile_definitions(Velour_LV2 PRIVATE VELOUR_LV2_URI="${VELOUR_LV2_URI}")
    set_target_properties(Velour_LV2 PROPERTIES
        PREFIX lib
        OUTPUT_NAME Velour
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Velour_artefacts/$<CONFIG>/LV2/Velour.lv2"
        VISIBILITY_INLINES_HIDDEN TRUE
        CXX_VISIBILITY_PRESET hidden)
    velour_strict_warnings(Velour_LV2)
    # The description depends on the tables, not on the binary: written whenever the
    # writer changes.
    set(VELOUR_LV2_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Velour_artefacts/$<CONFIG>/LV2/Velour.lv2")
    add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/lv2-bundle-description.stamp"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${VELOUR_LV2_BUNDLE_DIR}"
        COMMAND velour-presets --lv2 "${VELOUR_LV2_BUNDLE_DIR}" --uri "${VELOUR_LV2_URI}"
        COMMAND ${CMAKE_COMMAND} -E touch "${CMAKE_BINARY_DIR}/lv2-bundle-description.stamp"
        DEPENDS velour-presets
        VERBATIM)
    add_custom_target(velour_lv2_description DEPENDS "${CMAKE_BINARY_DIR}/lv2-bundle-description.stamp")
    add_dependencies(Velour_LV2 velour_lv2_description)
endif()
