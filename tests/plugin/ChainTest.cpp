// The block chain as a host drives it: bypass, mono sum and the noise draws, clearing
// of outputs without an input, the level meter, the first block's parameter ramp, the
// noise limit at full scale, the floating-point mode, and a sweep of rates and blocks.
#include "plugin/PluginProcessor.h"
#include "plugin/dsp/FilterChannelStage.h"
#include "plugin/dsp/LinearSmoother.h"
#include "plugin/dsp/Maths.h"
#include "plugin/dsp/NoiseFloorStage.h"
#include "tests/core/FloatingPointMode.h"
#include "tests/plugin/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
using velour_tests::setParameter;
using vlrp::VelourAudioProcessor;

constexpr double pi = 3.14159265358979323846;

// Parameter values in plain units (decibels for threshold and output level), with the four colour
// and sum switches off. A test changes just the fields it is about and hands the rest to apply().
// The 500 cutoff and the envelope amount of 1 equal the start values in ReferenceFilterChain, so
// those two do not ramp unless a test sets them.
struct Settings
{
    float cutoff = 500.0f;
    float resonance = 0.032f;
    float envelopeAmount = 1.0f;
    float threshold = -35.0f;
    float outputLevel = 0.0f;
    bool bypass = false;
    bool bit12 = false;
    bool monoSum = false;
    bool saturation = false;
    bool noise = false;
};

// Reads the atomic behind a parameter, which holds the plain value and not the 0 to 1 position a
// host sees. The id must exist, because the pointer found for it is dereferenced at once.
float parameterValue (VelourAudioProcessor& processor, const char* id)
{
    return processor.getValueTreeState().getRawParameterValue (id)->load();
}

// Writes all ten parameters, so a test does not depend on the processor's own defaults. Tests call
// it before prepare(), and the new values become ramp targets in the first block.
void apply (VelourAudioProcessor& processor, const Settings& s)
{
    setParameter (processor, "cutoff", s.cutoff);
    setParameter (processor, "resonance", s.resonance);
    setParameter (processor, "envelopeAmount", s.envelopeAmount);
    setParameter (processor, "threshold", s.threshold);
    setParameter (processor, "outputLevel", s.outputLevel);
    setParameter (processor, "bypass", s.bypass ? 1.0f : 0.0f);
    setParameter (processor, "bit12", s.bit12 ? 1.0f : 0.0f);
    setParameter (processor, "monoSum", s.monoSum ? 1.0f : 0.0f);
    setParameter (processor, "saturation", s.saturation ? 1.0f : 0.0f);
    setParameter (processor, "noise", s.noise ? 1.0f : 0.0f);
}

// One bus each way; the canonical set is mono for 1 channel and stereo for 2.
juce::AudioProcessor::BusesLayout layoutOf (int inputs, int outputs)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    return layout;
}

// Sets layout, then rate, then prepares, since the processor must know its channels before
// prepareToPlay. The block size is just an announcement: some tests later send longer blocks, such
// as 16500 frames after the default 512.
void prepare (VelourAudioProcessor& processor, int channels, double rate, int blockSize = 512)
{
    // A failed ASSERT leaves only this helper, which is also why it returns void; the calling test
    // carries on with an unprepared processor and the recorded failure.
    ASSERT_TRUE (processor.setBusesLayout (layoutOf (channels, channels)));
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
}

/** Processes a whole signal in place, in blocks of the given size, as a host would. */
void process (VelourAudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;

    // The last block takes what is left: 1000 samples in blocks of 333 give 333, 333, 333 and 1.
    // The block size must be above 0 or start would not advance. An empty signal produces no call
    // at all, so tests of empty blocks call processBlock themselves.
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const int length = std::min (blockSize, signal.getNumSamples() - start);
        // This buffer refers to the signal's own memory from start onwards and copies nothing,
        // which is what makes the processing in place.
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

juce::AudioBuffer<float> processed (VelourAudioProcessor& processor, const juce::AudioBuffer<float>& input, int blockSize)
{
    // The helpers here return buffers that own their samples, so this is a deep copy and the input
    // stays intact for later comparisons.
    auto output = input;
    process (processor, output, blockSize);
    return output;
}

// Channel c is shifted by c radians: the first sample is 0 on the left and about 0.84 times the
// amplitude on the right. The channels therefore differ, and a mix-up between them shows in the
// output.
juce::AudioBuffer<float> sine (int channels, int length, double rate, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, amplitude * static_cast<float> (std::sin (2.0 * pi * frequency * i / rate + c)));
    return buffer;
}

// The same arguments give the same samples in every run. One engine fills channel 0 and then goes
// on with channel 1, so the two channels carry different noise.
juce::AudioBuffer<float> whiteNoise (int channels, int length, float amplitude, unsigned seed)
{
    std::mt19937 engine { seed };
    std::uniform_real_distribution<float> uniform (-amplitude, amplitude);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, uniform (engine));
    return buffer;
}

juce::AudioBuffer<float> silence (int channels, int length)
{
    juce::AudioBuffer<float> buffer (channels, length);
    // A new AudioBuffer does not initialise its samples, so silence has to be written.
    buffer.clear();
    return buffer;
}

/** A copy of samples [start, start + length) of every channel. */
juce::AudioBuffer<float> slice (const juce::AudioBuffer<float>& source, int start, int length)
{
    juce::AudioBuffer<float> buffer (source.getNumChannels(), length);
    // The range must lie inside the source. A length of 0 gives an empty buffer, which the block
    // size 0 of the frame-by-frame test needs.
    for (int c = 0; c < source.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, source, c, start, length);
    return buffer;
}

// Compares bytes and not values: a NaN equals itself when its bits match, as the bypass checks
// require, while 0.0 and -0.0 count as different.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // The shapes have to agree first, or memcmp could read past the shorter buffer.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c),
                         sizeof (float) * static_cast<size_t> (a.getNumSamples()))
            != 0)
            return false;

    return true;
}

// The largest magnitude over all channels, 0 for an empty buffer. std::max keeps its first
// argument when the comparison is false, so a NaN sample is skipped and not reported; tests that
// care about NaN look for it separately.
float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            peak = std::max (peak, std::abs (buffer.getSample (c, i)));
    return peak;
}

float meterOf (const VelourAudioProcessor& processor)
{
    return processor.meterLevel.load();
}

// The gain a level in decibels gives; -100 dB and below is silence.
float gainOf (float dB)
{
    // -20 dB gives 10 to the power of -1, or 0.1, and 12 dB gives about 3.98. Exactly -100 dB
    // already gives 0, as the comparison is strict. The results feed comparisons bit for bit, so a
    // different power function could break them by rounding alone.
    return dB > -100.0f ? vlrp::maths::exp10 (dB / 20.0f) : 0.0f;
}

/** The noise values a processor draws, in order. The processor takes its seed from the
    process-wide counter; the next count tells which one it got, since consecutive seeds
    differ by the golden-ratio multiplier. Call right after constructing the processor. */
std::uint32_t noiseSeedOfLastProcessor()
{
    // The subtraction wraps modulo 2^32: a next seed of 1 yields 1640531536. Asking for the next
    // seed uses up a count, so a second call would return the seed the first call consumed and not
    // the processor's.
    return vlrp::NoiseFloorStage::nextInstanceSeed() - 2654435761u;
}

// Builds a second noise stage on the seed of the newest processor, so that its next() yields the
// values this processor is expected to add. Constructing another processor first would pair it
// with the wrong one.
std::unique_ptr<vlrp::NoiseFloorStage> noiseOfLastProcessor()
{
    return std::make_unique<vlrp::NoiseFloorStage> (noiseSeedOfLastProcessor());
}

//==============================================================================
TEST (Chain, BypassPassesTheInputBitForBitAndFreezesEveryState)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    Settings settings;
    settings.cutoff = 800.0f;
    settings.threshold = -30.0f;
    settings.bit12 = true;
    settings.saturation = true;

    // 60 ms of quiet, then a tone: the envelopes fire and are in release when bypass comes on.
    auto input = silence (2, 24000);
    const auto tone = sine (2, 21120, rate, 220.0, 0.5f);
    for (int c = 0; c < 2; ++c)
        input.copyFrom (c, 2880, tone, c, 0, tone.getNumSamples());

    // Twenty blocks of 256. The tone starts at sample 2880, so its onset lies well inside this
    // part and 2240 samples of it have played by the end.
    const int firstLength = 5120;
    const int bypassedLength = 4096;
    const auto first = slice (input, 0, firstLength);
    auto bypassed = whiteNoise (2, bypassedLength, 0.9f, 7);
    // If bypass let these reach the filters or the meter, the values would stay in their state and
    // spoil the comparison after resuming.
    bypassed.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    bypassed.setSample (1, 200, std::numeric_limits<float>::infinity());
    const auto rest = slice (input, firstLength, input.getNumSamples() - firstLength);

    // Two processors with equal settings: one is interrupted by bypass, the other never sees it.
    // Noise stays off because each instance has its own seed and their outputs would differ
    // anyway.
    VelourAudioProcessor withBypass { nullptr, "" }, without { nullptr, "" };
    for (auto* p : { &withBypass, &without })
    {
        apply (*p, settings);
        prepare (*p, 2, rate, blockSize);
        auto head = slice (first, 0, firstLength - blockSize);
        process (*p, head, blockSize);
        // A cutoff ramp in progress when bypass comes on.
        setParameter (*p, "cutoff", 3000.0f);
        // The ramp to 3000 lasts 20 ms, 960 samples at this rate. This block covers 256 of them,
        // so 704 are still to come when bypass switches on.
        auto tail = slice (first, firstLength - blockSize, blockSize);
        process (*p, tail, blockSize);
    }

    const float meterBefore = meterOf (withBypass);
    // With a meter at 0 the later equality would prove nothing, since 95 % of 0 is 0 again.
    ASSERT_GT (meterBefore, 0.0f);

    setParameter (withBypass, "bypass", 1.0f);
    const auto bypassOut = processed (withBypass, bypassed, blockSize);
    EXPECT_TRUE (bitIdentical (bypassOut, bypassed));
    // Sixteen blocks went by in bypass. Had the meter rule run on them, the level would have
    // jumped to the peak of the noise or fallen by 5 % at a time.
    EXPECT_EQ (meterOf (withBypass), meterBefore);

    // Resuming continues from exactly where processing stopped.
    setParameter (withBypass, "bypass", 0.0f);
    EXPECT_TRUE (bitIdentical (processed (withBypass, rest, blockSize), processed (without, rest, blockSize)));
}

TEST (Chain, MonoSumFeedsBothChannelsTheAverageAndLeavesOneChannelAlone)
{
    constexpr double rate = 44100.0;
    constexpr int length = 20000;
    const auto left = sine (1, length, rate, 330.0, 0.6f);
    const auto right = whiteNoise (1, length, 0.4f, 11);

    juce::AudioBuffer<float> stereo (2, length);
    stereo.copyFrom (0, 0, left, 0, 0, length);
    stereo.copyFrom (1, 0, right, 0, 0, length);

    juce::AudioBuffer<float> average (1, length);
    // The expected mono signal, computed in float as sum times one half. The comparison below is
    // on bytes, so another order of operations could round differently and fail.
    for (int i = 0; i < length; ++i)
        average.setSample (0, i, (left.getSample (0, i) + right.getSample (0, i)) * 0.5f);

    // Both non-linear colour stages are on and the threshold is low, so the comparison covers more
    // than a linear filter. Noise is left off, because every run builds a processor with another
    // seed.
    Settings settings;
    settings.cutoff = 1500.0f;
    settings.threshold = -60.0f;
    settings.bit12 = true;
    settings.saturation = true;
    settings.outputLevel = 6.0f;

    // Each run gets a fresh processor, so no filter or envelope state passes from one to the next.
    // Blocks of 333 do not divide 20000: sixty full blocks are followed by one of 20.
    auto run = [&] (int channels, bool monoSum, const juce::AudioBuffer<float>& in) {
        VelourAudioProcessor processor { nullptr, "" };
        auto s = settings;
        s.monoSum = monoSum;
        apply (processor, s);
        prepare (processor, channels, rate);
        return processed (processor, in, 333);
    };

    const auto summed = run (2, true, stereo);
    const auto monoOfAverage = run (1, false, average);
    const auto separate = run (2, false, stereo);
    const auto monoLeft = run (1, false, left);
    const auto monoRight = run (1, false, right);
    const auto bytes = sizeof (float) * static_cast<size_t> (length);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        // With the sum on, both outputs must equal one mono run on the average. This also holds
        // the two channels' filters and envelopes to the same state throughout.
        EXPECT_EQ (0, std::memcmp (summed.getReadPointer (c), monoOfAverage.getReadPointer (0), bytes));
    }

    // Without the sum each channel runs on its own input through its own filter and envelope.
    EXPECT_EQ (0, std::memcmp (separate.getReadPointer (0), monoLeft.getReadPointer (0), bytes));
    EXPECT_EQ (0, std::memcmp (separate.getReadPointer (1), monoRight.getReadPointer (0), bytes));

    // With one channel the switch changes nothing.
    EXPECT_TRUE (bitIdentical (run (1, true, left), monoLeft));
}

TEST (Chain, DrawsNoiseOncePerFrameAndChannelAsTheMonoSumDecides)
{
    struct Case
    {
        int channels;
        bool monoSum;
        int drawsPerFrame; // noise values consumed per frame
        bool sameOnBoth;   // both channels receive one value
    };
    // With one channel the sum has no effect and one value is drawn either way. With two, the sum
    // decides between one shared value and one value for each channel.
    const Case cases[] = {
        { 1, false, 1, false },
        { 1, true, 1, false },
        { 2, true, 1, true },
        { 2, false, 2, false },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (::testing::Message() << testCase.channels << " channels, mono sum " << testCase.monoSum);

        VelourAudioProcessor processor { nullptr, "" };
        // Taken directly after the constructor, before anything else can ask for a seed.
        auto reference = noiseOfLastProcessor();

        // On silence with the other colour stages off, the output is the noise alone.
        Settings settings;
        settings.noise = true;
        settings.monoSum = testCase.monoSum;
        apply (processor, settings);
        prepare (processor, testCase.channels, 48000.0);

        // Values in drawing order, frame by frame. With two draws per frame, frame 3 owns entries
        // 6 (left) and 7 (right).
        std::vector<float> expected;
        // Advances the reference by exactly what the processor should consume for this many
        // frames. Each check() needs a matching draw() first, and their read positions stay in
        // step only if the frame counts agree.
        auto draw = [&] (int frames) {
            for (int i = 0; i < frames * testCase.drawsPerFrame; ++i)
                expected.push_back (reference->next());
        };

        auto check = [&] (const juce::AudioBuffer<float>& out) {
            const auto frames = static_cast<size_t> (out.getNumSamples());
            // Guards the indexing below against a draw() with another frame count. A failure
            // returns from the lambda alone, not from the test.
            ASSERT_EQ (expected.size(), frames * static_cast<size_t> (testCase.drawsPerFrame));
            for (size_t i = 0; i < frames; ++i)
            {
                const auto frame = static_cast<int> (i);
                const auto first = i * static_cast<size_t> (testCase.drawsPerFrame);
                ASSERT_EQ (out.getSample (0, frame), expected[first]) << "frame " << i;
                if (testCase.channels == 2)
                {
                    const float second = testCase.sameOnBoth ? expected[first] : expected[first + 1];
                    ASSERT_EQ (out.getSample (1, frame), second) << "frame " << i;
                }
            }
            // Only the list is emptied; the reference keeps its read position, so the next draw()
            // continues the sequence across blocks.
            expected.clear();
        };

        // Odd block lengths, then bypass and the switch off: neither moves the read position.
        for (int length : { 1, 517, 64, 16500 })
        {
            draw (length);
            check (processed (processor, silence (testCase.channels, length), length));
        }

        setParameter (processor, "bypass", 1.0f);
        processed (processor, silence (testCase.channels, 300), 300);
        setParameter (processor, "bypass", 0.0f);
        setParameter (processor, "noise", 0.0f);
        // Zero output shows that the noise was really off and that the filters leave silence at
        // exactly 0, which the comparisons with bare noise values depend on.
        const auto quiet = processed (processor, silence (testCase.channels, 300), 300);
        EXPECT_EQ (peakOf (quiet), 0.0f);
        setParameter (processor, "noise", 1.0f);

        // The reference did not draw for the 600 frames in bypass and with the switch off. A
        // processor that had consumed values there would now be ahead and fail on the first
        // frames.
        draw (700);
        check (processed (processor, silence (testCase.channels, 700), 128));

        // A new prepareToPlay starts the sequence again from its first value.
        reference->rewind();
        processor.prepareToPlay (48000.0, 512);
        draw (100);
        check (processed (processor, silence (testCase.channels, 100), 100));
    }
}

TEST (Chain, ClearsOutputChannelsThatHaveNoInput)
{
    // A processor that accepts one input with two outputs, so that the block has an output
    // channel without an input; everything else is the real processor.
    struct WideOutputProcessor : VelourAudioProcessor
    {
        WideOutputProcessor() : VelourAudioProcessor (nullptr, "") {}
        // Accepts every layout, so that setBusesLayout can install one input with two outputs.
        bool isBusesLayoutSupported (const BusesLayout&) const override { return true; }
    };

    for (bool bypass : { true, false })
    {
        SCOPED_TRACE (bypass ? "bypassed" : "processing");
        WideOutputProcessor processor;
        Settings settings;
        settings.bypass = bypass;
        apply (processor, settings);
        ASSERT_TRUE (processor.setBusesLayout (layoutOf (1, 2)));
        ASSERT_EQ (processor.getTotalNumInputChannels(), 1);
        ASSERT_EQ (processor.getTotalNumOutputChannels(), 2);
        processor.prepareToPlay (48000.0, 256);

        // Channel 1 is filled too, standing for whatever a host leaves in a buffer channel that
        // has no input.
        auto buffer = sine (2, 1024, 48000.0, 440.0, 0.5f);
        // Multiplying by zero would keep a NaN, so this sample passes only if the channel is
        // overwritten or cleared.
        buffer.setSample (1, 10, std::numeric_limits<float>::quiet_NaN());
        const auto input = buffer;
        process (processor, buffer, 256);

        // A cleared channel filters to exact silence with the colour stages off.
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (1, i), 0.0f) << i;

        // Bypass must still clear the extra output while it leaves the real channel untouched.
        // When processing, channel 1 has just been found to be 0, so the peak can come only from
        // channel 0.
        if (bypass)
            EXPECT_EQ (0, std::memcmp (buffer.getReadPointer (0), input.getReadPointer (0), sizeof (float) * 1024));
        else
            EXPECT_GT (peakOf (buffer), 0.1f);
    }
}

TEST (Chain, MeterJumpsToAHigherPeakAndOtherwiseFallsByFivePercentPerBlock)
{
    constexpr double rate = 48000.0;
    VelourAudioProcessor processor { nullptr, "" };
    apply (processor, Settings {}); // colour stages off: the output is the metered signal
    prepare (processor, 2, rate);
    EXPECT_EQ (meterOf (processor), 0.0f);

    // Each call starts the sine at phase 0, so repeated blocks form a periodic input and the
    // filter output settles into identical blocks. At 100 Hz a period is 480 samples, so a block
    // of 512 contains a whole one.
    auto tone = [=] (float amplitude, int length) { return sine (2, length, rate, 100.0, amplitude); };

    // Repeats a block until the filter has settled and the meter holds the block's own peak.
    // On a steady tone the meter alternates between the peak and 95 % of it.
    auto settle = [&] {
        // Enough repeats for the meter to come down as well: after the full-amplitude case it must
        // fall to about half, which takes 14 blocks, as 0.95^14 is about 0.49.
        for (int i = 0; i < 40; ++i)
            processed (processor, tone (0.5f, 512), 512);

        // A peak equal to the meter is not higher, so the level falls to 95 % and the next equal
        // block lifts it back. Once steady, the match therefore comes on every second block,
        // within these four tries.
        for (int i = 0; i < 4; ++i)
        {
            const float peak = peakOf (processed (processor, tone (0.5f, 512), 512));
            if (meterOf (processor) == peak)
                return;
        }

        FAIL() << "the meter does not settle";
    };
    settle();

    struct Case
    {
        const char* what;
        float amplitude;
        int length;
        bool rises;
    };
    // The cases form a sequence, each starting from the level the one before left. A block of 0, 1
    // or 4000 samples lowers the meter by the same 5 %: the fall counts blocks, not time.
    const Case cases[] = {
        { "louder block", 0.75f, 512, true },
        { "much quieter block", 0.005f, 512, false },
        { "one quiet sample", 0.0f, 1, false },
        { "empty block", 0.0f, 0, false },
        { "long quiet block", 0.05f, 4000, false },
        { "louder again", 1.0f, 512, true },
        { "empty block again", 0.0f, 0, false },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        const float old = meterOf (processor);
        auto block = tone (testCase.amplitude, testCase.length);
        juce::MidiBuffer midi;
        // Called directly, because process() would skip a block of length 0.
        processor.processBlock (block, midi);

        const float peak = peakOf (block);
        if (testCase.rises)
        {
            // Checks that the case is what the table says before the meter is judged; filter
            // ringing from an earlier block also counts in the peak.
            ASSERT_GT (peak, old);
            EXPECT_EQ (meterOf (processor), peak);
        }
        else
        {
            ASSERT_LE (peak, old);
            // Exact equality is intended: the expected value is the same float product of the old
            // level and 0.95f.
            EXPECT_EQ (meterOf (processor), old * 0.95f);
        }
    }

    // A block whose peak lies just under the published level still lowers it to 95 %.
    settle();
    const float old = meterOf (processor);
    // An amplitude of 97.5 % puts the peak between 95 % and 100 % of the old level. A meter that
    // took the larger of the peak and 95 % would show the peak here; this one must show 95 %.
    const auto out = processed (processor, tone (0.5f * 0.975f, 512), 512);
    ASSERT_GT (peakOf (out), old * 0.95f);
    ASSERT_LE (peakOf (out), old);
    EXPECT_EQ (meterOf (processor), old * 0.95f);

    // A new prepareToPlay reads 0 until the next block.
    processor.prepareToPlay (rate, 512);
    EXPECT_EQ (meterOf (processor), 0.0f);
}

TEST (Chain, MeterReadsTheLevelAfterTheOutputGainBeforeTheColourStages)
{
    constexpr double rate = 48000.0;
    const auto input = sine (2, 4096, rate, 200.0, 0.9f);
    Settings plain;
    plain.outputLevel = 12.0f;
    auto coloured = plain;
    coloured.saturation = true;
    coloured.bit12 = true;
    coloured.noise = true;

    VelourAudioProcessor a { nullptr, "" }, b { nullptr, "" };
    apply (a, plain);
    apply (b, coloured);
    prepare (a, 2, rate);
    prepare (b, 2, rate);
    // The whole signal goes through as one block, so the meter rises from 0 straight to the peak
    // of all 4096 frames.
    const auto plainOut = processed (a, input, 4096);
    const auto colouredOut = processed (b, input, 4096);

    EXPECT_GT (meterOf (b), 1.5f);
    // Processor a has the colour stages off, so its output is the signal right after the gain. The
    // meter of b must show that level, above 1.5, although the output of b stays within full
    // scale.
    EXPECT_EQ (meterOf (b), peakOf (plainOut));
    EXPECT_LE (peakOf (colouredOut), 1.0f);
}

TEST (Chain, EmptyBlockSetsTheTargetsButProcessesNothing)
{
    constexpr double rate = 48000.0;
    const auto input = whiteNoise (2, 4800, 0.3f, 3);

    // Halfway through a cutoff ramp a new target arrives, then the old one returns.
    // With the empty block in between the ramp restarts from the halfway point.
    auto run = [&] (bool emptyBlockBetween, bool changeTarget) {
        // The cutoff starts at 500 and heads for 4000 over 960 samples, so the 480 frames below
        // bring it about halfway, near 2250.
        VelourAudioProcessor processor { nullptr, "" };
        Settings settings;
        settings.cutoff = 4000.0f;
        apply (processor, settings);
        prepare (processor, 2, rate);
        auto head = processed (processor, slice (input, 0, 480), 480);

        if (changeTarget)
            setParameter (processor, "cutoff", 1000.0f);

        if (emptyBlockBetween)
        {
            juce::AudioBuffer<float> empty (2, 0);
            juce::MidiBuffer midi;
            processor.processBlock (empty, midi);
        }

        setParameter (processor, "cutoff", 4000.0f);
        return processed (processor, slice (input, 480, 4320), 256);
    };

    // An empty block that brings an unchanged target must not restart the ramp, and a target
    // replaced before any block has read it must leave no trace.
    EXPECT_TRUE (bitIdentical (run (true, false), run (false, false)));
    EXPECT_TRUE (bitIdentical (run (false, true), run (false, false)));
    // Here the empty block does pick up 1000, so the return to 4000 is a new target and the ramp
    // starts over. If empty blocks were ignored altogether, this result would equal the others.
    EXPECT_FALSE (bitIdentical (run (true, true), run (false, false)));
}

/** Smoothers and filter stages wired as the chain describes, colour stages off: the
    expected output of the first blocks after prepareToPlay. */
struct ReferenceFilterChain
{
    vlrp::FilterChannelStage stages[2];
    // The values each ramp starts from, whatever the parameters say. The resonance is held after
    // the taper, so it is the tapered value that moves linearly.
    vlrp::LinearSmoother cutoff { 500.0f }, resonance { 0.016f }, amount { 1.0f };

    // The ramp length is in samples and is passed in, so that a test can also build a chain that
    // is wrong by one sample.
    ReferenceFilterChain (double rate, int rampLength)
    {
        for (auto& stage : stages)
            stage.prepare (rate);
        cutoff.reset (rampLength);
        resonance.reset (rampLength);
        amount.reset (rampLength);
    }

    // May be called block after block: the smoothers and stages keep their state, and setting a
    // target that has not changed lets the ramp run on.
    void process (juce::AudioBuffer<float>& buffer, VelourAudioProcessor& parameters)
    {
        cutoff.setTargetValue (parameterValue (parameters, "cutoff"));
        resonance.setTargetValue (vlrp::resonanceTaper (parameterValue (parameters, "resonance")));
        amount.setTargetValue (parameterValue (parameters, "envelopeAmount"));
        // Threshold and output gain have no smoother: they take their new value from the first
        // sample of the block.
        const float threshold = gainOf (parameterValue (parameters, "threshold"));
        const float gain = gainOf (parameterValue (parameters, "outputLevel"));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The smoothers advance once per frame, outside the channel loop. Inside it, a stereo
            // signal would use up the ramp in half the time and the channels would get different
            // values.
            const float f = cutoff.getNextValue();
            const float q = resonance.getNextValue();
            const float e = amount.getNextValue();
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, stages[c == 0 ? 0 : 1].processSample (buffer.getSample (c, i), f, q, e, threshold) * gain);
        }
    }
};

TEST (Chain, FirstBlockRampsFromTheStartValuesOverTwentyMilliseconds)
{
    struct Case
    {
        double rate;
        int rampLength;
        int blockSize;
    };
    // The block sizes place the end of the ramp differently: inside the first block (960 of 1000),
    // within a later one (882 is 13 blocks of 64 and 50 samples), exactly on a border (1920 is 4
    // times 480), and with blocks of one sample.
    const Case cases[] = {
        { 44100.0, 882, 64 },
        { 48000.0, 960, 1000 },
        { 88200.0, 1764, 1 },
        { 96000.0, 1920, 480 },
        { 22050.0, 441, 128 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.rate);
        // Keeps the table honest: the length is 0.02 times the rate, rounded down, for example 882
        // at 44100.
        ASSERT_EQ (testCase.rampLength, static_cast<int> (std::floor (0.02 * testCase.rate)));

        VelourAudioProcessor processor { nullptr, "" };
        Settings settings;
        settings.cutoff = 4000.0f;
        settings.resonance = 0.15f;
        settings.envelopeAmount = 0.4f;
        settings.outputLevel = -3.0f;
        apply (processor, settings);
        prepare (processor, 2, testCase.rate, testCase.blockSize);

        // Three ramp lengths, so the steady part after the ramp is compared as well.
        const auto input = whiteNoise (2, 3 * testCase.rampLength, 0.3f, 5);
        const auto out = processed (processor, input, testCase.blockSize);

        auto expected = input;
        ReferenceFilterChain reference (testCase.rate, testCase.rampLength);
        for (int start = 0; start < expected.getNumSamples(); start += testCase.blockSize)
        {
            const int length = std::min (testCase.blockSize, expected.getNumSamples() - start);
            juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, start, length);
            reference.process (block, processor);
        }
        EXPECT_TRUE (bitIdentical (out, expected));

        // The comparison notices a ramp only one sample longer.
        auto longer = input;
        // Without this check, a comparison that is blind to the ramp's length would pass
        // unnoticed.
        ReferenceFilterChain offByOne (testCase.rate, testCase.rampLength + 1);
        offByOne.process (longer, processor);
        EXPECT_FALSE (bitIdentical (out, longer));
    }
}

TEST (Chain, NoiseNeverPushesASamplePastFullScaleButRidesOnOneBeyondIt)
{
    struct Case
    {
        const char* what;
        bool bit12;
        bool saturation;
        float outputLevel;
    };
    const Case cases[] = {
        { "12-bit at full scale", true, false, 12.0f },
        { "beyond full scale", false, false, 12.0f },
        { "saturated", false, true, 12.0f },
        { "quiet", false, false, -20.0f },
    };

    constexpr double rate = 48000.0;
    const auto input = sine (2, 9600, rate, 150.0, 0.99f);

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        Settings settings;
        settings.bit12 = testCase.bit12;
        settings.saturation = testCase.saturation;
        settings.outputLevel = testCase.outputLevel;

        VelourAudioProcessor clean { nullptr, "" };
        apply (clean, settings);
        prepare (clean, 2, rate);
        // The same signal without noise, which tells for each sample whether it was within full
        // scale before the noise was added.
        const auto withoutNoise = processed (clean, input, 512);

        VelourAudioProcessor noisy { nullptr, "" };
        auto noise = noiseOfLastProcessor();
        settings.noise = true;
        apply (noisy, settings);
        prepare (noisy, 2, rate);
        const auto withNoise = processed (noisy, input, 512);

        // Counters that show the branches below were really reached, since the assertions in them
        // would also pass if no sample ever got there.
        int beyond = 0;
        int limited = 0;
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                const float s = withoutNoise.getSample (c, i);
                // The reference draws left, then right, for every frame, because the mono sum is
                // off. The channel loop has to stay inside the frame loop, or the values would go
                // to the wrong samples.
                const float t = s + noise->next();
                const float out = withNoise.getSample (c, i);

                if (std::abs (s) <= 1.0f)
                {
                    ASSERT_LE (std::abs (out), 1.0f) << i;
                    // A sample within full scale is limited after the noise is added: with a noise
                    // value of 0.0003, 0.9999 gives 1.0 and not 1.0002.
                    ASSERT_EQ (out, std::clamp (t, -1.0f, 1.0f)) << i;
                    limited += t != out ? 1 : 0;
                }
                else
                {
                    // A sample already past full scale gets its noise unlimited: 1.5 plus 0.0003
                    // stays 1.5003. Clamping here would turn the noise switch into a clipper.
                    ASSERT_EQ (out, t) << i;
                    beyond += std::abs (out) > 1.0f ? 1 : 0;
                }
            }
        }

        if (testCase.bit12)
        {
            EXPECT_GT (limited, 0);
        }
        // Of the four cases, only "beyond full scale" meets all three conditions.
        if (! testCase.bit12 && ! testCase.saturation && testCase.outputLevel > 0.0f)
        {
            EXPECT_GT (beyond, 1000);
        }
    }
}

TEST (Chain, LowestOutputLevelStillPassesTheSignal)
{
    constexpr double rate = 44100.0;
    const auto input = sine (2, 8192, rate, 1000.0, 0.5f);

    auto run = [&] (float outputLevel) {
        VelourAudioProcessor processor { nullptr, "" };
        Settings settings;
        settings.cutoff = 5000.0f;
        settings.outputLevel = outputLevel;
        apply (processor, settings);
        prepare (processor, 2, rate);
        return processed (processor, input, 512);
    };

    const auto full = run (0.0f);
    const auto lowest = run (-48.0f);

    // The gain is linear after the filter: the level drops by 48 dB and no more.
    const double ratio = static_cast<double> (peakOf (lowest)) / static_cast<double> (peakOf (full));
    // Both runs share filter and envelope settings, so the filter cancels out of the ratio and the
    // gain remains: -48 dB is a factor of about 0.00398.
    EXPECT_NEAR (20.0 * std::log10 (ratio), -48.0, 0.001);
    EXPECT_GT (peakOf (lowest), 0.0f);
}

TEST (Chain, RestoresTheFloatingPointModeOnEveryReturn)
{
    namespace fpmode = vlrp::testing::fpmode;

    VelourAudioProcessor processor { nullptr, "" };
    prepare (processor, 2, 48000.0);
    // Read once before any change; each pass builds its mode from this value and returns to it.
    const auto original = fpmode::read();

    for (bool bypass : { false, true })
    {
        setParameter (processor, "bypass", bypass ? 1.0f : 0.0f);

        for (const auto mode : fpmode::everyFlushMode())
        {
            SCOPED_TRACE (::testing::Message() << "bypass " << bypass << ", mode " << mode);
            // Replaces the flush bits alone and keeps the rest of the control word, such as the
            // rounding mode, as the thread had it.
            fpmode::write ((original & ~fpmode::allFlushBits) | mode);
            auto buffer = whiteNoise (2, 256, 0.5f, 1);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
            const auto after = fpmode::read();
            // Restored before the expectation, so the test framework and the next pass do not run
            // in the mode under test.
            fpmode::write (original);
            EXPECT_EQ (after & fpmode::allFlushBits, mode);
        }
    }
}

/** processBlock written the plain way on a chain of its own: the parameters read once, the
    decibel rule, the resonance taper, the frame-by-frame chain and the meter rule. */
void referenceProcessBlock (vlrp::SignalChain& chain, float& meter, VelourAudioProcessor& parameters,
                            juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    if (parameterValue (parameters, "bypass") > 0.5f)
        return;

    vlrp::ChainSettings settings;
    settings.cutoff = parameterValue (parameters, "cutoff");
    settings.resonance = vlrp::resonanceTaper (parameterValue (parameters, "resonance"));
    settings.envelopeAmount = parameterValue (parameters, "envelopeAmount");
    settings.thresholdGain = gainOf (parameterValue (parameters, "threshold"));
    settings.outputGain = gainOf (parameterValue (parameters, "outputLevel"));
    settings.bit12 = parameterValue (parameters, "bit12") > 0.5f;
    settings.monoSum = parameterValue (parameters, "monoSum") > 0.5f;
    settings.saturation = parameterValue (parameters, "saturation") > 0.5f;
    settings.noise = parameterValue (parameters, "noise") > 0.5f;

    const float peak = chain.processFrameByFrame (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), settings);
    meter = meter < peak ? peak : meter * 0.95f;
}

TEST (Chain, ProcessBlockGivesTheFrameByFrameResultBitForBit)
{
    struct Case
    {
        int channels;
        double rate;
    };
    const Case cases[] = { { 2, 48000.0 }, { 1, 44100.0 }, { 2, 96000.0 } };
    const int blockSizes[] = { 512, 1, 0, 77, 1024, 64, 300 };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (::testing::Message() << testCase.channels << " channels at " << testCase.rate);
        VelourAudioProcessor processor { nullptr, "" };
        // Gets the seed of the processor built on the line before, so both chains add the same
        // noise.
        vlrp::SignalChain reference { noiseSeedOfLastProcessor() };
        float referenceMeter = 0.0f;
        prepare (processor, testCase.channels, testCase.rate);
        reference.prepare (testCase.rate);

        std::mt19937 engine { 7 };
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        // As many samples as the rate, so one second of signal.
        const auto input = whiteNoise (testCase.channels, static_cast<int> (testCase.rate), 1.0f, 9);

        int start = 0;
        // The block of size 0 leaves start where it is, but the block index moves on and the next
        // size makes progress. Seven blocks cover 1978 samples.
        for (int block = 0; start < input.getNumSamples(); ++block)
        {
            // Hosts set parameters by their normalised position, so a draw from 0 to 1 spans each
            // full range and also flips the switches.
            for (auto* id : { "cutoff", "resonance", "envelopeAmount", "threshold", "outputLevel", "bit12", "monoSum",
                              "saturation", "noise" })
                processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (unit (engine));
            setParameter (processor, "bypass", unit (engine) < 0.1f ? 1.0f : 0.0f);

            // Bursts after quiet spells, so that the envelopes fire; a NaN now and then.
            const int length = std::min (blockSizes[block % juce::numElementsInArray (blockSizes)], input.getNumSamples() - start);
            auto buffer = slice (input, start, length);
            // Two of every five blocks are silent. The five-block pattern and the seven block
            // sizes share no factor, so each size meets each position in the pattern over 35
            // blocks.
            const float level = block % 5 < 2 ? 0.0f : unit (engine);
            buffer.applyGain (level);
            // The length test keeps the write out of an empty block, which has no sample to
            // replace.
            if (length > 0 && block % 9 == 4)
                buffer.setSample (0, length / 2, std::numeric_limits<float>::quiet_NaN());

            // Copied before either side runs, since both work in place. No parameter changes
            // between the two calls, so both read the same settings.
            auto expected = buffer;
            referenceProcessBlock (reference, referenceMeter, processor, expected);
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);

            // The comparison of bytes matters here: in a bypassed block the NaN passes through,
            // and it would not equal itself by value.
            ASSERT_TRUE (bitIdentical (buffer, expected)) << "block " << block;
            ASSERT_EQ (meterOf (processor), referenceMeter) << "block " << block;
            start += length;
        }
    }
}

TEST (Chain, HostSweepGivesNoNaNInfinityOrDenormal)
{
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0 };
    const int blockSizes[] = { 1, 13, 64, 256, 512, 1024 };
    // One engine with a fixed seed serves all combinations, so a failure repeats exactly. The
    // values a combination gets depend on those run before it, so leaving some out changes the
    // rest.
    std::mt19937 engine { 2044 };
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int channels : { 1, 2 })
    {
        for (double rate : rates)
        {
            for (int blockSize : blockSizes)
            {
                SCOPED_TRACE (::testing::Message() << channels << " ch, " << rate << " Hz, block " << blockSize);
                VelourAudioProcessor processor { nullptr, "" };
                prepare (processor, channels, rate, blockSize);
                juce::MidiBuffer midi;

                const int totalSamples = static_cast<int> (rate * 0.75);
                juce::AudioBuffer<float> buffer (channels, blockSize);
                int sinceChange = 0;

                for (int start = 0; start < totalSamples; start += blockSize)
                {
                    // New random settings every 10 ms or so, bypass only now and then.
                    sinceChange += blockSize;
                    // Counts samples up to 10 ms, 441 at 44100 Hz. Blocks of 1 sample thus keep
                    // their settings for 441 blocks, while blocks of 1024 get new ones each time,
                    // at all four rates.
                    if (sinceChange >= static_cast<int> (rate / 100.0))
                    {
                        sinceChange = 0;
                        for (auto* id : { "cutoff", "resonance", "envelopeAmount", "threshold", "outputLevel",
                                          "bit12", "monoSum", "saturation", "noise" })
                            processor.getValueTreeState().getParameter (id)->setValueNotifyingHost (unit (engine));
                        processor.getValueTreeState().getParameter ("bypass")->setValueNotifyingHost (unit (engine) < 0.1f ? 1.0f : 0.0f);
                    }

                    // Bursts of noise with quiet gaps (envelopes fire), and stretches of tiny values.
                    const int segment = (start / static_cast<int> (rate * 0.07)) % 4;
                    // 1e-20 is still a normal float, but its square, 1e-40, is not, so products
                    // inside the chain can become denormal. The input itself stays zero or normal,
                    // which bypassed blocks need to pass the check below.
                    const float level = segment == 0 ? 0.0f : segment == 1 ? 1e-20f
                                                          : segment == 2   ? 0.05f
                                                                           : 1.0f;
                    for (int c = 0; c < channels; ++c)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (c, i, level * (2.0f * unit (engine) - 1.0f));

                    processor.processBlock (buffer, midi);

                    for (int c = 0; c < channels; ++c)
                    {
                        for (int i = 0; i < blockSize; ++i)
                        {
                            const float y = buffer.getSample (c, i);
                            // Zero and normal are the only classes accepted, which rules out NaN,
                            // infinity and subnormal numbers in one test.
                            const int kind = std::fpclassify (y);
                            ASSERT_TRUE (kind == FP_ZERO || kind == FP_NORMAL) << "sample " << start + i << ": " << y;
                        }
                    }

                    // Checked apart from the samples, because the meter keeps its value between
                    // blocks and a bad one could outlast the block that caused it.
                    const float meter = meterOf (processor);
                    ASSERT_TRUE (std::isfinite (meter) && meter >= 0.0f);
                }
            }
        }
    }
}
} // namespace
