#include "PluginProcessor.h"

#include "DefaultSiteBase.h"
#include "ParameterTable.h"
#include "PluginEditor.h"
#include "plugin/dsp/Maths.h"
#include "vtk/xml/StrictXmlReader.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

namespace vlrp
{
namespace
{
    // The root of every state and preset Velour writes.
    constexpr const char* kStateType = "Velour";

    using Attributes = juce::AudioParameterFloatAttributes;

    std::unique_ptr<juce::RangedAudioParameter> makeParameter (const params::ParameterSpec& spec)
    {
        const juce::ParameterID id { spec.id, 1 };

        if (spec.isToggle())
            return std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue > 0.5f);

        // A text that reads as no value leaves the parameter where it is, so the
        // reading needs the parameter, which exists only once it is made.
        auto self = std::make_shared<juce::AudioParameterFloat*> (nullptr);

        const auto valueToText = [&spec] (float v, int) { return spec.toText (v); };
        const auto textToValue = [&spec, self] (const juce::String& t) {
            if (const auto value = spec.fromText (t))
                return *value;
            return *self != nullptr ? (*self)->get() : spec.defaultValue;
        };

        const juce::NormalisableRange<float> range (spec.minimum, spec.maximum, spec.interval, spec.skew);
        const auto attributes = Attributes().withStringFromValueFunction (valueToText).withValueFromStringFunction (textToValue);
        auto parameter = std::make_unique<juce::AudioParameterFloat> (id, spec.name, range, spec.defaultValue, attributes);

        *self = parameter.get();
        return parameter;
    }

    // Decibels to a linear gain; -100 dB and below is silence.
    float decibelsToGain (float dB) noexcept
    {
        return dB > -100.0f ? vlrp::maths::exp10 (dB / 20.0f) : 0.0f;
    }

    bool isOn (const std::atomic<float>* value) noexcept
    {
        return value->load (std::memory_order_relaxed) > 0.5f;
    }

    float read (const std::atomic<float>* value) noexcept
    {
        return value->load (std::memory_order_relaxed);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VelourAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& spec : params::kParameters)
        layout.add (makeParameter (spec));
    return layout;
}

VelourAudioProcessor::VelourAudioProcessor (vtk::update::IUpdateFetcher* fetcher, const char* siteBase)
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier (kStateType), createParameterLayout()),
      updateWorker (fetcher, siteBase != nullptr ? siteBase : defaultSiteBase())
{
    updateWorker.start();

    for (std::size_t i = 0; i < params::kCount; ++i)
        values[i] = parameters.getRawParameterValue (params::kParameters[i].id);

    meterLevel.store (0.0f, std::memory_order_relaxed);
}

VelourAudioProcessor::~VelourAudioProcessor()
{
    updateWorker.stop();
}

void VelourAudioProcessor::prepareToPlay (double sampleRate, int)
{
    chain.prepare (sampleRate);
    meterLevel.store (0.0f, std::memory_order_relaxed);
}

void VelourAudioProcessor::releaseResources()
{
    chain.reset();
}

bool VelourAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void VelourAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        if (channel < numChannels)
            buffer.clear (channel, 0, numSamples);

    using namespace params;
    if (isOn (values[bypassIndex]))
        return;

    ChainSettings settings;
    settings.cutoff = read (values[cutoffIndex]);
    settings.resonance = resonanceTaper (read (values[resonanceIndex]));
    settings.envelopeAmount = read (values[envelopeAmountIndex]);
    settings.thresholdGain = decibelsToGain (read (values[thresholdIndex]));
    settings.outputGain = decibelsToGain (read (values[outputLevelIndex]));
    settings.bit12 = isOn (values[bit12Index]);
    settings.monoSum = isOn (values[monoSumIndex]);
    settings.saturation = isOn (values[saturationIndex]);
    settings.noise = isOn (values[noiseIndex]);

    const float peak = chain.process (buffer.getArrayOfWritePointers(), numChannels, numSamples, settings);

    const float old = meterLevel.load (std::memory_order_relaxed);
    meterLevel.store (old < peak ? peak : old * 0.95f, std::memory_order_relaxed);
}

juce::AudioProcessorEditor* VelourAudioProcessor::createEditor()
{
    return new VelourAudioProcessorEditor (*this);
}

namespace
{
    const juce::Identifier kEditorWidthAttribute { "editorWidth" };

    // The widths the panel can take; anything else in a state is ignored.
    bool isKeptEditorWidth (int width)
    {
        return width >= VelourAudioProcessorEditor::kMinimumWidth && width <= VelourAudioProcessorEditor::kMaximumWidth
               && width != VelourAudioProcessorEditor::kStartingWidth;
    }
} // namespace

void VelourAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    // The tree keeps its children in ID order; hosts and files get them in parameter order.
    struct ParameterOrder
    {
        static int rank (const juce::ValueTree& child)
        {
            const auto index = params::indexOf (child.getProperty ("id").toString().toStdString());
            return static_cast<int> (index.value_or (params::kCount));
        }

        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
        {
            return rank (a) - rank (b);
        }
    } order;
    state.sort (order, nullptr, true);

    // The raw values are the ones the sound is made from. A format that sets them on
    // the audio thread without the parameters' listeners (the LV2's control ports)
    // leaves the tree behind them until the parameter next changes.
    for (auto child : state)
        if (const auto index = params::indexOf (child.getProperty ("id").toString().toStdString()))
            child.setProperty ("value", values[*index]->load (std::memory_order_relaxed), nullptr);

    if (const auto xml = state.createXml())
    {
        // Only a panel that was resized says so: states at the starting size stay
        // as earlier versions wrote them, and those versions ignore the attribute.
        if (const auto width = editorWidth.load(); isKeptEditorWidth (width))
            xml->setAttribute (kEditorWidthAttribute, width);
        copyXmlToBinary (*xml, destData);
    }
}

namespace
{
    // The frame the framework's copyXmlToBinary writes: a magic number, the text's
    // length, then the text, which ends at the given length or its first zero byte.
    constexpr juce::uint32 kXmlBlobMagic = 0x21324356;

    // The state's XML, read by the strict reader: a host may hand over anything,
    // and the framework's own reader can spin for ever on some well-formed text.
    std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != kXmlBlobMagic)
            return nullptr;

        const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
        if (storedLength <= 0)
            return nullptr;

        const auto* text = static_cast<const char*> (data) + 8;
        const auto available = static_cast<std::size_t> (juce::jmin (sizeInBytes - 8, storedLength));
        const auto* end = static_cast<const char*> (std::memchr (text, 0, available));
        const auto length = end != nullptr ? static_cast<std::size_t> (end - text) : available;

        // An instruction inside the state is not something a writer of states
        // puts there, and the framework's reader loops on one before text:
        // such a blob is not ours, whichever reader looks at it.
        auto parsed = vtk::xml::StrictXmlReader::parse (text, length);
        return parsed.hasInstructionInContent ? nullptr : std::move (parsed.root);
    }

    // A saved value as the parameter may take it: a number written whole (the
    // framework's own reading, so that every state it wrote reads the same),
    // finite, inside the range. Text that is no number, or one the reading makes
    // not-a-number or infinite ("nan", "inf", "1e99999"), keeps the default;
    // a finite number outside the range is clamped.
    float restorableValue (const juce::var& saved, const juce::RangedAudioParameter& parameter)
    {
        const auto& range = parameter.getNormalisableRange();
        const auto fallback = parameter.convertFrom0to1 (parameter.getDefaultValue());
        const auto text = saved.toString(); // a missing value reads as empty text

        auto cursor = text.getCharPointer();
        const auto start = cursor.findEndOfWhitespace();
        const auto value = juce::CharacterFunctions::readDoubleValue (cursor);
        const bool readSomething = cursor != start;
        if (! readSomething || ! cursor.findEndOfWhitespace().isEmpty() || ! std::isfinite (value))
            return fallback;

        return static_cast<float> (juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), value));
    }
} // namespace

bool VelourAudioProcessor::isRestorableState (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);
    return xml != nullptr && xml->getTagName().equalsIgnoreCase (kStateType);
}

void VelourAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    if (! editorOpen.load())
    {
        const auto width = xml->getIntAttribute (kEditorWidthAttribute);
        editorWidth.store (isKeptEditorWidth (width) ? width : 0);
    }
    xml->removeAttribute (kEditorWidthAttribute);

    auto newState = juce::ValueTree::fromXml (*xml);

    // Nothing the host hands over reaches a parameter (nor the audio thread)
    // that is not a finite value inside its range.
    for (auto child : newState)
        if (auto* parameter = parameters.getParameter (child.getProperty ("id").toString()))
            child.setProperty ("value", restorableValue (child.getProperty ("value"), *parameter), nullptr);

    // A parameter the saved state does not mention keeps its present value. The
    // tree would otherwise add an empty child for it and fall back to the default.
    for (const auto& spec : params::kParameters)
    {
        const auto* id = spec.id;
        if (! newState.getChildWithProperty ("id", id).isValid())
        {
            juce::ValueTree child ("PARAM");
            child.setProperty ("id", id, nullptr);
            child.setProperty ("value", parameters.getRawParameterValue (id)->load(), nullptr);
            newState.appendChild (child, nullptr);
        }
    }

    parameters.replaceState (newState);
}
} // namespace vlrp

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new vlrp::VelourAudioProcessor();
}
