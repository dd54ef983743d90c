#include <gtest/gtest.h>

#include <cstdio>

// The tests of the wide build, on a processor that runs it; elsewhere nothing is listed or run.
int main (int argc, char** argv)
{
    __builtin_cpu_init();
    if (! __builtin_cpu_supports ("x86-64-v3"))
    {
        std::fprintf (stderr, "This processor has no AVX2: the wide build's tests are not run.\n");
        return 0;
    }

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
