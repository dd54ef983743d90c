#pragma once

#include "vtk/update/IUpdateFetcher.h"

#include <atomic>
#include <cstddef>
#include <mutex>

namespace vlrp
{
// Fetches the version feed with libcurl: a plain GET that follows no redirect,
// accepts status 200 only, gives up on a slow or endless answer, and can be
// cancelled at once from the thread that stops the update check.
class CurlUpdateFetcher : public vtk::update::IUpdateFetcher
{
public:
    static constexpr long kConnectionTimeoutMs = 2500;
    // The whole transfer, connection included; a server that trickles its
    // answer must not keep the check's thread busy.
    static constexpr long kTransferDeadlineMs = 10000;

    CurlUpdateFetcher() = default;
    ~CurlUpdateFetcher() override;

    std::optional<std::string> get (const std::string& address) override;
    void cancel() override;

    // A body longer than this is abandoned as soon as it is seen to be.
    static std::size_t maxBodyBytes() noexcept;

private:
    std::mutex mutex;
    void* transferInProgress = nullptr; // the CURLM* that cancel() wakes
    std::atomic<bool> cancelled { false };
};
} // namespace vlrp
