#pragma once

#include <juce_core/juce_core.h>

namespace vtk::update
{
class IUpdateFetcher;
}

namespace vlrp
{
// Background check for a newer release, one per processor.
class UpdateCheckWorker
{
public:
    UpdateCheckWorker (vtk::update::IUpdateFetcher* fetcherToUse, juce::String siteBaseToUse)
        : fetcher (fetcherToUse), siteBase (std::move (siteBaseToUse))
    {
    }

    void stop() {}

private:
    vtk::update::IUpdateFetcher* fetcher;
    juce::String siteBase;
};
} // namespace vlrp
