#pragma once

#include "vtk/update/IUpdateFetcher.h"

namespace vlrp
{
// Fetches the version feed with the framework's URL streams: a plain GET that
// follows no redirect and accepts status 200 only.
class JuceUpdateFetcher : public vtk::update::IUpdateFetcher
{
public:
    static constexpr int kConnectionTimeoutMs = 2500;
    static constexpr std::size_t kMaxBodyBytes = 65536;

    std::optional<std::string> get (const std::string& address) override;
};
} // namespace vlrp
