# libFuzzer entry points, in a clang tree of their own (`make fuzz`).
# In an address-sanitizer tree, the same entry points replay the kept inputs.
option(VELOUR_FUZZ "Build the libFuzzer entry points (clang, VELOUR_SANITIZE=address,undefined)" OFF)
if(VELOUR_FUZZ OR VELOUR_SANITIZE MATCHES "address")
    add_subdirectory(fuzz)
endif()
