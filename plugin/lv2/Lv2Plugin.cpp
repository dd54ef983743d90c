#include "Lv2Plugin.h"

#include "plugin/dsp/SameBits.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

namespace vlrp::lv2
{
namespace
{
    // 0 (no URID) from a host without a map: no state then, and no events.
    LV2_URID urid (const HostFeatures& host, const char* uri)
    {
        return host.map != nullptr ? host.map->map (host.map->handle, uri) : 0;
    }
} // namespace

namespace
{
    // Hosts may make and clean up instances on several threads at once; the
    // framework's start and end (a plain count in ScopedJuceInitialiser_GUI), its
    // message thread and the processor's making and ending take turns. Never taken
    // in run.
    std::mutex& lifetimeLock()
    {
        static std::mutex lock;
        return lock;
    }
} // namespace

Lv2Plugin* Lv2Plugin::make (double sampleRate, const LV2_Feature* const* features)
{
    if (! usableSampleRate (sampleRate))
        return nullptr;
    const auto host = readHostFeatures (features);
    if (! host.has_value())
        return nullptr;
    const std::lock_guard<std::mutex> lock (lifetimeLock());
    return new Lv2Plugin (sampleRate, *host);
}

void Lv2Plugin::destroy (Lv2Plugin* instance)
{
    const std::lock_guard<std::mutex> lock (lifetimeLock());
    delete instance;
}

Lv2Plugin::Lv2Plugin (double sampleRate, const HostFeatures& host)
    : velour (std::make_unique<VelourAudioProcessor>()),
      rate (sampleRate),
      maxPiece (static_cast<std::uint32_t> (host.maxBlockLength)),
      mapKeyState (urid (host, stateKeyOf (VELOUR_LV2_URI).c_str())),
      mapTypeString (urid (host, LV2_ATOM__String)),
      mapTypeSequence (urid (host, LV2_ATOM__Sequence)),
      work (2, static_cast<int> (host.maxBlockLength))
{
    auto& state = velour->getValueTreeState();
    for (std::size_t i = 0; i < params::kCount; ++i)
    {
        parameters[i] = state.getParameter (params::kParameters[i].id);
        rawValues[i] = state.getRawParameterValue (params::kParameters[i].id);
    }
    lastRead.fill (std::numeric_limits<float>::quiet_NaN());

    velour->setRateAndBufferSizeDetails (rate, static_cast<int> (maxPiece));
    velour->prepareToPlay (rate, static_cast<int> (maxPiece));
}

Lv2Plugin::~Lv2Plugin()
{
    velour->releaseResources();
}

void Lv2Plugin::connect (std::uint32_t port, void* data) noexcept
{
    switch (port)
    {
        case audioInLeft:
            audioIn[0] = static_cast<const float*> (data);
            return;
        case audioInRight:
            audioIn[1] = static_cast<const float*> (data);
            return;
        case audioOutLeft:
            audioOut[0] = static_cast<float*> (data);
            return;
        case audioOutRight:
            audioOut[1] = static_cast<float*> (data);
            return;
        case atomIn:
            return; // nothing is read from it
        case atomOut:
            eventsOut = static_cast<LV2_Atom_Sequence*> (data);
            return;
        case latency:
            latencyOut = static_cast<float*> (data);
            return;
        case freeWheeling:
            return;
        case enabled:
            enabledIn = static_cast<const float*> (data);
            return;
        default:
            break;
    }
    if (isControlPort (port))
        controls[parameterOf (port)] = static_cast<const float*> (data);
}

void Lv2Plugin::activate()
{
    // LV2 asks for a fresh start here: nothing of what the instance heard before. The
    // processor's prepare keeps the shelf and envelope histories, so they are cleared
    // first, as the other formats do when a host deactivates.
    velour->releaseResources();
    velour->prepareToPlay (rate, static_cast<int> (maxPiece));
}

void Lv2Plugin::setParameter (std::size_t index, float value) noexcept
{
    // As any host sets it, through the parameter's normalised value, so that the
    // processor holds the value other formats and the renderer give it; without the
    // parameter's listeners, which lock and post messages. The raw value is what the
    // chain and the saved state read.
    auto& parameter = *parameters[index];
    parameter.setValue (parameter.convertTo0to1 (params::sanitised (params::kParameters[index], value)));
    rawValues[index]->store (parameter.convertFrom0to1 (parameter.getValue()), std::memory_order_relaxed);
}

void Lv2Plugin::readControlPorts() noexcept
{
    for (std::size_t i = 0; i < params::kCount; ++i)
    {
        if (controls[i] == nullptr)
            continue;
        const float value = *controls[i];
        if (takeAsReadAtNextRun[i])
        {
            takeAsReadAtNextRun[i] = false;
            lastRead[i] = value;
            continue;
        }
        if (sameBits (value, lastRead[i]))
            continue;
        lastRead[i] = value;
        setParameter (i, value);
    }
}

void Lv2Plugin::run (std::uint32_t frames) noexcept
{
    readControlPorts();

    if (latencyOut != nullptr)
        *latencyOut = 0.0f;
    writeNoEvents();

    const bool hostBypass = enabledIn != nullptr && ! (*enabledIn > 0.5f);
    for (std::uint32_t done = 0; done < frames;)
    {
        const auto piece = std::min (frames - done, maxPiece);
        processPiece (done, piece, hostBypass);
        done += piece;
    }
}

void Lv2Plugin::processPiece (std::uint32_t offset, std::uint32_t frames, bool hostBypass) noexcept
{
    // Through buffers of our own: a host may give the same buffer as an input and an
    // output, or leave a port unconnected.
    const auto bytes = frames * sizeof (float);
    for (int channel = 0; channel < 2; ++channel)
    {
        auto* into = work.getWritePointer (channel);
        if (const auto* from = audioIn[static_cast<std::size_t> (channel)])
            std::memcpy (into, from + offset, bytes);
        else
            std::memset (into, 0, bytes);
    }

    if (! hostBypass)
    {
        juce::AudioBuffer<float> piece (work.getArrayOfWritePointers(), 2, static_cast<int> (frames));
        velour->processBlock (piece, noMidi);
    }

    for (int channel = 0; channel < 2; ++channel)
        if (auto* to = audioOut[static_cast<std::size_t> (channel)])
            std::memcpy (to + offset, work.getReadPointer (channel), bytes);
}

void Lv2Plugin::writeNoEvents() noexcept
{
    // The host gave room for events: an empty sequence says there are none.
    if (eventsOut == nullptr || mapTypeSequence == 0 || eventsOut->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return;
    eventsOut->atom.type = mapTypeSequence;
    eventsOut->atom.size = sizeof (LV2_Atom_Sequence_Body);
    eventsOut->body.unit = 0;
    eventsOut->body.pad = 0;
}

LV2_State_Status Lv2Plugin::save (LV2_State_Store_Function store, LV2_State_Handle handle)
{
    if (mapKeyState == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    juce::MemoryBlock blob;
    velour->getStateInformation (blob);
    const auto text = blob.toBase64Encoding();
    return store (handle, mapKeyState, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, mapTypeString,
                  LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status Lv2Plugin::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    if (mapKeyState == 0)
        return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    std::uint32_t type = 0, flags = 0;
    const auto* data = retrieve (handle, mapKeyState, &size, &type, &flags);
    if (data == nullptr)
        return LV2_STATE_ERR_NO_PROPERTY;
    if (type != mapTypeString)
        return LV2_STATE_ERR_BAD_TYPE;

    // The stored text may or may not end in its terminating zero.
    const auto* text = static_cast<const char*> (data);
    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (juce::String::fromUTF8 (text, static_cast<int> (strnlen (text, size)))))
        return LV2_STATE_ERR_UNKNOWN;
    velour->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    // Restores never overlap a run: the ports can be read here.
    for (std::size_t i = 0; i < params::kCount; ++i)
    {
        takeAsReadAtNextRun[i] = controls[i] == nullptr;
        if (controls[i] != nullptr)
            lastRead[i] = *controls[i];
    }
    return LV2_STATE_SUCCESS;
}
} // namespace vlrp::lv2
