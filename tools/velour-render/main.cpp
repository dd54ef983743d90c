// velour-render: runs the Velour processor over audio files, offline, and writes each
// result as a 32-bit float WAV at the file's rate and channel count.
#include "plugin/FactoryPresets.h"
#include "plugin/ParameterTable.h"
#include "plugin/PluginProcessor.h"
#include "plugin/dsp/ChainBuild.h"
#include "tools/velour-render/SystemInterface.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: velour-render IN OUT [options]  or  velour-render IN... --out-dir DIR [options]";
constexpr const char* kHelp =
    "Runs the Velour filter over WAV, AIFF, FLAC or Ogg Vorbis files (mono or stereo, at\n"
    "their own rate) and writes 32-bit float WAV files of the same length.\n"
    "\n"
    "  IN OUT               render one file into OUT (an existing OUT is replaced)\n"
    "  IN... --out-dir DIR  render each file into DIR/NAME.wav; an existing output is\n"
    "                       kept unless --force is given; a file that fails is reported\n"
    "                       and the others still render\n"
    "  --set ID=VALUE       set a parameter, in its units (--set cutoff=800,\n"
    "                       --set bit12=0) or as typed into a host (--set \"cutoff=1.2 kHz\",\n"
    "                       --set outputLevel=-6dB, --set envelopeAmount=off); IDs:\n"
    "%s"
    "  --preset NAME        start from a factory preset (any letter case); --set\n"
    "                       changes values on top of it\n"
    "  --list-presets       print the factory presets and what each is for\n"
    "  --preroll SECONDS    run the filter on this much silence before each file, as a\n"
    "                       host does before playback starts, so that the controls have\n"
    "                       settled and the envelope is armed for the first hit\n"
    "                       (default 0.1; 0 turns it off)\n"
    "  --block N            samples per processing block, 1 to 65536 (default 512)\n"
    "  --force              replace existing outputs in --out-dir\n"
    "\n"
    "On a terminal, a render that takes longer than a second shows its progress.\n"
    "The exit status is 0 when every file was rendered.";
std::string helpIdLines();

// kHelp spells out 512, 65536 and 0.1 as plain text, so a change to these values has to be made
// there too.
constexpr int kDefaultBlockSize = 512;
constexpr int kMaxBlockSize = 65536;
constexpr double kDefaultPrerollSeconds = 0.1;
constexpr double kMaxPrerollSeconds = 60.0;

/** A reason to stop, with the one line that tells the user why. */
struct Failure
{
    std::string message;
    // main returns this as the process's status; usageError sets it to 2. In folder mode
    // renderIntoFolder drops it, and failed files give 1.
    int exitCode = 1;
};

// Leaves by throwing, so that the destructors of a render in progress close and remove its
// temporary file. Callers rely on it not returning: the code after a failed check uses the value
// that was checked.
[[noreturn]] void fail (std::string message, int exitCode = 1)
{
    throw Failure { std::move (message), exitCode };
}

[[noreturn]] void usageError (const std::string& message)
{
    fail (message + " (" + kUsage + ")", 2);
}

// Filled by parseArguments and only read afterwards. A non-empty outputDir selects folder mode;
// otherwise inputs holds one path and output names its result.
struct Options
{
    std::vector<std::string> inputs;
    std::string output;    // one input, one output
    std::string outputDir; // or many inputs into one folder
    bool force = false;
    const vlrp::FactoryPreset* preset = nullptr;
    // Applied in command-line order, so with --set cutoff=800 --set cutoff=900 the second wins.
    // The value stays raw text, because how to read it depends on the parameter.
    std::vector<std::pair<std::string, std::string>> settings; // ID, value text
    int blockSize = kDefaultBlockSize;
    double prerollSeconds = kDefaultPrerollSeconds;
};

std::string trimmed (const std::string& text)
{
    const auto first = text.find_first_not_of (" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of (" \t");
    return text.substr (first, last - first + 1);
}

/** The text as a finite number, when the whole of it is one. */
std::optional<double> wholeNumber (const std::string& text)
{
    const auto t = trimmed (text);
    if (t.empty())
        return std::nullopt;

    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod (t.c_str(), &end);

    // Nothing may be left over: "800" passes, while "1.2 kHz" stops before the unit and gives no
    // number, which sends applySetting on to the text reader. The isfinite test turns away inf and
    // nan, which strtod accepts as words.
    if (end != t.c_str() + t.size() || errno == ERANGE || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

int parseBlockSize (const std::string& text)
{
    const auto value = wholeNumber (text);
    // Comparing with the floor lets 512.0 through and stops 1.5. With the range test, that makes
    // the cast below exact.
    if (! value || *value != std::floor (*value) || *value < 1.0 || *value > kMaxBlockSize)
        usageError ("--block needs a whole number of samples from 1 to " + std::to_string (kMaxBlockSize)
                    + ", not '" + text + "'");
    return static_cast<int> (*value);
}

double parsePreroll (const std::string& text)
{
    const auto value = wholeNumber (text);
    if (! value || *value < 0.0 || *value > kMaxPrerollSeconds)
        usageError ("--preroll needs seconds from 0 to " + juce::String (kMaxPrerollSeconds).toStdString() + ", not '"
                    + text + "'");
    return *value;
}

Options parseArguments (const std::vector<std::string>& argv)
{
    Options options;
    std::vector<std::string> positional;
    const auto argc = argv.size();

    for (std::size_t i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        auto valueOf = [&] (const std::string& option) -> std::string {
            if (arg.size() > option.size() && arg.compare (0, option.size() + 1, option + "=") == 0)
                return arg.substr (option.size() + 1);
            if (i + 1 >= argc)
                usageError (option + " needs a value");
            return argv[++i];
        };

        if (arg == "--set" || arg.rfind ("--set=", 0) == 0)
        {
            const auto setting = valueOf ("--set");
            const auto equals = setting.find ('=');
            if (equals == std::string::npos || equals == 0)
                usageError ("--set needs ID=VALUE, not '" + setting + "'");
            options.settings.emplace_back (trimmed (setting.substr (0, equals)), setting.substr (equals + 1));
        }
        else if (arg == "--block" || arg.rfind ("--block=", 0) == 0)
        {
            options.blockSize = parseBlockSize (valueOf ("--block"));
        }
        else if (arg == "--preroll" || arg.rfind ("--preroll=", 0) == 0)
        {
            options.prerollSeconds = parsePreroll (valueOf ("--preroll"));
        }
        else if (arg == "--out-dir" || arg.rfind ("--out-dir=", 0) == 0)
        {
            options.outputDir = valueOf ("--out-dir");
            if (options.outputDir.empty())
                usageError ("--out-dir needs a folder");
        }
        else if (arg == "--preset" || arg.rfind ("--preset=", 0) == 0)
        {
            const auto name = valueOf ("--preset");
            options.preset = vlrp::findFactoryPreset (trimmed (name));
            if (options.preset == nullptr)
                usageError ("no factory preset '" + name + "' (--list-presets shows them)");
        }
        else if (arg == "--list-presets")
        {
            for (const auto& preset : vlrp::factoryPresets())
                std::printf ("%-16s %s\n", preset.name.c_str(), preset.description.c_str());
            std::exit (0);
        }
        else if (arg == "--force")
        {
            options.force = true;
        }
        else if (arg == "--help" || arg == "-h")
        {
            std::puts (kUsage);
            std::printf (kHelp, helpIdLines().c_str());
            std::puts ("");
            std::printf ("\nThe filter runs its %s build on this processor (VELOUR_CHAIN_BUILD=baseline\n"
                         "picks the baseline build, which gives the same samples).\n",
                         vlrp::nameOf (vlrp::activeChainBuild()));
            std::exit (0);
        }
        else if (arg.size() > 1 && arg[0] == '-')
        {
            usageError ("unknown option '" + arg + "'");
        }
        else
        {
            positional.push_back (arg);
        }
    }

    if (! options.outputDir.empty())
    {
        if (positional.empty())
            usageError ("needs at least one input file");
        options.inputs = positional;
        return options;
    }

    if (options.force)
        usageError ("--force goes with --out-dir");
    if (positional.size() != 2)
        usageError ("needs exactly one input and one output file, or --out-dir");

    options.inputs = { positional[0] };
    options.output = positional[1];
    return options;
}

std::string knownIds()
{
    std::string list;
    for (const auto& spec : vlrp::params::kParameters)
        list += (list.empty() ? "" : ", ") + std::string (spec.id);
    return list;
}

// The IDs for the help text, in host order, wrapped under the option's description.
std::string helpIdLines()
{
    constexpr std::size_t kIndent = 23, kWidth = 86;
    std::string lines, line;
    for (const auto& spec : vlrp::params::kParameters)
    {
        if (! line.empty() && kIndent + line.size() + 1 + std::strlen (spec.id) > kWidth)
            lines += std::string (kIndent, ' ') + line + "\n", line.clear();
        line += (line.empty() ? "" : " ") + std::string (spec.id);
    }
    return lines + std::string (kIndent, ' ') + line + "\n";
}

/** Sets one parameter as a host would, from a number in its units or from its own text. */
void applySetting (vlrp::VelourAudioProcessor& processor, const std::string& id, const std::string& text)
{
    const auto* spec = vlrp::params::find (id);
    auto* parameter = processor.getValueTreeState().getParameter (id);
    if (spec == nullptr || parameter == nullptr)
        fail ("unknown parameter '" + id + "' (known: " + knownIds() + ")");

    const auto bad = [&] (const std::string& why) { fail ("cannot set " + id + " to '" + text + "': " + why); };
    const auto typed = vlrp::params::textToValue (*spec, juce::String::fromUTF8 (text.c_str()));

    if (spec->isToggle())
    {
        if (! typed)
            bad ("a switch takes 0/1, on/off, true/false or yes/no");
        parameter->setValueNotifyingHost (*typed);
        return;
    }

    if (const auto number = wholeNumber (text))
    {
        if (*number < static_cast<double> (spec->minimum) || *number > static_cast<double> (spec->maximum))
            bad ("outside the range " + juce::String (spec->minimum).toStdString() + " to "
                 + juce::String (spec->maximum).toStdString());
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (static_cast<float> (*number)));
        return;
    }

    // A host's text, read as the plugin reads typed values; clamped into the range.
    if (! typed)
        bad ("not a number or a value text such as '" + parameter->getCurrentValueAsText().toStdString() + "'");

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (*typed));
}

juce::File fileFor (const std::string& path)
{
    // getChildFile returns an absolute path as it is and resolves a relative one against the
    // current folder, so both kinds work.
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.c_str()));
}

std::unique_ptr<juce::AudioFormatReader> openInput (const std::string& path, juce::AudioFormatManager& formats)
{
    // createReaderFor gives a null pointer without a reason, so the plainer causes are ruled out
    // first and get messages of their own.
    std::error_code error;
    const auto status = fs::status (render_system::pathOf (path), error);

    if (! fs::exists (status))
        fail ("cannot open '" + path + "': no such file");
    if (fs::is_directory (status))
        fail ("cannot open '" + path + "': it is a directory");
    if (const auto reason = render_system::whyUnreadable (path); ! reason.empty())
        fail ("cannot read '" + path + "': " + reason);

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (fileFor (path)));
    if (reader == nullptr)
        fail ("cannot read '" + path + "': not a WAV, AIFF, FLAC or Ogg Vorbis file");

    if (reader->numChannels != 1 && reader->numChannels != 2)
        fail ("'" + path + "' has " + std::to_string (reader->numChannels)
              + " channels; only mono and stereo files can be rendered");

    // Written as a negated comparison so that a NaN rate fails too. A length of zero passes and
    // gives an output without samples.
    if (! (reader->sampleRate > 0.0) || reader->lengthInSamples < 0)
        fail ("'" + path + "' gives no usable sample rate or length");

    return reader;
}

// Has to run before the render, since the final rename would otherwise put the result over the
// input. The exists test comes before equivalent, which reports an error for a missing file
// instead of comparing.
void checkOutputPath (const std::string& input, const std::string& output)
{
    std::error_code error;
    const auto outputPath = render_system::pathOf (output);
    if (fs::is_directory (outputPath, error))
        fail ("cannot write '" + output + "': it is a directory");

    // The same file under any spelling: a relative path, a symbolic link, a hard link.
    if (fs::exists (outputPath, error) && fs::equivalent (render_system::pathOf (input), outputPath, error))
        fail ("the output '" + output + "' is the input file; choose another output");
}

/** Ends a render that an interrupt stopped, once its file has been removed. */
struct Interrupted
{
};

// The file being written, removed again on any failure and on an interrupt.
class TempOutput
{
public:
    explicit TempOutput (const std::string& output)
    {
        // A short name of its own beside the output, never the output's name with more
        // added: an output name near the file system's 255-byte limit must still fit.
        static int outputsOfThisProcess = 0;
        const auto target = render_system::pathOf (output);
        const auto name = ".velour-render-" + std::to_string (render_system::processId()) + "-"
                          + std::to_string (++outputsOfThisProcess) + ".tmp";
        path = target.parent_path() / render_system::pathOf (name);
        render_system::removeOnInterrupt (path);
    }

    ~TempOutput()
    {
        // The file goes before its name is withdrawn; the other way round, an interrupt in between
        // would leave it on disk. Whatever has the file open must be closed before this runs,
        // because Windows does not remove an open file.
        if (! committed)
        {
            std::error_code ignored;
            fs::remove (path, ignored);
        }
        render_system::removeOnInterrupt ({});
    }

    const fs::path& getPath() const noexcept { return path; }

    void commitTo (const std::string& output)
    {
        std::error_code error;
        // The finished file takes its real name here, replacing an existing one, so a partial
        // render does not show up under that name. If the rename fails, committed stays false and
        // the destructor removes the file.
        fs::rename (path, render_system::pathOf (output), error);
        if (error)
            fail ("cannot write '" + output + "': " + error.message());
        committed = true;
    }

private:
    fs::path path;
    bool committed = false;
};

/** Shows how far a render has come, on a terminal only, once it has taken a second. */
class Progress
{
public:
    Progress (juce::int64 totalFrames, std::string nameToShow)
        : total (totalFrames),
          name (std::move (nameToShow)),
          enabled (render_system::stderrIsTerminal()),
          start (std::chrono::steady_clock::now())
    {
    }

    void update (juce::int64 done)
    {
        // Silent for the first second. Once a percentage has been printed, shown is no longer
        // negative and the clock does not matter.
        if (! enabled || (shown < 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds (1)))
            return;

        // Whole-number division rounds down: 12800 of 48000 frames gives 26. The max guards
        // against dividing by a total of zero.
        const auto percent = static_cast<int> (100 * done / std::max<juce::int64> (1, total));
        if (percent != shown)
        {
            shown = percent;
            std::fprintf (stderr, "\rvelour-render: %s %3d%%", name.c_str(), percent);
            std::fflush (stderr);
        }
    }

    ~Progress()
    {
        // Wipes the progress line. On a failure this runs while renderFile unwinds, before the
        // message is printed, so the message starts on an empty line.
        if (enabled && shown >= 0)
            std::fputs ("\r\033[K", stderr);
    }

private:
    juce::int64 total;
    std::string name;
    bool enabled;
    std::chrono::steady_clock::time_point start;
    int shown = -1;
};

// Runs the processor on silence, its output thrown away.
void preroll (vlrp::VelourAudioProcessor& processor, int channels, juce::int64 frames, int blockSize)
{
    juce::AudioBuffer<float> silence (channels, blockSize);
    juce::MidiBuffer midi;

    // 4800 frames in blocks of 512 make nine full blocks and one of 192; zero frames make none.
    for (juce::int64 position = 0; position < frames; position += blockSize)
    {
        const auto length = static_cast<int> (std::min<juce::int64> (blockSize, frames - position));
        // processBlock writes its output into the same memory, so the buffer has to be silenced
        // again each time.
        silence.clear();
        juce::AudioBuffer<float> block (silence.getArrayOfWritePointers(), channels, 0, length);
        processor.processBlock (block, midi);
    }
}

// Builds a new processor for each file, so no filter state passes from one to the next. Settings,
// input and output path are checked before anything is written to disk, and the result gets its
// real name only in the last step. Failures leave by exception, and the destructors of the locals
// clean up.
void renderFile (const Options& options, const std::string& input, const std::string& output)
{
    // No site address: the processor never looks for updates.
    vlrp::VelourAudioProcessor processor { nullptr, "" };

    // The preset has to go first, or it would overwrite the single settings.
    if (options.preset != nullptr)
        vlrp::applyFactoryPreset (processor.getValueTreeState(), *options.preset);

    for (const auto& [id, value] : options.settings)
        applySetting (processor, id, value);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto reader = openInput (input, formats);
    checkOutputPath (input, output);

    const auto channels = static_cast<int> (reader->numChannels);
    const double rate = reader->sampleRate;

    juce::AudioProcessor::BusesLayout layout;
    const auto channelSet = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);
    if (! processor.setBusesLayout (layout))
        fail ("the processor refused a " + std::to_string (channels) + "-channel layout");

    processor.setRateAndBufferSizeDetails (rate, options.blockSize);
    processor.prepareToPlay (rate, options.blockSize);
    // With 0.1 seconds at 48000 Hz this is 4800 frames. Nothing resets the processor between here
    // and the first block of the file, so the settled state carries over, while the output keeps
    // the input's length.
    preroll (processor, channels, std::llround (options.prerollSeconds * rate), options.blockSize);

    // Has to be declared before the stream and the writer: locals are destroyed in reverse order,
    // so a failure closes the file first and removes it afterwards.
    TempOutput temp (output);
    auto stream = std::make_unique<juce::FileOutputStream> (fileFor (render_system::utf8Of (temp.getPath())));
    if (! stream->openedOk())
        fail ("cannot write '" + output + "': " + stream->getStatus().getErrorMessage().trim().toStdString());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, static_cast<unsigned int> (channels), 32, {}, 0));
    // createWriterFor takes over the stream only when it succeeds. On null the unique_ptr still
    // has to delete it, so the release must come after this test.
    if (writer == nullptr)
        fail ("cannot write '" + output + "': no 32-bit float WAV writer for this rate and layout");
    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> storage (channels, options.blockSize);
    juce::MidiBuffer midi;
    const auto total = reader->lengthInSamples;
    Progress progress (total, render_system::utf8Of (render_system::pathOf (input).filename()));

    for (juce::int64 position = 0; position < total; position += options.blockSize)
    {
        // The last block may be shorter: 1000 frames in blocks of 512 go as 512 and 488. The block
        // only points into storage, so nothing is allocated for the samples per round.
        const auto length = static_cast<int> (std::min<juce::int64> (options.blockSize, total - position));
        juce::AudioBuffer<float> block (storage.getArrayOfWritePointers(), channels, 0, length);

        if (! reader->read (&block, 0, length, position, true, true))
            fail ("cannot read '" + input + "' at sample " + std::to_string (position));

        processor.processBlock (block, midi);

        if (! writer->writeFromAudioSampleBuffer (block, 0, length))
            fail ("cannot write '" + output + "': writing failed at sample " + std::to_string (position));

        progress.update (position + length);

        // Asked once per block, so the block size bounds how long an interrupt waits. Throwing
        // unwinds like a failure does, which closes and removes the temporary file.
        if (render_system::interruptRequested())
            throw Interrupted {};
    }

    processor.releaseResources();

    // Flushed explicitly because a destructor could not report the failure. The reset then closes
    // the file, which must happen before commitTo, since Windows does not rename an open file.
    if (! writer->flush())
        fail ("cannot write '" + output + "': flushing failed");
    writer.reset();

    temp.commitTo (output);
}
void report (const std::string& message)
{
    std::fprintf (stderr, "velour-render: %s\n", message.c_str());
}

// Many files into one folder: a file that fails does not stop the others.
bool renderIntoFolder (const Options& options)
{
    std::error_code error;
    const auto folder = render_system::pathOf (options.outputDir);
    fs::create_directories (folder, error);
    // The folder itself is tested, because one that already exists is fine. This failure lies
    // outside the try below and ends the whole run.
    if (! fs::is_directory (folder))
        fail ("cannot write into '" + options.outputDir + "': " + (error ? error.message() : "not a folder"));

    bool allRendered = true;
    std::set<std::string> written;

    for (const auto& input : options.inputs)
    {
        // The input's folder and extension are dropped, so a/kick.wav and b/kick.aif both lead to
        // DIR/kick.wav.
        const auto output = render_system::utf8Of (folder / render_system::pathOf (input).stem()) + ".wav";

        try
        {
            // Comes before the exists test so that a name clash is reported as one, and holds
            // under --force too, where the second input would otherwise replace the first one's
            // result. weakly_canonical also accepts a path whose file is not there yet.
            if (! written.insert (render_system::utf8Of (fs::weakly_canonical (render_system::pathOf (output), error))).second)
                fail ("'" + input + "' would be written to '" + output + "' a second time; rename one of the inputs");
            if (! options.force && fs::exists (render_system::pathOf (output), error))
                fail ("'" + output + "' exists; --force replaces it");

            renderFile (options, input, output);
        }
        catch (const Failure& failure)
        {
            // Only Failure is caught in this loop; Interrupted passes through to main and ends the
            // whole batch.
            report (failure.message);
            allRendered = false;
        }
    }

    return allRendered;
}

bool render (const Options& options)
{
    if (! options.outputDir.empty())
        return renderIntoFolder (options);

    // parseArguments has made sure there is exactly one input. A failure goes on to main as an
    // exception, not as false.
    renderFile (options, options.inputs.front(), options.output);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    // Comes before the arguments are parsed, so that messages about them are already shown as
    // UTF-8.
    render_system::useUtf8Console();

    try
    {
        return render (parseArguments (render_system::utf8Arguments (argc, argv))) ? 0 : 1;
    }
    catch (const Interrupted&)
    {
        // Reached only where interruptRequested can be true. SIGINT is 2, so the status is 130.
        return render_system::interruptExitStatus (SIGINT);
    }
    catch (const Failure& failure)
    {
        report (failure.message);
        return failure.exitCode;
    }
    catch (const std::exception& e)
    {
        // Failure and Interrupted do not derive from std::exception and need the handlers above.
        // This one takes what the standard library throws, such as a failed allocation.
        std::fprintf (stderr, "velour-render: %s\n", e.what());
        return 1;
    }
}
