# What `cmake --install` puts below the prefix: the application and the renderer,
# the plugins where hosts search below a prefix, the factory presets, the desktop
# entry, icons, AppStream data, manual pages and the licences of the fonts.
include(GNUInstallDirs)

# One reverse-domain application ID from the product's site: https://velour.example
# gives example.velour.Velour.
string(REGEX REPLACE "^[a-z]+://([^/:]+).*$" "\\1" VELOUR_SITE_HOST "${VELOUR_WEBSITE}")
string(REPLACE "." ";" VELOUR_SITE_PARTS "${VELOUR_SITE_HOST}")
list(REVERSE VELOUR_SITE_PARTS)
list(JOIN VELOUR_SITE_PARTS "." VELOUR_APP_ID)
set(VELOUR_APP_ID "${VELOUR_APP_ID}.Velour")

set(VELOUR_PACKAGING_OUT "${CMAKE_CURRENT_BINARY_DIR}/packaging")
configure_file(packaging/velour.desktop.in "${VELOUR_PACKAGING_OUT}/${VELOUR_APP_ID}.desktop" @ONLY)
configure_file(packaging/velour.metainfo.xml.in "${VELOUR_PACKAGING_OUT}/${VELOUR_APP_ID}.metainfo.xml" @ONLY)
configure_file(packaging/man/velour.1 "${VELOUR_PACKAGING_OUT}/velour.1" @ONLY)
configure_file(packaging/man/velour-render.1 "${VELOUR_PACKAGING_OUT}/velour-render.1" @ONLY)

# Linux programs have lower-case names; the window title stays "Velour".
install(PROGRAMS "$<TARGET_FILE:Velour_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME velour
        COMPONENT app)
install(TARGETS velour-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT app)

# Hosts look in lib/lv2 and lib/vst3 below a prefix, without an architecture folder.
install(DIRECTORY "$<TARGET_FILE_DIR:Velour_LV2>/" DESTINATION "lib/lv2/Velour.lv2" COMPONENT lv2
        USE_SOURCE_PERMISSIONS)
install(DIRECTORY "$<TARGET_FILE_DIR:Velour_VST3>/../../" DESTINATION "lib/vst3/Velour.vst3" COMPONENT vst3
        USE_SOURCE_PERMISSIONS)
# CLAP hosts look in lib/clap; a plugin library is not a program.
install(FILES "$<TARGET_FILE:Velour_CLAP>" DESTINATION "lib/clap" COMPONENT clap
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY "${VELOUR_VST3_PRESETS_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/vst3/presets/Velour/Velour"
        COMPONENT vst3)

install(FILES "${VELOUR_PACKAGING_OUT}/${VELOUR_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications"
        COMPONENT app)
install(FILES "${VELOUR_PACKAGING_OUT}/${VELOUR_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo"
        COMPONENT app)
foreach(size 48 128 256)
    install(FILES packaging/icons/velour-${size}.png
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${VELOUR_APP_ID}.png" COMPONENT app)
endforeach()
install(FILES "${VELOUR_PACKAGING_OUT}/velour.1" "${VELOUR_PACKAGING_OUT}/velour-render.1"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT app)
install(FILES vtk/ui/fonts/LICENSE-RobotoCondensed.txt plugin/assets/Graph35pix-LICENSE.txt
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/velour" COMPONENT app)
