#pragma once

namespace vlrp
{
// The maker's site that the update check asks, fixed when the program is built;
// empty in builds that must never check.
const char* defaultSiteBase() noexcept;
} // namespace vlrp
