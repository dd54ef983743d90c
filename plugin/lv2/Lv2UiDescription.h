#pragma once

#include <string>

// The panel's part of the bundle's description, for the generator that writes the
// bundle's .ttl files: the UI resource and the plugin's link to it.
namespace vlrp::lv2
{
// The UI's URI for a plugin URI.
std::string uiUriOf (const std::string& pluginUri);

// Turtle for the UI: an X11 UI in the host's window, run from its idle calls,
// resizable by either side, with instance access taken where offered and every
// control port's changes sent to it. Uses the prefixes lv2:, ui: and rdfs:.
std::string uiDescription (const std::string& pluginUri, const std::string& binaryName);
} // namespace vlrp::lv2
