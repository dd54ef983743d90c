// The once-per-process update check against a real HTTP server on loopback.
// ctest runs every test in a process of its own, as the check is once per process.
#include "LoopbackFeedServer.h"
#include "plugin/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "vtk/ui/UpdateNoticeBar.h"
#include "plugin/UpdateCheckWorker.h"
#include "plugin/UpdateState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;
using vlrp::updateState;

// Runs the plugin's processor against a loopback server and checks what its update check leaves in
// the process-wide updateState. Constructing a processor starts a worker that sits out a start
// delay, requests the feed and publishes a status with a notice. Tests set the server's route
// first, poll the status, then compare the notice and the server's record of requests. Destroying
// the processor stops the worker, so tests that expect silence end the processor before they look.
const std::string kFeedPath = "/feeds/velour/versions.json";
// Compared as text only; no test downloads it.
const std::string kDebUrl = "https://velour.example/download/velour_1.0.2_amd64.deb";
// The download slot of the platform the tests run on.
#ifdef _WIN32
const std::string kThisPlatformsSlot = "windows";
#else
const std::string kThisPlatformsSlot = "linux_deb";
#endif
// Put together at program start from the two constants above, so it has to stay below them. The
// mobile entry carries a different version, 1.0.0, which must not be taken for the desktop one.
const std::string kNewerFeed = R"({"sku":"velour","desktop":{"version":"1.0.2","downloads":{")" + kThisPlatformsSlot
                               + R"(":")" + kDebUrl + R"("}},"mobile":{"version":"1.0.0"}})";

// How long a test waits for something that must happen: only a fault reaches it,
// so it is far above the slowest run seen (the two-second start delay and the
// transfer under TSan, qemu and Wine on a loaded machine).
constexpr auto kEventLimit = 30000ms;

// Waits for the check to publish.
bool waitForResult (std::chrono::milliseconds limit = kEventLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end)
    {
        // Tests read notice after this without any lock. The acquire load makes visible what the
        // worker wrote before it released the status.
        if (updateState().status.load (std::memory_order_acquire) != vlrp::notChecked)
            return true;
        std::this_thread::sleep_for (20ms);
    }
    // Running out of time is not always a fault: the test with an empty base expects it.
    return false;
}

struct UpdateCheck : ::testing::Test
{
    // A member, so it outlives the processors, which are locals of the test bodies, and their
    // workers never lose it midway.
    LoopbackFeedServer server;
};

TEST_F (UpdateCheck, PublishesANewerVersionAboutTwoSecondsAfterStart)
{
    server.serve ("/site" + kFeedPath, { 200, kNewerFeed, {}, 0 });

    // Taken before the processor exists, so the measured span contains the whole delay; taken
    // later, it could come out just under 2000 ms.
    const auto start = std::chrono::steady_clock::now();
    // A null fetcher selects the built-in one. The feed path is appended to the base, whose own
    // path "/site" has to survive.
    vlrp::VelourAudioProcessor processor { nullptr, (server.base() + "/site").c_str() };

    ASSERT_TRUE (waitForResult());
    const auto asked = server.firstRequestTime();
    ASSERT_TRUE (asked.has_value());
    EXPECT_GE (*asked - start, 2000ms) << "the check waits two seconds before it asks";
    EXPECT_EQ (updateState().status.load(), vlrp::available);
    ASSERT_NE (updateState().notice, nullptr);
    EXPECT_EQ (updateState().notice->latestVersion, "1.0.2");
    EXPECT_EQ (updateState().notice->downloadUrl, kDebUrl);
    // Comparing the whole list catches a second request as well as a wrong path.
    EXPECT_EQ (server.requests(), std::vector<std::string> { "/site" + kFeedPath });
}

struct Failure
{
    // Becomes part of the test's name, so it must be unique in its list and made of letters and
    // digits.
    const char* name;
    LoopbackFeedServer::Response response;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failed case would show its
// parameter as raw bytes.
void PrintTo (const Failure& failure, std::ostream* os)
{
    *os << failure.name;
}

class UpdateCheckFailure : public UpdateCheck, public ::testing::WithParamInterface<Failure>
{
};

// A failed check still publishes: the status leaves notChecked and a notice exists, with empty
// texts. Readers therefore treat a failure just like a feed with nothing new.
TEST_P (UpdateCheckFailure, ReadsAsNoUpdateWithEmptyTexts)
{
    server.serve (kFeedPath, GetParam().response);
    vlrp::VelourAudioProcessor processor { nullptr, server.base().c_str() };

    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (updateState().status.load(), vlrp::noUpdate);
    ASSERT_NE (updateState().notice, nullptr);
    EXPECT_EQ (updateState().notice->latestVersion, "");
    EXPECT_EQ (updateState().notice->downloadUrl, "");
    EXPECT_EQ (server.requests().size(), 1u) << "one request, no retry and no redirect followed";
}

// Each response is wrong in one respect. NotFound carries a good feed, so only its status can rule
// it out. TooLarge is the same feed padded to 16385 bytes, one more than the next test has
// accepted. Following the redirect would show up as a second request.
INSTANTIATE_TEST_SUITE_P (
    Responses, UpdateCheckFailure,
    ::testing::Values (
        Failure { "NotFound", { 404, kNewerFeed, {}, 0 } },
        Failure { "Redirect", { 301, "", "/elsewhere" + kFeedPath, 0 } },
        Failure { "EmptyBody", { 200, "", {}, 0 } },
        Failure { "TooLarge", { 200, kNewerFeed + std::string (16385 - kNewerFeed.size(), ' '), {}, 0 } },
        Failure { "NotJson", { 200, "<html>update</html>", {}, 0 } },
        Failure { "SameVersion",
                  { 200, R"({"sku":"velour","desktop":{"version":"1.0.1","downloads":{"linux_deb":"https://a/b"}}})", {}, 0 } },
        Failure { "OtherPlatformOnly",
                  { 200, R"({"sku":"velour","desktop":{"version":"2.0.0","downloads":{"mac_arm64":"https://a/b"}}})", {}, 0 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (UpdateCheck, AFeedOfExactlyTheLimitIsRead)
{
    // Spaces after the closing brace are valid JSON, so the padding changes the length to 16384
    // bytes and nothing else.
    server.serve (kFeedPath, { 200, kNewerFeed + std::string (16384 - kNewerFeed.size(), ' '), {}, 0 });
    vlrp::VelourAudioProcessor processor { nullptr, server.base().c_str() };
    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (updateState().status.load(), vlrp::available);
}

TEST_F (UpdateCheck, TwoProcessorsMakeOneRequestBetweenThem)
{
    server.serve (kFeedPath, { 200, kNewerFeed, {}, 0 });
    {
        vlrp::VelourAudioProcessor first { nullptr, server.base().c_str() };
        vlrp::VelourAudioProcessor second { nullptr, server.base().c_str() };
        ASSERT_TRUE (waitForResult());
        // Both workers past their start delay: whatever the second would ask, it has asked.
        const auto end = std::chrono::steady_clock::now() + kEventLimit;
        // Counted from the first request, which itself came a full delay after its worker began.
        // That leaves the other worker time to finish its own delay, although it started slightly
        // later.
        while (std::chrono::steady_clock::now() - *server.firstRequestTime() < std::chrono::milliseconds (vlrp::UpdateCheckWorker::kStartDelayMs)
               && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (20ms);
    } // both workers stopped: no request can come after this
    EXPECT_EQ (server.requests().size(), 1u);
    EXPECT_EQ (updateState().status.load(), vlrp::available);
}

TEST_F (UpdateCheck, AProcessorDestroyedWithinTwoSecondsAsksNothing)
{
    server.serve (kFeedPath, { 200, kNewerFeed, {}, 0 });
    // Both rounds share one process, so the second also shows that the first, cut short, left the
    // check unclaimed.
    for (const auto moment : { 0ms, 500ms }) // at once, and with the worker waiting
    {
        const auto start = std::chrono::steady_clock::now();
        {
            vlrp::VelourAudioProcessor processor { nullptr, server.base().c_str() };
            std::this_thread::sleep_for (moment);
            // Once the delay has run out a request would be legitimate, so the test can no longer
            // judge and is skipped.
            if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds (vlrp::UpdateCheckWorker::kStartDelayMs))
                GTEST_SKIP() << "this machine took longer than the start delay to get here";
        } // the worker is stopped with the processor: nothing is asked after this
    }
    EXPECT_TRUE (server.requests().empty());
    EXPECT_FALSE (updateState().checkStarted.load());
    EXPECT_EQ (updateState().status.load(), vlrp::notChecked);
}

TEST_F (UpdateCheck, AProcessorDestroyedDuringTheRequestPublishesNothing)
{
    // The server records the path before it sleeps these 1500 ms, so the loop below sees the
    // request while the answer is still to come.
    server.serve (kFeedPath, { 200, kNewerFeed, {}, 1500 });
    {
        vlrp::VelourAudioProcessor processor { nullptr, server.base().c_str() };
        const auto end = std::chrono::steady_clock::now() + kEventLimit;
        while (server.requests().empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (10ms);
        ASSERT_EQ (server.requests().size(), 1u);
    }
    EXPECT_EQ (updateState().status.load(), vlrp::notChecked);
    EXPECT_EQ (updateState().notice, nullptr);
    EXPECT_FALSE (updateState().checkStarted.load()) << "a later processor may check again";
}

// Servers that answer slowly, partly or never. A processor destroyed while the
// transfer runs is gone at once (the framework would otherwise wait 12 s and then
// kill the thread), publishes nothing and leaves the check to a later processor.
struct SlowServer
{
    const char* name;
    LoopbackFeedServer::Response response;
};

void PrintTo (const SlowServer& server, std::ostream* os)
{
    *os << server.name;
}

class UpdateCheckSlowServer : public UpdateCheck, public ::testing::WithParamInterface<SlowServer>
{
};

using Delivery = LoopbackFeedServer::Delivery;

TEST_P (UpdateCheckSlowServer, ADestroyedProcessorEndsTheTransferAtOnce)
{
    server.serve (kFeedPath, GetParam().response);
    // Held by pointer so that the destruction can be started, and timed, at a chosen moment.
    auto processor = std::make_unique<vlrp::VelourAudioProcessor> (nullptr, server.base().c_str());

    const auto end = std::chrono::steady_clock::now() + kEventLimit;
    while (server.requests().empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for (10ms);
    ASSERT_EQ (server.requests().size(), 1u);
    std::this_thread::sleep_for (300ms); // a moment into the transfer, which never ends by itself

    // Without the cancel, the framework waits 12 s for the worker and then kills it;
    // a cancelled transfer ends in milliseconds, so 6 s is far from both even under
    // TSan, qemu and Wine.
    const auto before = std::chrono::steady_clock::now();
    // The destructor returns only when the worker has been dealt with, so the time it takes is the
    // time the cancel takes.
    processor = nullptr;
    EXPECT_LT (std::chrono::steady_clock::now() - before, 6000ms);

    EXPECT_EQ (updateState().status.load(), vlrp::notChecked);
    EXPECT_EQ (updateState().notice, nullptr);
    EXPECT_FALSE (updateState().checkStarted.load());
}

// None of these transfers is over after the 300 ms pause. Even the trickle, which does have an
// end, needs about 8 s: roughly 158 bytes at 50 ms each.
INSTANTIATE_TEST_SUITE_P (
    Transfers, UpdateCheckSlowServer,
    ::testing::Values (SlowServer { "NeverAnswers", { 200, kNewerFeed, {}, 0, Delivery::neverAnswer } },
                       SlowServer { "HeadersThenStalls", { 200, kNewerFeed, {}, 0, Delivery::headersThenStall } },
                       SlowServer { "TricklesAByteEvery50ms", { 200, kNewerFeed, {}, 0, Delivery::trickle } },
                       SlowServer { "EndlessBody", { 200, kNewerFeed, {}, 0, Delivery::endless } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Left alone, a transfer ends by itself: an endless body once it passes the feed
// limit, a trickle when the transfer's deadline runs out.
TEST_F (UpdateCheck, AnEndlessBodyIsAbandonedPastTheFeedLimit)
{
    // This delivery ignores the given body and sends 256 spaces every 20 ms without announcing a
    // length. The limit of 16384 bytes is passed with the 65th chunk, after about 1.3 s.
    server.serve (kFeedPath, { 200, kNewerFeed, {}, 0, Delivery::endless });
    vlrp::VelourAudioProcessor processor { nullptr, server.base().c_str() };
    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (updateState().status.load(), vlrp::noUpdate);
}

TEST_F (UpdateCheck, ATrickleEndsAtTheTransferDeadline)
{
    // 300 bytes of which the server sends one every 50 ms: 15 s in all, longer
    // than the deadline.
    server.serve (kFeedPath, { 200, kNewerFeed + std::string (300 - kNewerFeed.size(), ' '), {}, 0, Delivery::trickle });
    const auto start = std::chrono::steady_clock::now();
    vlrp::VelourAudioProcessor processor { nullptr, server.base().c_str() };
    // The test has to sit out the whole deadline, so that is added to the usual allowance.
    ASSERT_TRUE (waitForResult (std::chrono::milliseconds (vlrp::CurlUpdateFetcher::kTransferDeadlineMs) + kEventLimit));
    EXPECT_EQ (updateState().status.load(), vlrp::noUpdate);
    // The lower bound shows that the deadline ended the transfer and not some earlier failure,
    // which would also read as noUpdate.
    EXPECT_GE (std::chrono::steady_clock::now() - start,
               std::chrono::milliseconds (vlrp::UpdateCheckWorker::kStartDelayMs + vlrp::CurlUpdateFetcher::kTransferDeadlineMs));
}

TEST_F (UpdateCheck, ATrickleThatFinishesInTimeIsRead)
{
    // The body takes about 8 s to arrive. It must stay below kTransferDeadlineMs, so a much longer
    // kNewerFeed would break this test.
    server.serve (kFeedPath, { 200, kNewerFeed, {}, 0, Delivery::trickle });
    vlrp::VelourAudioProcessor processor { nullptr, server.base().c_str() };
    ASSERT_TRUE (waitForResult (kEventLimit));
    EXPECT_EQ (updateState().status.load(), vlrp::available);
}

TEST_F (UpdateCheck, TrailingSlashesOfTheBaseAreDropped)
{
    server.serve ("/site" + kFeedPath, { 200, kNewerFeed, {}, 0 });
    // kFeedPath starts with a slash of its own. Joined as it stands, the path would hold four in a
    // row, and the server, which matches paths exactly, would answer 404.
    vlrp::VelourAudioProcessor processor { nullptr, (server.base() + "/site///").c_str() };
    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (server.requests(), std::vector<std::string> { "/site" + kFeedPath });
    EXPECT_EQ (updateState().status.load(), vlrp::available);
}

TEST_F (UpdateCheck, ABaseThatIsNoAddressSendsNothingAndReadsAsNoUpdate)
{
    // Unlike an empty base, which turns the check off, this one lets it run and publish a result;
    // only the request is missing.
    vlrp::VelourAudioProcessor processor { nullptr, "velour" };
    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (updateState().status.load(), vlrp::noUpdate);
    EXPECT_TRUE (server.requests().empty());
}

TEST_F (UpdateCheck, AnEmptyBaseNeverChecks)
{
    vlrp::VelourAudioProcessor processor { nullptr, "" };
    // Longer than the start delay of two seconds, so a check that was going to run would have
    // claimed checkStarted by then.
    EXPECT_FALSE (waitForResult (2800ms));
    EXPECT_FALSE (updateState().checkStarted.load());
    EXPECT_TRUE (server.requests().empty());
}

// Searches direct children only and returns the first match, or null. The parent keeps ownership.
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
    return nullptr;
}

// The text must match exactly, and only direct children are searched.
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

// The editor's timer and clicks are delivered by the message loop, which moves only while this
// runs; a plain sleep would hold them up.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

TEST_F (UpdateCheck, BannerShowsTheOfferedVersionAndItsDismissalHoldsForEveryEditor)
{
    server.serve (kFeedPath, { 200, kNewerFeed, {}, 0 });
    vlrp::VelourAudioProcessor processor { nullptr, server.base().c_str() };
    // createEditor hands over ownership. Declared after the processor, the editor is destroyed
    // before it, as JUCE requires.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* bar = findChild<vtk::ui::UpdateNoticeBar> (*editor);
    ASSERT_NE (bar, nullptr);
    // The worker is still in its start delay, so there is nothing to show yet and the editor has
    // its plain height.
    EXPECT_FALSE (bar->isVisible());
    EXPECT_EQ (editor->getHeight(), 337);

    // Waits up to 300 x 20 ms = 6 s, pumping instead of calling waitForResult so that the editor
    // stays alive meanwhile.
    for (int i = 0; i < 300 && updateState().status.load() == vlrp::notChecked; ++i)
        pumpMessages (20);
    ASSERT_EQ (updateState().status.load(), vlrp::available);
    pumpMessages (40); // one timer tick

    EXPECT_TRUE (bar->isVisible());
    EXPECT_EQ (bar->messageLabel.getText(), "Update available: 1.0.2");
    EXPECT_TRUE (bar->downloadButton.isEnabled());
    EXPECT_EQ (editor->getWidth(), 736);
    // 24 x 0.8 is 19.2, and 337 + 19.2 comes to 356 in whole pixels.
    EXPECT_EQ (editor->getHeight(), 356) << "the panel grows by the 24-unit strip at 80 %";

    // The environment variable chooses the folder; without it the picture goes to test-artefacts
    // under the working directory.
    const auto artefacts = juce::File (juce::SystemStats::getEnvironmentVariable (
        "VELOUR_ARTEFACTS", juce::File::getCurrentWorkingDirectory().getChildFile ("test-artefacts").getFullPathName()));
    artefacts.createDirectory();
    const auto snapshot = editor->createComponentSnapshot (editor->getLocalBounds());
    juce::FileOutputStream out (artefacts.getChildFile ("editor-update-banner.png"));
    // JUCE opens an existing file at its end. Without going back and cutting it off, the new
    // picture would be appended to that of an earlier run.
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (snapshot, out);

    auto* dismiss = findButton (*bar, "x");
    ASSERT_NE (dismiss, nullptr);
    // triggerClick only posts the click; the button acts on it during the pump that follows.
    dismiss->triggerClick();
    pumpMessages (80);
    // The dismissal is kept in the process-wide state and not in the editor, which is what the
    // second editor below depends on.
    EXPECT_TRUE (updateState().dismissed.load());
    EXPECT_FALSE (bar->isVisible());
    EXPECT_EQ (editor->getHeight(), 337);

    // The first editor is gone before the second is made, so nothing but the shared state can tell
    // the second one to stay quiet.
    editor = nullptr;
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    // Gives the new editor time for a timer tick, which would show the bar if the dismissal were
    // lost.
    pumpMessages (40);
    EXPECT_FALSE (findChild<vtk::ui::UpdateNoticeBar> (*second)->isVisible());
    EXPECT_EQ (second->getHeight(), 337);
}

// A fetcher of the caller's is used instead of the built-in one.
struct CountingFetcher : vtk::update::IUpdateFetcher
{
    // Atomic because get is called from the worker's thread while the test runs on its own.
    std::atomic<int> calls { 0 };
    // A plain string, so it may be read only after the processor, and its worker with it, is gone.
    std::string lastAddress;

    std::optional<std::string> get (const std::string& address) override
    {
        lastAddress = address;
        ++calls;
        return kNewerFeed;
    }
};

TEST (UpdateCheckFetcher, AGivenFetcherIsAskedForTheFeedAddress)
{
    // Declared outside the block so that it outlives the processor, which is given only a pointer
    // to it.
    CountingFetcher fetcher;
    {
        // The base ends in a slash and the feed path begins with one; the address expected below
        // has just one between them.
        vlrp::VelourAudioProcessor processor { &fetcher, "https://velour.example/" };
        ASSERT_TRUE (waitForResult());
    }
    EXPECT_EQ (fetcher.calls.load(), 1);
    EXPECT_EQ (fetcher.lastAddress, "https://velour.example/feeds/velour/versions.json");
    EXPECT_EQ (updateState().status.load(), vlrp::available);
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Lives until main returns, so the message manager is there for the processors and editors of
    // all tests and is shut down after them.
    const juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
