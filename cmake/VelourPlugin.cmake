# Our processor, editor and house UI as one library, velour_plugin, which every format,
# tool and test program links; its artwork and fonts beside it.

# Panel artwork, lamps and the LCD font; the house UI fonts.
juce_add_binary_data(VelourBinaryData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES
        ${PROJECT_SOURCE_DIR}/plugin/assets/base.jpg
        ${PROJECT_SOURCE_DIR}/plugin/assets/ledon.png
        ${PROJECT_SOURCE_DIR}/plugin/assets/vuledgreen.png
        ${PROJECT_SOURCE_DIR}/plugin/assets/vuledyellow.png
        ${PROJECT_SOURCE_DIR}/plugin/assets/vuledred.png
        ${PROJECT_SOURCE_DIR}/plugin/assets/Graph35pix.ttf)
juce_add_binary_data(VtkLatticeUiData
    HEADER_NAME VtkLatticeUiData.h
    NAMESPACE VtkLatticeUiData
    SOURCES
        ${PROJECT_SOURCE_DIR}/vtk/ui/fonts/EuropaGroteskSHCon.ttf
        ${PROJECT_SOURCE_DIR}/vtk/ui/fonts/EuropaGroteskSHBolCon.ttf)
set_target_properties(VelourBinaryData VtkLatticeUiData PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

# Our processor, editor and house UI on top of JUCE.
file(GLOB VELOUR_PLUGIN_SOURCES CONFIGURE_DEPENDS plugin/*.cpp vtk/ui/*.cpp vtk/xml/*.cpp vtk/presets/*.cpp)
add_library(velour_plugin STATIC ${VELOUR_PLUGIN_SOURCES})
if(WIN32)
    # The static builds in the private prefix, with the Windows libraries they need.
    pkg_check_modules(VELOUR_CURL REQUIRED IMPORTED_TARGET libcurl)
    pkg_check_modules(VELOUR_EXPAT REQUIRED IMPORTED_TARGET expat)
    target_compile_definitions(velour_plugin PUBLIC CURL_STATICLIB XML_STATIC)
    set(VELOUR_CURL_LIB PkgConfig::VELOUR_CURL)
    set(VELOUR_EXPAT_LIB PkgConfig::VELOUR_EXPAT)
else()
    find_package(CURL REQUIRED)
    find_package(EXPAT REQUIRED)
    set(VELOUR_CURL_LIB CURL::libcurl)
    set(VELOUR_EXPAT_LIB EXPAT::EXPAT)
endif()
target_link_libraries(velour_plugin PUBLIC juce_plugin_modules velour_dsp vtk_update VelourBinaryData VtkLatticeUiData
    ${VELOUR_EXPAT_LIB} PRIVATE ${VELOUR_CURL_LIB})
target_include_directories(velour_plugin PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# Only this one file changes when the site address does. A header, not a per-file
# definition: the Makefile generator writes per-file definitions into the target's
# flags, and every file of the target would compile again.
if(VELOUR_SITE_BASE_FROM_ENV)
    set(VELOUR_SITE_BASE_FROM_ENV_VALUE 1)
else()
    set(VELOUR_SITE_BASE_FROM_ENV_VALUE 0)
endif()
configure_file(cmake/SiteBaseSetting.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/SiteBaseSetting.h @ONLY)
# What a .vstpreset names, and the folders VST3 hosts keep presets in.
set_source_files_properties(plugin/VelourPresetCatalogue.cpp PROPERTIES
    COMPILE_DEFINITIONS "VELOUR_VST3_CLASS_ID=\"${VELOUR_VST3_CLASS_ID}\";VELOUR_MAKER=\"${VELOUR_COMPANY_NAME}\"")
set_target_properties(velour_plugin PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden
)
velour_strict_warnings(velour_plugin)
# Each of our files spends most of its compile time reading the framework's headers: the
# library's files are compiled as one unit, which reads them once (a file with settings of
# its own stays apart).
set_target_properties(velour_plugin PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)

# PUBLIC, so that the format wrappers see the same framework configuration.
target_link_libraries(Velour PUBLIC velour_plugin)
