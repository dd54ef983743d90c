# cmake -DNM=nm -DLIBRARY=lib.a -DNAMESPACE=ns -P CheckOwnSymbols.cmake
#
# Fails when the library defines a function or object outside the namespace: a library
# compiled with other processor flags must not offer the linker its own copy of anything
# (a standard template instantiated out of line, say) that other code also uses.
execute_process(COMMAND ${NM} --defined-only --demangle ${LIBRARY}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${LIBRARY}")
endif()

string(REPLACE "\n" ";" lines "${symbols}")
set(strangers "")
foreach(line IN LISTS lines)
    # "ADDRESS TYPE NAME": upper-case types are seen by other objects; "u", "v" and "w" are
    # unique and weak ones, which the linker also shares.
    if(line MATCHES "^[0-9a-fA-F]+ ([A-Zuvw]) (.*)$")
        set(type "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        # The pointer to the C++ personality routine is data every object may carry. Names
        # made from one of the library's own (MinGW's .refptr. pointers to its data, the
        # address sanitizer's __odr_asan. markers) keep the mangled name, namespace and all.
        # Type descriptions (clang's function sanitizer's, of function types) are data alike
        # in every build.
        if(NOT name MATCHES "(^|[^A-Za-z0-9_])${NAMESPACE}::" AND NOT name MATCHES "__gxx_personality"
                AND NOT name MATCHES "^typeinfo (name )?for "
                AND NOT name MATCHES "^[._A-Za-z]+\\..*[0-9]${NAMESPACE}[0-9]")
            string(APPEND strangers "\n  ${type} ${name}")
        endif()
    endif()
endforeach()

if(strangers)
    message(FATAL_ERROR "${LIBRARY} defines code outside ${NAMESPACE}, which other objects could end up calling:${strangers}")
endif()
