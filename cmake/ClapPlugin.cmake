# The CLAP plugin is ours from its entry point on: the framework has no CLAP client.
# It carries the same processor, panel and state as the other formats.
include(cmake/ClapHeaders.cmake)
add_library(Velour_CLAP MODULE
    plugin/clap/ClapEntry.cpp
    plugin/clap/ClapPlugin.cpp
    plugin/clap/ClapExtensions.cpp
    plugin/clap/ClapGui.cpp)
target_link_libraries(Velour_CLAP PRIVATE velour_plugin velour_embedded_editor clap_headers)
string(REGEX REPLACE "^https?://([^/]*)/.*$" "\\1" VELOUR_LV2_DOMAIN "${VELOUR_LV2_URI}")
string(REPLACE "." ";" VELOUR_DOMAIN_PARTS "${VELOUR_LV2_DOMAIN}")
list(REVERSE VELOUR_DOMAIN_PARTS)
list(JOIN VELOUR_DOMAIN_PARTS "." VELOUR_REVERSED_DOMAIN)
set(VELOUR_CLAP_ID "${VELOUR_REVERSED_DOMAIN}.velour")
target_compile_definitions(Velour_CLAP PRIVATE
    VELOUR_CLAP_ID="${VELOUR_CLAP_ID}"
    VELOUR_COMPANY="${VELOUR_COMPANY_NAME}"
    VELOUR_WEBSITE="${VELOUR_WEBSITE}"
    VELOUR_VERSION_STRING="${PROJECT_VERSION}")
set_target_properties(Velour_CLAP PROPERTIES
    OUTPUT_NAME Velour
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Velour_artefacts/Release/CLAP"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Velour_artefacts/Release/CLAP"
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden)
velour_strict_warnings(Velour_CLAP)
