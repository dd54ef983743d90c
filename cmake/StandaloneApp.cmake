# The standalone app's window, menus and notices, compiled once with the app's own
# framework settings: the app links them, and the tests of its window and menus link the
# same objects.
set(VTK_STANDALONE_PARTS
    vtk/standalone/NativeChromeWindow.cpp
    vtk/standalone/NoticeStrip.cpp
    vtk/standalone/AudioDeviceFallback.cpp
    vtk/standalone/SettingsFileCheck.cpp
    vtk/standalone/AudioSettingsMenu.cpp
    vtk/standalone/PresetFileName.cpp
    vtk/standalone/PresetsMenu.cpp)
add_library(vtk_standalone STATIC ${VTK_STANDALONE_PARTS})
target_link_libraries(vtk_standalone PUBLIC velour_plugin)
target_compile_definitions(vtk_standalone PRIVATE $<TARGET_PROPERTY:Velour_Standalone,COMPILE_DEFINITIONS>)
velour_strict_warnings(vtk_standalone)
# One unit, as velour_plugin.
set_target_properties(vtk_standalone PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)

# The standalone application object lives only in the standalone program.
set(VTK_STANDALONE_SOURCES vtk/standalone/VtkStandaloneApp.cpp vtk/standalone/QuitSignals.cpp)
if(WIN32)
    list(APPEND VTK_STANDALONE_SOURCES vtk/standalone/QuitSignalsWindows.cpp)
else()
    list(APPEND VTK_STANDALONE_SOURCES vtk/standalone/QuitSignalsPosix.cpp)
endif()
target_sources(Velour_Standalone PRIVATE ${VTK_STANDALONE_SOURCES})
target_link_libraries(Velour_Standalone PRIVATE vtk_standalone)
velour_strict_warnings_for_sources(${VTK_STANDALONE_SOURCES})
