#include "DefaultSiteBase.h"

namespace vlrp
{
const char* defaultSiteBase() noexcept
{
    return VELOUR_SITE_BASE;
}
} // namespace vlrp
