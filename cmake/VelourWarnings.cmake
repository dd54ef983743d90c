# Strict warnings on our own targets only; JUCE's sources keep their own flags.
function(velour_strict_warnings target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
        -Woverloaded-virtual -Wreorder -Wunused-parameter -Wsign-compare
        -Wzero-as-null-pointer-constant -Wcast-align -Wno-ignored-qualifiers
        -Wunreachable-code -Wstrict-aliasing)
    if(VELOUR_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# For our files inside a target that also compiles framework sources.
function(velour_strict_warnings_for_sources)
    set(flags -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Woverloaded-virtual
              -Wzero-as-null-pointer-constant)
    if(VELOUR_WERROR)
        list(APPEND flags -Werror)
    endif()
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${flags}")
endfunction()
