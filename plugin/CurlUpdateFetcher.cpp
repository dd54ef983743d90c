/*
 * Runs one blocking GET through libcurl's multi interface, so that another thread can interrupt
 * it. get() prepares an easy handle, publishes the multi handle under the mutex and drives the
 * transfer in a loop until it completes, fails or is cancelled. cancel() raises the flag and wakes
 * a wait in progress. A failure at any step comes back as an empty optional. The flag is not
 * lowered again, so once cancelled the object fetches nothing more.
 */
#include "CurlUpdateFetcher.h"

#include "vtk/update/VersionsFeed.h"

#include <curl/curl.h>

#include <memory>

namespace vlrp
{
namespace
{
    struct EasyDeleter
    {
        void operator() (CURL* easy) const noexcept { curl_easy_cleanup (easy); }
    };

    struct MultiDeleter
    {
        void operator() (CURLM* multi) const noexcept { curl_multi_cleanup (multi); }
    };

    struct Body
    {
        std::string bytes;
        std::size_t limit = 0;
    };

    // libcurl calls this from within curl_multi_perform(), on the thread that runs get(), with the
    // body piece by piece.
    size_t appendToBody (char* data, size_t size, size_t count, void* userData)
    {
        auto& body = *static_cast<Body*> (userData);
        const auto length = size * count;

        // Returning less than was given ends the transfer with a write error.
        if (body.bytes.size() + length > body.limit)
            return 0;

        body.bytes.append (data, length);
        return length;
    }

    // How long one wait for the network may last before the cancel flag and
    // the deadline are looked at again; a cancel wakes the wait sooner.
    constexpr int kPollIntervalMs = 100;
} // namespace

CurlUpdateFetcher::~CurlUpdateFetcher() = default;

std::size_t CurlUpdateFetcher::maxBodyBytes() noexcept
{
    // One byte past the largest feed that is read, so that a longer body is
    // known to be too long without reading the rest of it.
    return vtk::update::kFeedMaxBytes + 1;
}

std::optional<std::string> CurlUpdateFetcher::get (const std::string& address)
{
    if (cancelled.load())
        return std::nullopt;

    // Once the easy handle has been added, each path out of get() removes it from the multi handle
    // before these owners clean both up.
    const std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());

    if (easy == nullptr || multi == nullptr)
        return std::nullopt;

    Body body;
    body.limit = maxBodyBytes();

    const auto userAgent = std::string ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    auto* handle = easy.get();

    // The chain stops at the first failure and adds the handle last, so a false result means there
    // is nothing to remove. With redirects off, a 3xx answer ends the transfer and fails the
    // status test below.
    const bool configured = curl_easy_setopt (handle, CURLOPT_URL, address.c_str()) == CURLE_OK
                            && curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
                            && curl_easy_setopt (handle, CURLOPT_HTTPGET, 1L) == CURLE_OK
                            && curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
                            && curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                            && curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectionTimeoutMs) == CURLE_OK
                            && curl_easy_setopt (handle, CURLOPT_TIMEOUT_MS, kTransferDeadlineMs) == CURLE_OK
                            && curl_easy_setopt (handle, CURLOPT_USERAGENT, userAgent.c_str()) == CURLE_OK
                            && curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, appendToBody) == CURLE_OK
                            && curl_easy_setopt (handle, CURLOPT_WRITEDATA, &body) == CURLE_OK
                            && curl_multi_add_handle (multi.get(), handle) == CURLM_OK;

    if (! configured)
        return std::nullopt;

    {
        // Testing the flag and publishing the pointer under one lock leaves no gap: an earlier
        // cancel() is seen here, a later one finds the pointer and can wake the wait.
        const std::lock_guard<std::mutex> lock (mutex);
        if (cancelled.load())
        {
            curl_multi_remove_handle (multi.get(), handle);
            return std::nullopt;
        }
        transferInProgress = multi.get();
    }

    CURLcode result = CURLE_OK;
    bool done = false;

    while (! done && ! cancelled.load())
    {
        int running = 0;
        if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
        {
            result = CURLE_FAILED_INIT;
            break;
        }

        if (running == 0)
        {
            // No transfer is running any more, but only the message queue tells whether it ended
            // well.
            int queued = 0;
            while (auto* message = curl_multi_info_read (multi.get(), &queued))
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                    result = message->data.result;
            done = true;
            break;
        }

        if (curl_multi_poll (multi.get(), nullptr, 0, kPollIntervalMs, nullptr) != CURLM_OK)
        {
            result = CURLE_FAILED_INIT;
            break;
        }
    }

    {
        // Withdrawn before the multi handle is destroyed, so that cancel() cannot wake a freed
        // one.
        const std::lock_guard<std::mutex> lock (mutex);
        transferInProgress = nullptr;
    }

    curl_multi_remove_handle (multi.get(), handle);

    // done stays false after a cancel or a multi error, so a partial body is not returned.
    if (! done || result != CURLE_OK)
        return std::nullopt;

    long status = 0;
    if (curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200)
        return std::nullopt;

    // A member of a local is not moved implicitly; without std::move the body would be copied.
    return std::move (body.bytes);
}

void CurlUpdateFetcher::cancel()
{
    // Holding the lock keeps get() from withdrawing and destroying the multi handle during the
    // wakeup.
    const std::lock_guard<std::mutex> lock (mutex);
    cancelled.store (true);

    if (transferInProgress != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (transferInProgress));
}
} // namespace vlrp
