#include "UpdateCheckWorker.h"

#include "UpdateState.h"
#include "VelourVersion.h"
#include "vtk/update/UpdateDecision.h"
#include "vtk/update/UrlRules.h"
#include "vtk/update/VersionsFeed.h"

#include <exception>

namespace vlrp
{
UpdateCheckWorker::UpdateCheckWorker (vtk::update::IUpdateFetcher* fetcherToUse, std::string siteBaseToUse)
    : juce::Thread ("Velour update check"),
      fetcher (fetcherToUse != nullptr ? fetcherToUse : &defaultFetcher),
      siteBase (std::move (siteBaseToUse))
{
}

UpdateCheckWorker::~UpdateCheckWorker()
{
    stop();
}

void UpdateCheckWorker::start()
{
    startThread (juce::Thread::Priority::normal);
}

void UpdateCheckWorker::stop()
{
    signalThreadShouldExit();
    notify();
    fetcher->cancel();
    stopThread (kStopTimeoutMs);
}

std::string UpdateCheckWorker::feedAddress (std::string base)
{
    while (! base.empty() && base.back() == '/')
        base.pop_back();

    return base + "/feeds/" + std::string (vtk::update::kFeedSku) + "/versions.json";
}

void UpdateCheckWorker::run()
{
    wait (kStartDelayMs);

    if (threadShouldExit() || siteBase.empty())
        return;

    auto& state = updateState();

    // One check per process, whichever processor gets here first.
    if (state.checkStarted.exchange (true))
        return;

    vtk::update::UpdateDecision decision;

    try
    {
        // The base must make an acceptable address once a path follows it;
        // nothing is sent for one that does not.
        if (vtk::update::detail::isLaunchableHttpUrl (siteBase + "/x"))
        {
            if (const auto body = fetcher->get (feedAddress (siteBase)))
            {
                if (! body->empty() && body->size() <= vtk::update::kFeedMaxBytes)
                {
                    if (const auto feed = vtk::update::parseVersionsFeed (*body, vtk::update::kFeedSku))
                        decision = vtk::update::decideUpdate (*feed, vtk::update::kCurrentVersion);
                }
            }
        }
    }
    catch (const std::exception&)
    {
        // An allocation failure, say. Only standard exceptions are caught: the
        // unwinding of a thread the framework cancels must go on through.
        decision = {};
    }

    if (threadShouldExit())
    {
        // Let a later processor in this process try again.
        state.checkStarted.store (false);
        return;
    }

    state.notice = new UpdateNotice { decision.latestVersion, decision.downloadUrl };
    state.status.store (decision.updateAvailable ? available : noUpdate, std::memory_order_release);
}
} // namespace vlrp
