# Strict warnings on our own code only; JUCE's sources keep their own flags.
set(VELOUR_WARNING_FLAGS
    -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wreorder -Wunused-parameter -Wsign-compare
    -Wzero-as-null-pointer-constant -Wcast-align -Wno-ignored-qualifiers
    -Wunreachable-code -Wstrict-aliasing
    # The maths functions work four doubles side by side, which without AVX travel in two
    # registers; GCC notes that ABI. They are inline: no call between separately built
    # objects depends on it.
    -Wno-psabi)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Lane masks are combined with & and | on purpose, one lane or four alike: the code
    # written once for both keeps no branch per lane.
    list(APPEND VELOUR_WARNING_FLAGS -Wno-bitwise-instead-of-logical)
endif()
if(VELOUR_WERROR)
    list(APPEND VELOUR_WARNING_FLAGS -Werror)
endif()

function(velour_strict_warnings target)
    target_compile_options(${target} PRIVATE ${VELOUR_WARNING_FLAGS})
endfunction()

# For our files inside a target that also compiles framework sources.
function(velour_strict_warnings_for_sources)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${VELOUR_WARNING_FLAGS}")
endfunction()
