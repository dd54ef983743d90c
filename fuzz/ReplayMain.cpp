// Runs a fuzz entry point once over kept inputs, without libFuzzer: every seed
// and every input a fuzzer ever found, so that a finding cannot come back
// unnoticed. Arguments are files or folders; a crash, an abort or a sanitizer
// report fails the run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// An entry point that keeps state across inputs may release it here.
extern "C" __attribute__ ((weak)) void VelourFuzzTeardown();

namespace
{
int replay (const std::filesystem::path& file)
{
    std::ifstream in (file, std::ios::binary);
    const std::vector<char> bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    std::printf ("%s (%zu bytes)\n", file.c_str(), bytes.size());
    std::fflush (stdout);
    LLVMFuzzerTestOneInput (reinterpret_cast<const std::uint8_t*> (bytes.data()), bytes.size());
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    int inputs = 0;

    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path (argv[i]);

        if (std::filesystem::is_directory (path))
        {
            for (const auto& entry : std::filesystem::directory_iterator (path))
                if (entry.is_regular_file())
                    inputs += replay (entry.path());
        }
        else if (std::filesystem::is_regular_file (path))
        {
            inputs += replay (path);
        }
    }

    if (VelourFuzzTeardown != nullptr)
        VelourFuzzTeardown();

    std::printf ("%d input(s) replayed\n", inputs);
    return inputs > 0 ? 0 : 1;
}
