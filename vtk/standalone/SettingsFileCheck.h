#pragma once

#include <juce_core/juce_core.h>

namespace vtk::standalone
{
// Looks at the settings file before the framework reads it. A file that is not
// one the framework wrote, or one its reader could hang or crash on, is moved
// aside as NAME.unreadable (replacing an older one), so nothing of it is lost and
// the app starts with defaults. Returns true when the file was moved aside.
bool setAsideUnreadableSettings (const juce::File& settingsFile);

// What the notice strip says after that.
inline constexpr const char* kSettingsResetNotice = "The settings file could not be read; Velour started with defaults";
} // namespace vtk::standalone
