/*
 * Checks in one table which texts isLaunchableHttpUrl lets through, grouped by the part of the
 * address they exercise. Several rules depend on where a character stands, so the same character
 * appears once in the authority and once after it: user@a is refused while a/@b passes.
 */
#include "vtk/update/UrlRules.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using vtk::update::detail::isLaunchableHttpUrl;

TEST (LaunchableUrl, AcceptsOnlyPlainHttpAddresses)
{
    struct Case
    {
        // A std::string, so that the row with a zero byte can give its length, 11, and keep the
        // "b" behind the zero.
        std::string text;
        bool launchable;
    };

    const Case cases[] = {
        // Scheme
        { "https://a", true },
        { "http://a", true },
        { "HTTP://A", true },
        { "hTTpS://a", true },
        { "ftp://a", false },
        { "https:/a", false },
        { "https:a", false },
        { "//a", false },
        { "", false },
        { " https://a", false },

        // Authority present
        { "https://", false },
        { "https:///x", false },
        { "https://?q", false },
        { "https://#f", false },

        // User part and backslash
        { "https://user@a", false },
        { "https://user:pw@a", false },
        { "https://a\\b", false },
        { "https://\\a", false },
        { "https://a/@b", true },
        { "https://a/\\b", true },

        // Spaces, control characters and DEL anywhere
        { "https://a b", false },
        { "https://a/b c", false },
        { "https://a/\t", false },
        { "https://a/\x7F", false },
        { "https://a/x?\x01", false },
        { std::string ("https://a\0b", 11), false },

        // Non-ASCII only outside the authority
        { "https://a/\xC3\xA9", true },
        { "https://a?q=\xC3\xA9", true },
        { "https://\xC3\xA9", false },
        { "https://a\xC3\xA9.com", false },

        // Host names
        { "https://a_b-c.d", true },
        { "https://velour.example/dl/velour_1.0.2_amd64.deb", true },
        { "https://a/b?c=d#e", true },
        { "https://a#frag", true },
        { "https://-", false },
        { "https://...", false },
        { "https://a%41", false },
        { "https://a!b", false },

        // Ports
        { "https://a:", true },
        { "https://a:0", true },
        { "https://a:00080", true },
        { "https://a:65535", true },
        { "https://a:8080/x", true },
        { "https://a:65536", false },
        { "https://a:123456", false },
        { "https://a:b", false },
        { "https://a:1:2", false },
        { "https://:80", false },

        // Dotted IPv4
        { "https://1.2.3.4", true },
        { "https://010.0.0.1", true },
        { "https://255.255.255.255:443", true },
        { "https://1.2.3", false },
        { "https://256.1.1.1", false },
        { "https://1.2.3.256", false },
        { "https://a.1", false },
        { "https://1.2.3.4.5", false },
        { "https://0001.2.3.4", false },
        { "https://1..3.4", false },
        { "https://1.2.3.4.", true },
        { "https://1.2.3.4a", true },

        // Bracketed literals
        { "https://[::1]", true },
        { "https://[::1]:8080", true },
        { "https://[::1]:", true },
        { "https://[::ffff:1.2.3.4]/x", true },
        { "https://[]", false },
        { "https://[::1", false },
        { "https://[::1]x", false },
        { "https://[g::1]", false },
        { "https://[::1]:65536", false },
        { "https://[::1]:1:2", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("text: \"" + c.text + "\"");
        EXPECT_EQ (isLaunchableHttpUrl (c.text), c.launchable);
    }
}

} // namespace
