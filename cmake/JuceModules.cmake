# The JUCE modules, compiled once. The plugin formats, the tools and the test
# programs all link this one library (through velour_plugin, cmake/VelourPlugin.cmake). It carries no
# plugin hosting: the test programs that load the built plugins add that from a
# library of their own (tests/hosts/hosting).
add_library(juce_plugin_modules STATIC)
target_link_libraries(juce_plugin_modules
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        juce::juce_recommended_config_flags
)
find_package(PkgConfig REQUIRED)
# Users before what they use, for static linking.
pkg_check_modules(VELOUR_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg)
target_link_libraries(juce_plugin_modules PUBLIC PkgConfig::VELOUR_CODECS)
if(WIN32)
    # The panel art's decoders from the private prefix; zlib from MinGW's own.
    pkg_check_modules(VELOUR_IMAGES REQUIRED IMPORTED_TARGET libpng16 libjpeg)
    target_link_libraries(juce_plugin_modules PUBLIC PkgConfig::VELOUR_IMAGES)
    # Static codecs: no dllimport in their headers.
    target_compile_definitions(juce_plugin_modules PUBLIC FLAC__NO_DLL)
    set(VELOUR_AUDIO_BACKENDS JUCE_WASAPI=1 JUCE_DIRECTSOUND=1 JUCE_ASIO=0 JUCE_USE_CURL=0)
else()
    target_link_libraries(juce_plugin_modules
        PRIVATE juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    set(VELOUR_AUDIO_BACKENDS JUCE_JACK=1 JUCE_ALSA=1 JUCE_USE_CURL=1)
endif()
target_compile_definitions(juce_plugin_modules
    PUBLIC
        JUCE_WEB_BROWSER=0
        ${VELOUR_AUDIO_BACKENDS}
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
        JUCE_MODAL_LOOPS_PERMITTED=1
    INTERFACE
        $<TARGET_PROPERTY:juce_plugin_modules,COMPILE_DEFINITIONS>
)
target_include_directories(juce_plugin_modules
    INTERFACE
        $<TARGET_PROPERTY:juce_plugin_modules,INCLUDE_DIRECTORIES>
)
# The standalone app appears on JACK as "Velour" with ports Velour:in_1 ... out_2.
set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp
    PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"Velour\"")
# The sanitizer trees compile the framework without debug information, a fifth of its
# compile time there: their reports still name its functions, and our own files keep
# their lines.
if(VELOUR_SANITIZE)
    file(GLOB VELOUR_FRAMEWORK_UNITS ${JUCE_MODULES_DIR}/juce_*/juce_*.cpp)
    set_source_files_properties(${VELOUR_FRAMEWORK_UNITS} PROPERTIES COMPILE_OPTIONS -g0)
endif()

set_target_properties(juce_plugin_modules PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
)
