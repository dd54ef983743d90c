#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vlrp
{
enum UpdateStatus : std::int32_t
{
    notChecked = 0,
    noUpdate = 1,
    available = 2
};

// The texts of a finished check; both empty when nothing newer was found.
struct UpdateNotice
{
    std::string latestVersion;
    std::string downloadUrl;
};

// What the one update check of this process found, shared by every processor and
// editor. `notice` is written once, before `status` is stored with release
// ordering: a reader that acquires a non-zero status may read the notice.
struct UpdateState
{
    std::atomic<std::int32_t> status { notChecked };
    std::atomic<bool> dismissed { false };
    UpdateNotice* notice = nullptr; // owned here, kept until the process ends
    std::atomic<bool> checkStarted { false };
};

UpdateState& updateState();
} // namespace vlrp
