// maths-digest: the chain's maths functions over a fixed spread of float arguments,
// summed up per function as one hash of the result bits. Two builds whose digests
// agree compute the same bits on every one of those arguments; the Linux build's
// functions are checked against MPFR, so a Windows build that prints the same
// digests is correctly rounded there too. The float form gives the hash; the two-
// and four-lane forms must agree with it lane by lane.
//
//   maths-digest [STRIDE]   every STRIDE-th bit pattern from 0 (default 61: about
//                           70 million arguments per function, NaNs and subnormals
//                           among them)
#include "plugin/dsp/Lanes.h"
#include "plugin/dsp/Maths.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
using namespace vlrp;

constexpr const char* kNames[] = { "exp", "exp2", "exp10", "log", "sin", "cos" };
constexpr int kFunctions = 6;

std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

float floatOf (std::uint32_t bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

template <typename Value>
void evaluate (Value x, Value (&results)[kFunctions])
{
    results[0] = maths::exp (x);
    results[1] = maths::exp2 (x);
    results[2] = maths::exp10 (x);
    results[3] = maths::log (x);
    maths::sinCos (x, results[4], results[5]);
}

struct Digest
{
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    std::uint64_t laneMismatches = 0;

    void add (std::uint32_t bits)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            hash ^= (bits >> shift) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
};

template <typename Value>
void compareLanes (const float (&x)[4], const float (&expected)[4][kFunctions], Digest (&digests)[kFunctions])
{
    for (int first = 0; first < 4; first += lanesIn<Value>)
    {
        Value lanes;
        std::memcpy (&lanes, x + first, sizeof (lanes));
        Value results[kFunctions];
        evaluate (lanes, results);

        for (int f = 0; f < kFunctions; ++f)
            for (int lane = 0; lane < lanesIn<Value>; ++lane)
                if (bitsOf (results[f][lane]) != bitsOf (expected[first + lane][f]))
                    ++digests[f].laneMismatches;
    }
}
} // namespace

int main (int argc, char** argv)
{
    const auto stride = argc > 1 ? std::strtoull (argv[1], nullptr, 10) : 61ull;
    if (stride == 0 || stride > 0xffffffffull)
    {
        std::fprintf (stderr, "maths-digest: STRIDE must be 1 to 4294967295\n");
        return 2;
    }

    Digest digests[kFunctions];
    std::uint64_t count = 0;
    float x[4];
    float expected[4][kFunctions];
    int filled = 0;

    for (std::uint64_t bits = 0; bits <= 0xffffffffull; bits += stride)
    {
        x[filled] = floatOf (static_cast<std::uint32_t> (bits));
        float results[kFunctions];
        evaluate (x[filled], results);

        for (int f = 0; f < kFunctions; ++f)
        {
            expected[filled][f] = results[f];
            digests[f].add (bitsOf (results[f]));
        }

        ++count;
        if (++filled == 4)
        {
            compareLanes<Lanes> (x, expected, digests);
            compareLanes<Lanes4> (x, expected, digests);
            filled = 0;
        }
    }

    bool lanesAgree = true;
    for (int f = 0; f < kFunctions; ++f)
    {
        std::printf ("%-5s %" PRIu64 " arguments, digest %016" PRIx64 ", lanes differing %" PRIu64 "\n", kNames[f], count,
                     digests[f].hash, digests[f].laneMismatches);
        lanesAgree = lanesAgree && digests[f].laneMismatches == 0;
    }
    return lanesAgree ? 0 : 1;
}
