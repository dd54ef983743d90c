/*
 * Returns VELOUR_SITE_BASE, unless the build allows an environment variable to override it and
 * that variable is set.
 */
#include "DefaultSiteBase.h"
#include "SiteBaseSetting.h"

#if VELOUR_SITE_BASE_FROM_ENV
 #include <cstdlib>
#endif

namespace vlrp
{
const char* defaultSiteBase() noexcept
{
#if VELOUR_SITE_BASE_FROM_ENV
    if (const char* fromEnvironment = std::getenv ("VELOUR_TEST_SITE_BASE"))
        return fromEnvironment;
#endif
    return VELOUR_SITE_BASE;
}
} // namespace vlrp
