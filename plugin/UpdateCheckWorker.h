#pragma once

#include "CurlUpdateFetcher.h"

#include <juce_core/juce_core.h>

#include <string>

namespace vlrp
{
// Waits two seconds after its processor was made, then, if no other processor in
// this process has done so, fetches the version feed once and publishes what it
// found in the shared update state. Every failure reads as "no update".
class UpdateCheckWorker : public juce::Thread
{
public:
    static constexpr int kStartDelayMs = 2000;
    // A stop cancels the transfer, so the thread ends at once; this is only
    // the framework's last resort.
    static constexpr int kStopTimeoutMs = 12000;

    // A null fetcher selects the built-in one; an empty siteBase never checks.
    UpdateCheckWorker (vtk::update::IUpdateFetcher* fetcherToUse, std::string siteBaseToUse);
    ~UpdateCheckWorker() override;

    void start();
    void stop();

    // The address of the feed for a site base: trailing slashes removed, then
    // "/feeds/velour/versions.json".
    static std::string feedAddress (std::string siteBase);

    void run() override;

private:
    CurlUpdateFetcher defaultFetcher;
    vtk::update::IUpdateFetcher* fetcher;
    std::string siteBase;
};
} // namespace vlrp
