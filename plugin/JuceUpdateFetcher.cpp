/*
 * Performs one blocking GET through juce::URL and returns the body as a string, or nothing when no
 * stream opens or the status is not 200.
 */
#include "JuceUpdateFetcher.h"

#include <juce_core/juce_core.h>

namespace vlrp
{
std::optional<std::string> JuceUpdateFetcher::get (const std::string& address)
{
    int statusCode = 0;
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (kConnectionTimeoutMs)
                             .withStatusCode (&statusCode)
                             .withNumRedirectsToFollow (0);

    auto stream = juce::URL (juce::String::fromUTF8 (address.c_str())).createInputStream (options);

    if (stream == nullptr || statusCode != 200)
        return std::nullopt;

    juce::MemoryBlock body;
    // Reading stops at kMaxBodyBytes, so a longer body comes back cut to that length, not refused.
    stream->readIntoMemoryBlock (body, static_cast<ssize_t> (kMaxBodyBytes));
    return std::string (static_cast<const char*> (body.getData()), body.getSize());
}
} // namespace vlrp
