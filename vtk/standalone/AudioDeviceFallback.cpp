/*
 * Gets some audio device playing at start-up and reports how that went, then watches for the
 * moment the report goes stale. The search runs only if the manager has no open device, and stops
 * at the first type that yields one. Its outcome supplies the notice text and seeds the keeper,
 * which compares later manager states with the one at its construction.
 */
#include "AudioDeviceFallback.h"

namespace vtk::standalone
{
namespace
{
    bool isOpen (juce::AudioDeviceManager& manager)
    {
        return manager.getCurrentAudioDevice() != nullptr;
    }

    // The saved set-up names a type and devices; is that what plays?
    bool playsAsSaved (juce::AudioDeviceManager& manager, const juce::XmlElement& saved)
    {
        // A different type counts as a fallback even if the device names happen to match.
        if (saved.getStringAttribute ("deviceType") != manager.getCurrentAudioDeviceType())
            return false;

        const auto setup = manager.getAudioDeviceSetup();
        // Set-ups without a separate output name are read through the single device name. If both
        // are missing, a matching type is enough.
        const auto output = saved.getStringAttribute ("audioOutputDeviceName",
                                                      saved.getStringAttribute ("audioDeviceName"));
        return output.isEmpty() || output == setup.outputDeviceName;
    }

    bool tryListedDevices (juce::AudioDeviceManager& manager, juce::AudioIODeviceType& type)
    {
        const auto inputs = type.getDeviceNames (true);

        for (const auto& output : type.getDeviceNames (false))
        {
            auto setup = manager.getAudioDeviceSetup();
            setup.outputDeviceName = output;
            // An input of the same name is preferred, so both directions use one device. Without
            // inputs the array lookup gives an empty name, which asks for no input.
            setup.inputDeviceName = inputs.contains (output) ? output
                                                             : inputs[type.getDefaultDeviceIndex (true)];
            setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;

            // An empty error text alone is not proof of success, so the device must also be there.
            if (manager.setAudioDeviceSetup (setup, false).isEmpty() && isOpen (manager))
                return true;
        }

        return false;
    }

    bool tryType (juce::AudioDeviceManager& manager, juce::AudioIODeviceType& type)
    {
        // JUCE requires a scan before a type's device names may be asked for.
        type.scanForDevices();

        // Switching type makes the manager try that type's default itself, which is why the open
        // check comes before the walk through the list.
        if (manager.getCurrentAudioDeviceType() != type.getTypeName())
            manager.setCurrentAudioDeviceType (type.getTypeName(), false);

        return isOpen (manager) || tryListedDevices (manager, type);
    }
} // namespace

juce::String AudioDeviceOutcome::notice() const
{
    switch (kind)
    {
        case Kind::asSaved:
            return {};
        case Kind::fellBack:
            return "Using " + typeName + ": the saved audio device is not available";
        case Kind::nothingOpened:
            return "No audio device could be opened";
    }
    return {};
}

AudioDeviceOutcome openAnAudioDevice (juce::AudioDeviceManager& manager, const juce::XmlElement* savedSetup)
{
    const bool hasSavedSetup = savedSetup != nullptr && savedSetup->hasTagName ("DEVICESETUP");

    if (! isOpen (manager))
    {
        juce::Array<juce::AudioIODeviceType*> order;
        for (auto* type : manager.getAvailableDeviceTypes())
            if (type->getTypeName() == manager.getCurrentAudioDeviceType())
                order.insert (0, type);
            else
                order.add (type);

        for (auto* type : order)
            if (tryType (manager, *type))
                break;
    }

    if (! isOpen (manager))
        return { AudioDeviceOutcome::Kind::nothingOpened, {} };

    const auto typeName = manager.getCurrentAudioDeviceType();

    if (hasSavedSetup && ! playsAsSaved (manager, *savedSetup))
        return { AudioDeviceOutcome::Kind::fellBack, typeName };

    return { AudioDeviceOutcome::Kind::asSaved, typeName };
}
// The snapshot is taken through the member reference, so manager must stay declared before
// setupAtStart. It has to be taken after the search, or the search itself could look like a
// change.
AudioDeviceNoticeKeeper::AudioDeviceNoticeKeeper (juce::AudioDeviceManager& managerToWatch, AudioDeviceOutcome outcome,
                                                  std::function<void()> clearNotice)
    : manager (managerToWatch),
      kind (outcome.kind),
      setupAtStart (manager.createStateXml()),
      clear (std::move (clearNotice))
{
    manager.addChangeListener (this);
}

AudioDeviceNoticeKeeper::~AudioDeviceNoticeKeeper()
{
    manager.removeChangeListener (this);
}

void AudioDeviceNoticeKeeper::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (kind == AudioDeviceOutcome::Kind::asSaved)
        return;

    // The manager gives no XML while there is no explicit choice. Going from null to a set-up, or
    // back, therefore counts as a choice, as does a difference in content.
    const auto setupNow = manager.createStateXml();
    const bool userChose = (setupNow == nullptr) != (setupAtStart == nullptr)
                           || (setupNow != nullptr && ! setupNow->isEquivalentTo (setupAtStart.get(), false));
    const bool opened = kind == AudioDeviceOutcome::Kind::nothingOpened && isOpen (manager);

    if (userChose || opened)
    {
        // Changing the kind before the call makes later notifications return early, so the notice
        // is cleared once.
        kind = AudioDeviceOutcome::Kind::asSaved;
        clear();
    }
}
} // namespace vtk::standalone
