// verify-maths: every one of the 2^32 float arguments of each of the chain's maths
// functions against the correctly rounded value. A double-precision value of the C
// library (within a unit or so of the double's last place) settles an argument when
// moving it by 2^-40 of itself either way rounds to the same float; MPFR settles the
// rest. Both cores share the work.
//
// usage: verify-maths [--threads N] [--only NAME,...] [--hard-cases FILE]
//   --hard-cases FILE  writes the arguments whose double value rounds to the wrong
//                      float, with MPFR's results, as plugin/dsp/MathsHardCases.h

#include "tools/maths/CorrectlyRounded.h"

#include "plugin/dsp/MathsHardCases.h"

#include <algorithm>
#include <cctype>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace vlrp::maths;
using reference::Function;

// Widening the float to double is exact, so the only error in the result is the library's own.
// `exp10` is called from the global namespace because it is a C library extension that std does
// not have.
double libraryValue (Function function, float x)
{
    const double xd = x;
    switch (function)
    {
        case Function::exp:
            return std::exp (xd);
        case Function::exp2:
            return std::exp2 (xd);
        case Function::exp10:
            return ::exp10 (xd);
        case Function::log:
            return std::log (xd);
        case Function::sin:
            return std::sin (xd);
        case Function::cos:
            return std::cos (xd);
    }
    return 0.0;
}

// Each worker fills one of these by itself, and checkEverything adds them up. `unflagged` counts
// the hard cases that neither the halfway test nor the tiny-result test in checkRange would pick
// out; a single one fails the run.
struct Outcome
{
    std::uint64_t checked = 0, mismatches = 0, decidedByMpfr = 0, unflagged = 0;
    std::vector<tables::HardCase> hardCases;
    std::vector<std::uint32_t> mismatchArguments;
};

// Tries the cheap route first and counts in `decidedByMpfr` each argument that needs the slow one.
// A NaN is returned at once, and its payload does not matter because sameResult treats all NaNs as
// equal.
float expectedResult (Function function, float x, std::uint64_t& decidedByMpfr)
{
    const double value = libraryValue (function, x);
    if (std::isnan (value))
        return static_cast<float> (value);

    // 2^-40 is at least 4096 times the relative spacing of doubles (2^-52), so it amply covers the
    // library's error. A value of 1 + 2^-24 lies halfway between two floats: `below` gives 1,
    // `above` gives 1 + 2^-23, and MPFR has to decide. For negative values the two swap sides,
    // which is harmless as only their equality counts; zeros and infinities stay as they are.
    constexpr double margin = 0x1p-40;
    const auto below = static_cast<float> (value * (1.0 - margin));
    const auto above = static_cast<float> (value * (1.0 + margin));
    if (reference::sameResult (below, above))
        return below;

    ++decidedByMpfr;
    return reference::correctlyRounded (function, x);
}

// Checks the bit patterns from `begin` up to but not including `end`. The counter has 64 bits
// because the last `end` is 2^32, which a 32-bit counter could never reach.
void checkRange (Function function, std::uint64_t begin, std::uint64_t end, Outcome& outcome)
{
    for (std::uint64_t bits = begin; bits < end; ++bits)
    {
        const auto x = detail::bitCast<float> (static_cast<std::uint32_t> (bits));
        const float expected = expectedResult (function, x, outcome.decidedByMpfr);
        ++outcome.checked;

        if (! reference::sameResult (reference::ours (function, x), expected))
        {
            ++outcome.mismatches;
            // Only the first 20 are kept as a sample to print, so a badly broken function cannot
            // fill memory; `mismatches` still counts them all.
            if (outcome.mismatchArguments.size() < 20)
                outcome.mismatchArguments.push_back (static_cast<std::uint32_t> (bits));
        }

        // A separate question from the mismatch above: whether plainly rounding the
        // double-precision value gives the wrong float. Such an argument is a hard case even when
        // the finished function gets it right. `y` is read only if valueInDouble returns true.
        double y = 0.0;
        if (detail::valueInDouble (function, x, y) && ! reference::sameResult (static_cast<float> (y), expected))
        {
            outcome.hardCases.push_back ({ static_cast<std::uint32_t> (bits), detail::bitCast<std::uint32_t> (expected) });
            // 0x1p-126f is the smallest normal float, so a hard case whose result is that small or
            // smaller counts as caught even if nearHalfway misses it.
            if (! (detail::nearHalfway<float> (y) || std::abs (static_cast<float> (y)) <= 0x1p-126f))
                ++outcome.unflagged;
        }
    }
}

// Splits the 2^32 patterns into 1024 chunks of 2^22 that the workers draw from a shared counter,
// so a thread with quick chunks simply takes more. `threads` must be at least 1, or nothing is
// checked and the empty outcome looks like a pass.
Outcome checkEverything (Function function, unsigned threads)
{
    constexpr std::uint64_t total = std::uint64_t { 1 } << 32;
    constexpr std::uint64_t chunk = std::uint64_t { 1 } << 22;
    std::atomic<std::uint64_t> next { 0 };
    std::vector<Outcome> outcomes (threads);
    std::vector<std::thread> workers;

    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back ([&, t] {
            for (;;)
            {
                // Each start is handed out once. Worker t writes only to outcomes[t], and the
                // vector is never resized while the threads run, so no lock is needed.
                const auto begin = next.fetch_add (chunk);
                if (begin >= total)
                    return;
                checkRange (function, begin, std::min (begin + chunk, total), outcomes[t]);
            }
        });

    // The outcomes may be read only after every worker has finished.
    for (auto& worker : workers)
        worker.join();

    Outcome all;
    for (const auto& o : outcomes)
    {
        all.checked += o.checked;
        all.mismatches += o.mismatches;
        all.decidedByMpfr += o.decidedByMpfr;
        all.unflagged += o.unflagged;
        all.hardCases.insert (all.hardCases.end(), o.hardCases.begin(), o.hardCases.end());
        all.mismatchArguments.insert (all.mismatchArguments.end(), o.mismatchArguments.begin(), o.mismatchArguments.end());
    }
    // Which worker gets which chunk varies from run to run; sorting by argument bits makes the
    // written table the same each time.
    std::sort (all.hardCases.begin(), all.hardCases.end(), [] (auto a, auto b) { return a.argument < b.argument; });
    std::sort (all.mismatchArguments.begin(), all.mismatchArguments.end());
    return all;
}

/** kExpHardCases for exp, and so on. */
std::string tableNameOf (Function function)
{
    std::string name = reference::nameOf (function);
    name[0] = static_cast<char> (std::toupper (static_cast<unsigned char> (name[0])));
    return "k" + name + "HardCases";
}

// Functions absent from `found`, such as those left out by --only, keep the table already compiled
// in, so a partial run does not lose their entries. An entry with no cases is different: it writes
// an empty table.
bool writeHardCases (const std::string& path, const std::map<Function, std::vector<tables::HardCase>>& found)
{
    std::ofstream out (path);
    out << "// Written by verify-maths (tools/maths): the arguments whose double-precision value lies\n"
           "// too close to a point halfway between two floats for the rounding to be trusted, with\n"
           "// the correctly rounded result MPFR gives, as bits. Sorted by argument bits.\n"
           "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace vlrp::maths::tables\n{\n\n"
           "struct HardCase\n{\n    std::uint32_t argument;\n    std::uint32_t result;\n};\n";

    for (const auto function : reference::kAllFunctions)
    {
        const auto it = found.find (function);
        const auto cases = it != found.end() ? it->second : reference::keptHardCases (function);
        out << "\n// " << reference::nameOf (function) << "\ninline constexpr std::array<HardCase, " << cases.size() << "> "
            << tableNameOf (function) << (cases.empty() ? " {};\n" : " { {");
        for (const auto& c : cases)
        {
            // %a prints the floats exactly, and the longest line takes about 75 characters, inside
            // the buffer.
            char line[96];
            std::snprintf (line, sizeof (line), "\n    { 0x%08xu, 0x%08xu }, // %a -> %a", c.argument, c.result,
                           static_cast<double> (detail::bitCast<float> (c.argument)),
                           static_cast<double> (detail::bitCast<float> (c.result)));
            out << line;
        }
        if (! cases.empty())
            out << "\n} };\n";
    }

    out << "\n} // namespace vlrp::maths::tables\n";
    return static_cast<bool> (out);
}
} // namespace

int main (int argc, char** argv)
{
    // hardware_concurrency may return 0 when the count is unknown.
    unsigned threads = std::max (1u, std::thread::hardware_concurrency());
    std::string only, hardCasesPath;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--threads" && i + 1 < argc)
            threads = static_cast<unsigned> (std::max (1, std::atoi (argv[++i])));
        else if (arg == "--only" && i + 1 < argc)
            only = "," + std::string (argv[++i]) + ",";
        else if (arg == "--hard-cases" && i + 1 < argc)
            hardCasesPath = argv[++i];
        else
        {
            // An option given last without its value ends up here too.
            std::fprintf (stderr, "usage: verify-maths [--threads N] [--only NAME,...] [--hard-cases FILE]\n");
            return 2;
        }
    }

    std::printf ("%-6s %12s %11s %12s %10s %9s\n", "", "inputs", "mismatches", "hard cases", "by MPFR", "seconds");
    std::map<Function, std::vector<tables::HardCase>> found;
    std::uint64_t totalMismatches = 0, totalUnflagged = 0;

    for (const auto function : reference::kAllFunctions)
    {
        const std::string name = reference::nameOf (function);
        // The commas on both sides make whole names match: ",exp2," does not contain ",exp,".
        if (! only.empty() && only.find ("," + name + ",") == std::string::npos)
            continue;

        const auto start = std::chrono::steady_clock::now();
        const auto outcome = checkEverything (function, threads);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

        std::printf ("%-6s %12llu %11llu %12zu %10llu %9.1f\n", name.c_str(),
                     static_cast<unsigned long long> (outcome.checked), static_cast<unsigned long long> (outcome.mismatches),
                     outcome.hardCases.size(), static_cast<unsigned long long> (outcome.decidedByMpfr), took.count());
        // Only the argument bits were kept, so both results are computed again here.
        for (const auto bits : outcome.mismatchArguments)
        {
            const auto x = detail::bitCast<float> (bits);
            std::printf ("       mismatch: %s(%a) = %a, correctly rounded %a\n", name.c_str(), static_cast<double> (x),
                         static_cast<double> (reference::ours (function, x)),
                         static_cast<double> (reference::correctlyRounded (function, x)));
        }
        if (outcome.unflagged != 0)
            std::printf ("       %llu hard case(s) not caught by the halfway test\n", static_cast<unsigned long long> (outcome.unflagged));
        std::fflush (stdout);

        totalMismatches += outcome.mismatches;
        totalUnflagged += outcome.unflagged;
        // Stored even when empty, which tells writeHardCases that this function was checked.
        found[function] = outcome.hardCases;
    }

    if (! hardCasesPath.empty() && ! writeHardCases (hardCasesPath, found))
    {
        std::fprintf (stderr, "verify-maths: cannot write %s\n", hardCasesPath.c_str());
        return 1;
    }

    std::printf ("%s\n", totalMismatches == 0 && totalUnflagged == 0 ? "verify-maths: every result correctly rounded"
                                                                     : "verify-maths: FAILED");
    // Hard cases alone do not fail the run; mismatches and unflagged cases do.
    return totalMismatches == 0 && totalUnflagged == 0 ? 0 : 1;
}
