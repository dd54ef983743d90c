#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

// The tests of the wide build, on a processor that runs it; elsewhere nothing is listed or run.
// The test files' own start-up code (gtest's registrations, their constants) is compiled
// for x86-64-v3 and runs before main: the processor is asked first, at the earliest
// priority a program's start-up code can have, and a program that cannot run them ends
// there, before any of their instructions.
namespace
{
__attribute__ ((constructor (101))) void leaveUnlessTheProcessorRunsTheWideBuild()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("x86-64-v3"))
        return;
    std::fprintf (stderr, "This processor has no AVX2: the wide build's tests are not run.\n");
    std::fflush (stderr);
    std::_Exit (0);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
