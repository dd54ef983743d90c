#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace vtk::standalone
{
// What the start-up search for an audio device came to.
struct AudioDeviceOutcome
{
    enum class Kind
    {
        asSaved,      // the saved set-up, or the first default when there was none
        fellBack,     // the saved set-up could not be opened; another device plays
        nothingOpened // no device of any type would open
    };

    Kind kind = Kind::asSaved;
    juce::String typeName; // the type that plays, when one does

    // The line for the app's notice strip; empty when there is nothing to say.
    juce::String notice() const;
};

// Makes sure a device plays after the device manager was started from the
// settings: when neither the saved set-up nor the current type's default opened,
// tries the default of every type (the current one first), then each device a
// type lists. None of this counts as the user's choice: the saved set-up stays
// what the manager saves, so the device is used again once it is back.
AudioDeviceOutcome openAnAudioDevice (juce::AudioDeviceManager& manager, const juce::XmlElement* savedSetup);

// Takes the start-up's word back once it no longer holds: when a device opens
// after none would, or when the user chooses a set-up of their own.
class AudioDeviceNoticeKeeper : private juce::ChangeListener
{
public:
    AudioDeviceNoticeKeeper (juce::AudioDeviceManager& managerToWatch, AudioDeviceOutcome outcome,
                             std::function<void()> clearNotice);
    ~AudioDeviceNoticeKeeper() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::AudioDeviceManager& manager;
    AudioDeviceOutcome::Kind kind;
    std::unique_ptr<juce::XmlElement> setupAtStart;
    std::function<void()> clear;
};
} // namespace vtk::standalone
