// Helper for the end-to-end tests of the standalone app:
//   state cutoff=300 noise=0 ...      print a "filterState" settings value
//   read-state TEXT ID                print one parameter's value from a "filterState" value
//   tone FREQ DBFS SECONDS            play a sine of that peak level into Velour:in_1/in_2 over
//                                     JACK and print the gain in dB (RMS out over RMS in) of
//                                     what comes back from Velour:out_1
#include <juce_core/juce_core.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
// Each argument after the command becomes a PARAM child of the root. The result is JUCE's binary
// XML form in MemoryBlock's own text encoding, which is not standard Base64, so read it back with
// readState and not with a general decoder.
int makeState (int argc, char** argv)
{
    juce::XmlElement root ("Velour");
    for (int i = 2; i < argc; ++i)
    {
        const auto arg = juce::String (argv[i]);
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", arg.upToFirstOccurrenceOf ("=", false, false));
        // "cutoff=300" gives id "cutoff" and value 300. An argument without "=" becomes an id with
        // value 0.
        param->setAttribute ("value", arg.fromFirstOccurrenceOf ("=", false, false).getDoubleValue());
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (root, blob);
    std::printf ("%s\n", blob.toBase64Encoding().toRawUTF8());
    return 0;
}

// Undoes makeState. Undecodable text, data that is not JUCE's binary XML and an unknown id all
// return 1 and print nothing.
int readState (const char* text, const char* id)
{
    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (text))
        return 1;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));
    if (xml == nullptr)
        return 1;
    if (auto* child = xml->getChildByAttribute ("id", id))
    {
        std::printf ("%s\n", child->getStringAttribute ("value").toRawUTF8());
        return 0;
    }
    return 1;
}

// Shared between tone and JACK's process thread. tone fills it before activating the client; from
// then on the callback owns the phase and the samples, and tone looks only at recordedCount until
// the client is closed.
struct Probe
{
    jack_port_t* out[2] {};
    jack_port_t* in = nullptr;
    double phase = 0.0, increment = 0.0;
    float amplitude = 0.0f;
    std::atomic<long> framesSeen { 0 };
    long skipFrames = 0;
    // Gets its full size before activation. The callback only overwrites elements, so it never
    // allocates on the audio thread.
    std::vector<float> recorded;
    std::atomic<size_t> recordedCount { 0 };

    static int process (jack_nframes_t n, void* arg)
    {
        auto& self = *static_cast<Probe*> (arg);
        auto* left = static_cast<float*> (jack_port_get_buffer (self.out[0], n));
        auto* right = static_cast<float*> (jack_port_get_buffer (self.out[1], n));
        const auto* input = static_cast<const float*> (jack_port_get_buffer (self.in, n));
        for (jack_nframes_t i = 0; i < n; ++i)
        {
            const auto x = self.amplitude * static_cast<float> (std::sin (self.phase));
            // Wrapping at a full turn keeps the phase small, so the sine does not lose precision
            // in a long run.
            self.phase = std::fmod (self.phase + self.increment, 2.0 * juce::MathConstants<double>::pi);
            left[i] = x;
            right[i] = x;
            const auto seen = self.framesSeen++;
            auto count = self.recordedCount.load();
            if (seen >= self.skipFrames && count < self.recorded.size())
            {
                self.recorded[count] = input[i];
                // Raised only after the sample is stored, so a count of n means that the first n
                // samples are ready.
                self.recordedCount = count + 1;
            }
        }
        return 0;
    }
};

// Returns 0 after printing a gain, 2 if JACK or the connections fail, and 3 if too little was
// recorded to measure.
int tone (double frequency, double dBFS, double seconds)
{
    jack_status_t status {};
    auto* client = jack_client_open ("velour_probe", JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "no JACK server\n");
        return 2;
    }

    Probe probe;
    const auto rate = static_cast<double> (jack_get_sample_rate (client));
    // Phase step per frame in radians: 1000 Hz at a rate of 48000 gives about 0.131, or 48 frames
    // per cycle.
    probe.increment = 2.0 * juce::MathConstants<double>::pi * frequency / rate;
    // Decibels to peak level: -20 dBFS gives 0.1.
    probe.amplitude = static_cast<float> (std::pow (10.0, dBFS / 20.0));
    probe.skipFrames = static_cast<long> (rate * 0.5); // past the filter's and smoothers' settling
    probe.recorded.resize (static_cast<size_t> (rate * seconds));
    probe.out[0] = jack_port_register (client, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    probe.out[1] = jack_port_register (client, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    probe.in = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback (client, Probe::process, &probe);

    // Activation comes first because JACK does not connect the ports of an inactive client; ||
    // stops at the first failure.
    if (jack_activate (client) != 0
        || jack_connect (client, "velour_probe:out_1", "Velour:in_1") != 0
        || jack_connect (client, "velour_probe:out_2", "Velour:in_2") != 0
        || jack_connect (client, "Velour:out_1", "velour_probe:in_1") != 0)
    {
        std::fprintf (stderr, "cannot connect to Velour's ports\n");
        jack_client_close (client);
        return 2;
    }

    // Keeps a stalled server from hanging the test. For 2 seconds of recording the limit is 13
    // seconds, and whatever has arrived by then is still measured.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds * 4 + 5);
    while (probe.recordedCount.load() < probe.recorded.size() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    // Closing ends the callbacks, so the samples can be read below without a race.
    jack_client_close (client);

    const auto count = probe.recordedCount.load();
    if (count == 0)
        return 3;

    // The median of 50 ms windows: a scheduling hiccup of the JACK dummy server on a
    // busy machine clicks once and must not decide the level.
    const size_t window = static_cast<size_t> (rate * 0.05);
    std::vector<double> windowRms;
    // Only full windows count. At 48000 a window is 2400 frames, so 2 seconds give 40 windows, and
    // a shorter remainder is dropped.
    for (size_t start = 0; start + window <= count; start += window)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + window; ++i)
            sum += static_cast<double> (probe.recorded[i]) * probe.recorded[i];
        windowRms.push_back (std::sqrt (sum / static_cast<double> (window)));
    }
    if (windowRms.empty())
        return 3;
    // A full sort is not needed for the middle value. With an even count this picks the upper of
    // the two middle ones, index 20 of 40.
    std::nth_element (windowRms.begin(), windowRms.begin() + static_cast<long> (windowRms.size() / 2), windowRms.end());
    const auto rms = windowRms[windowRms.size() / 2];
    // A sine's RMS is its peak divided by the square root of 2. Output at half of that prints
    // -6.02; pure silence prints -400.00, as its logarithm would be minus infinity.
    const auto inputRms = static_cast<double> (probe.amplitude) / std::sqrt (2.0);
    std::printf ("%.2f\n", rms > 0.0 ? 20.0 * std::log10 (rms / inputRms) : -400.0);
    return 0;
}
} // namespace

// argc includes the program name and the command, hence 4 and 5. A wrong count or an unknown
// command falls through to the usage text, while "state" with no settings yields a state without
// parameters.
int main (int argc, char** argv)
{
    const juce::String command (argc > 1 ? argv[1] : "");
    if (command == "state")
        return makeState (argc, argv);
    if (command == "read-state" && argc == 4)
        return readState (argv[2], argv[3]);
    if (command == "tone" && argc == 5)
        return tone (std::atof (argv[2]), std::atof (argv[3]), std::atof (argv[4]));

    std::fprintf (stderr, "usage: %s state ID=VALUE... | read-state TEXT ID | tone FREQ DBFS SECONDS\n", argv[0]);
    return 2;
}
