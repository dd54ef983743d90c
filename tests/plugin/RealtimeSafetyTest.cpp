// The audio thread allocates nothing and frees nothing: every allocation function of the
// process is replaced by one that counts its calls while the calling thread is inside
// processBlock (tests/support/AllocationHooks.h), and a host drives the processor
// through every switch setting.
#include "plugin/PluginProcessor.h"
#include "tests/support/AllocationHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

//==============================================================================
namespace
{
// Keeps the compiler from eliding an allocation whose result is never used.
void keep (void* p)
{
    // The empty instruction takes the pointer as input and declares that memory may change, so the
    // compiler must assume the block is used and has to keep the allocation and its release.
    asm volatile(""
                 :
                 : "g"(p)
                 : "memory");
}

using vlrp::test::countWhileWatching;

// Checks the counter itself. The zero counts expected by the processor test below mean something
// because this test shows that the hooks do notice allocations and releases.
TEST (RealtimeHooks, SeeEveryFormOfAllocationOnTheWatchedThreadOnly)
{
    struct Case
    {
        const char* what;
        // A plain function pointer; the lambdas in the table capture nothing and so convert to it.
        // Each body both allocates and releases, as the two checks in the loop require.
        void (*body)();
    };
    // Sizes and alignments select particular paths: alignas (64) on Wide sends new to the
    // overloads that take an alignment, aligned_alloc gets a size that is a multiple of its
    // alignment, and 100 characters do not fit a std::string's internal buffer.
    const Case cases[] = {
        { "malloc", [] { void* p = std::malloc (16); keep (p); std::free (p); } },
        { "calloc", [] { void* p = std::calloc (4, 16); keep (p); std::free (p); } },
        { "realloc", [] { void* p = std::realloc (nullptr, 8); keep (p); p = std::realloc (p, 4096); keep (p); std::free (p); } },
        { "aligned_alloc", [] { void* p = std::aligned_alloc (64, 128); keep (p); std::free (p); } },
        { "posix_memalign", [] { void* p = nullptr; if (posix_memalign (&p, 64, 128) == 0) { keep (p); std::free (p); } } },
        { "new", [] { auto* p = new int (1); keep (p); delete p; } },
        { "new[]", [] { auto* p = new int[8] {}; keep (p); delete[] p; } },
        { "aligned new", [] { struct alignas (64) Wide { float v[16]; }; auto* p = new Wide {}; keep (p); delete p; } },
        { "aligned new[]", [] { struct alignas (64) Wide { float v[16]; }; auto* p = new Wide[2] {}; keep (p); delete[] p; } },
        { "nothrow new", [] { auto* p = new (std::nothrow) double (2.0); keep (p); delete p; } },
        { "vector growth", [] { std::vector<float> v; v.push_back (1.0f); keep (v.data()); } },
        { "string", [] { std::string s (100, 'x'); keep (s.data()); } },
        { "juce::String", [] { juce::String s ("a text longer than any small-string buffer"); keep (&s); } },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        const auto counts = countWhileWatching (testCase.body);
        // A lower bound, because the number of calls varies by form: the realloc row allocates
        // twice, and the library types decide their own count.
        EXPECT_GE (counts.allocations, 1);
        EXPECT_GE (counts.releases, 1);
    }

    // Another thread's allocations are not counted.
    std::atomic<int> stage { 0 };
    // Started before watching begins, because creating a thread may itself allocate on the calling
    // thread. It waits for stage 1, allocates and frees, then reports stage 2.
    std::thread other ([&stage] {
        while (stage.load() == 0)
            std::this_thread::yield();
        auto* p = new int[64];
        keep (p);
        delete[] p;
        stage.store (2);
    });
    // Sets stage 1 from inside the watched span and stays there until stage 2, so the other
    // thread's new and delete both fall within it. Without this handshake a count of zero could be
    // mere timing.
    const auto elsewhere = countWhileWatching ([&stage] {
        stage.store (1);
        while (stage.load() != 2)
            std::this_thread::yield();
    });
    other.join();
    EXPECT_EQ (elsewhere.allocations, 0);
    EXPECT_EQ (elsewhere.releases, 0);
}

//==============================================================================
void setParameter (vlrp::VelourAudioProcessor& processor, const char* id, float normalised)
{
    // Takes a position from 0 to 1, not plain units; for a switch the two are the same. The ID
    // must exist, as the lookup result is used directly.
    processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (normalised);
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesOrFrees)
{
    const char* const switches[] = { "bypass", "bit12", "monoSum", "saturation", "noise" };
    // One setting for each on/off combination of the five switches, 32 in all, with bit s standing
    // for switches[s]. Setting 5 is binary 00101: bypass and monoSum on. The value 32 itself, one
    // past the last, tells the audio thread to stop.
    constexpr int numSettings = 1 << 5;
    constexpr long minimumBlocksPerSetting = 200;
    constexpr double rate = 48000.0;
    // No entry may exceed maxBlock, the size that the storage and prepareToPlay are given. The
    // empty block is included on purpose.
    const int blockSizes[] = { 0, 1, 17, 256, 512, 1024, 333 };
    constexpr int maxBlock = 1024;

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (::testing::Message() << channels << " channels");
        vlrp::VelourAudioProcessor processor { nullptr, "" };
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (channels));
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.setRateAndBufferSizeDetails (rate, maxBlock);

        // With -1 no setting has been requested yet; the audio thread may already process blocks
        // at the default values meanwhile.
        std::atomic<int> setting { -1 };
        std::atomic<int> acknowledged { -1 };
        std::atomic<long> blocksInSetting { 0 };
        std::atomic<long> blocksProcessed { 0 };
        // Clears what earlier tests or the previous channel count left behind, before the audio
        // thread starts.
        vlrp::test::resetAllocationCounts();

        // The audio thread processes blocks for as long as the host keeps a switch setting.
        std::thread audio ([&] {
            // The buffer and prepareToPlay may allocate: watching is switched on around
            // processBlock alone.
            juce::AudioBuffer<float> storage (channels, maxBlock);
            juce::MidiBuffer midi;
            processor.prepareToPlay (rate, maxBlock);
            long frame = 0;
            int current = -1;

            for (int b = 0;; ++b)
            {
                // Pairs with the release store on the host side, so the switch values written
                // before that store are visible once its number is read here.
                const int requested = setting.load (std::memory_order_acquire);
                if (requested == numSettings)
                    break;
                if (requested != current)
                {
                    current = requested;
                    // Reset before acknowledging. In the other order the host could see the new
                    // setting acknowledged beside the previous setting's block count and move on
                    // too early.
                    blocksInSetting.store (0);
                    acknowledged.store (current);
                }

                const int length = blockSizes[b % juce::numElementsInArray (blockSizes)];

                // 60 ms of quiet, then 40 ms of a loud tone: the envelopes fire
                // whenever the threshold lets them. Now and then a NaN or an infinity.
                for (int i = 0; i < length; ++i, ++frame)
                {
                    // At 48 frames per millisecond, 4800 frames are the 100 ms cycle and 2880 the
                    // end of its quiet part.
                    const bool loud = frame % 4800 >= 2880;
                    const float x = loud ? 0.8f * std::sin (0.05f * static_cast<float> (frame)) : 0.0f;
                    for (int c = 0; c < channels; ++c)
                        storage.setSample (c, i, x);
                }
                if (length > 0 && b % 7 == 3)
                    storage.setSample (0, length / 2, std::numeric_limits<float>::quiet_NaN());
                // The step of 11 drifts against the seven block sizes, so the infinity meets
                // different lengths. Block 49 matches too, but its length is 0, which the length
                // test skips.
                if (length > 0 && b % 11 == 5)
                    storage.setSample (channels - 1, 0, -std::numeric_limits<float>::infinity());

                // A view onto the first samples of storage, not a copy, made before watching
                // starts.
                juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, 0, length);

                vlrp::test::watchThisThread (true);
                processor.processBlock (block, midi);
                vlrp::test::watchThisThread (false);

                blocksInSetting.fetch_add (1);
                blocksProcessed.fetch_add (1);
            }

            processor.releaseResources();
        });

        // The host: each switch setting in turn, the five continuous parameters moving meanwhile.
        std::mt19937 engine { 44 };
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);

        for (int next = 0; next < numSettings; ++next)
        {
            // All five switches are set before the setting number is published below.
            for (int s = 0; s < 5; ++s)
                setParameter (processor, switches[s], (next >> s) & 1 ? 1.0f : 0.0f);

            setting.store (next, std::memory_order_release);

            // Leaves a setting after at least 20 moves, an acknowledgement and 200 blocks. The
            // acknowledgement is tested before the count, so the count belongs to this setting.
            for (int move = 0; move < 20 || acknowledged.load() != next || blocksInSetting.load() < minimumBlocksPerSetting; ++move)
            {
                for (auto* id : { "cutoff", "resonance", "envelopeAmount", "threshold", "outputLevel" })
                    setParameter (processor, id, unit (engine));
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        }

        setting.store (numSettings, std::memory_order_release);
        audio.join();

        // Guards against an empty success: a thread that processed nothing would also count zero
        // allocations. The minimum is 32 * 200 = 6400 blocks.
        EXPECT_GE (blocksProcessed.load(), numSettings * minimumBlocksPerSetting);
        const auto counts = vlrp::test::allocationCounts();
        EXPECT_EQ (counts.allocations, 0);
        EXPECT_EQ (counts.releases, 0);
    }
}
} // namespace
