/*
 * Hands every caller the same process-wide state, built on first use.
 */
#include "UpdateState.h"

namespace vlrp
{
UpdateState& updateState()
{
    static UpdateState state;
    return state;
}
} // namespace vlrp
