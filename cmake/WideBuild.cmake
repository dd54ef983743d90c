# On x86-64 the same sources once more for x86-64-v3 (AVX2), chosen at start-up where the
# processor runs it (plugin/dsp/ChainBuild.h). Its namespace is renamed, so that no
# function of it can stand in for the baseline's; -ffp-contract=off still holds, so it
# forms no fused multiply-add and gives the baseline's bits.
if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(VELOUR_WIDE_BUILD ON)
    set(VELOUR_WIDE_FLAGS -march=x86-64-v3)
    if(WIN32)
        # Windows' stack is only 16-byte aligned and MinGW's GCC cannot realign it for
        # 32-byte spills: every vector move is made one that needs no alignment.
        list(APPEND VELOUR_WIDE_FLAGS -Wa,-muse-unaligned-vector-move)
    endif()
    set(VELOUR_WIDE_DEFINITIONS vlrp=vlrp_avx2 VLRP_WIDE_BUILD=1)

    # The hot code only: the block passes and the maths functions they call out of line.
    # They define nothing outside their renamed namespace (checked after the build), so no
    # copy of a library template made for AVX2 can be taken by the baseline's callers.
    set(VELOUR_DSP_HOT_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/plugin/dsp/ChainPasses.cpp ${CMAKE_CURRENT_SOURCE_DIR}/plugin/dsp/Maths.cpp)
    # The rest, which the wide build's own tests compile alongside.
    set(VELOUR_DSP_COLD_SOURCES ${VELOUR_DSP_SOURCES})
    list(REMOVE_ITEM VELOUR_DSP_COLD_SOURCES ${VELOUR_DSP_HOT_SOURCES})
    add_library(velour_dsp_avx2 STATIC ${VELOUR_DSP_HOT_SOURCES})
    target_include_directories(velour_dsp_avx2 PUBLIC
        ${CMAKE_CURRENT_SOURCE_DIR}
        ${CMAKE_CURRENT_BINARY_DIR}/generated)
    # Private: what links the wide build through the baseline's is compiled as before.
    target_compile_options(velour_dsp_avx2 PRIVATE ${VELOUR_WIDE_FLAGS})
    target_compile_definitions(velour_dsp_avx2 PRIVATE ${VELOUR_WIDE_DEFINITIONS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # Clang below -O2 (the sanitizer builds) keeps out-of-line copies of small library
        # templates, which the check below rightly refuses.
        target_compile_options(velour_dsp_avx2 PRIVATE -O2)
    endif()
    set_target_properties(velour_dsp_avx2 PROPERTIES POSITION_INDEPENDENT_CODE ON)
    velour_strict_warnings(velour_dsp_avx2)
    add_custom_command(TARGET velour_dsp_avx2 POST_BUILD
        COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:velour_dsp_avx2> -DNAMESPACE=vlrp_avx2
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckOwnSymbols.cmake
        VERBATIM)

    target_compile_definitions(velour_dsp PRIVATE VLRP_HAS_WIDE_BUILD=1)
    # Static libraries: whatever links the baseline's objects also links the wide build's.
    target_link_libraries(velour_dsp INTERFACE velour_dsp_avx2)
endif()
