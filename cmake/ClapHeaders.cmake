# The CLAP headers from Debian's qtractor source package, fetched into the build tree
# when it is configured (tools/clap/fetch_clap_headers.sh): nothing of them is kept in
# the repository. The plugin and its test host are written against this version.
set(VELOUR_CLAP_VERSION 1.1.6)
set(VELOUR_CLAP_INCLUDE "${CMAKE_BINARY_DIR}/deps/clap/include")
execute_process(
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tools/clap/fetch_clap_headers.sh" "${CMAKE_BINARY_DIR}" ${VELOUR_CLAP_VERSION}
    RESULT_VARIABLE clap_fetch_status)
if(NOT clap_fetch_status EQUAL 0)
    message(FATAL_ERROR "The CLAP ${VELOUR_CLAP_VERSION} headers could not be taken from Debian's qtractor source package (see above).")
endif()
add_library(clap_headers INTERFACE)
# System headers: their own warnings are not ours.
target_include_directories(clap_headers SYSTEM INTERFACE "${VELOUR_CLAP_INCLUDE}")
