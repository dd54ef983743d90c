#pragma once

#include <optional>
#include <string>

namespace vtk::update
{

/** Fetches the body of one HTTP(S) GET. Implementations return nothing on any
    failure (no connection, a status other than 200, a redirect) and the
    response body otherwise.
*/
class IUpdateFetcher
{
public:
    virtual ~IUpdateFetcher() = default;

    virtual std::optional<std::string> get (const std::string& address) = 0;

    /** Called from another thread when the caller of get() is going away: a
        transfer in progress ends at once and returns nothing, and so does any
        later get(). A fetcher that cannot block for long need not override it.
    */
    virtual void cancel() {}
};

} // namespace vtk::update
