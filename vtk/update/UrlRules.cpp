/*
 * Decides whether a text is a web address of the narrow form accepted for the browser. The scheme
 * is removed, the whole text is scanned for forbidden bytes, and the part up to the first '/', '?'
 * or '#' is then checked as a bracketed or a plain host, each with an optional port. Nothing is
 * decoded or rewritten: the answer is only yes or no, and the caller keeps using its own text.
 */
#include "vtk/update/UrlRules.h"

#include <algorithm>
#include <cstddef>

namespace vtk::update::detail
{

namespace
{
    bool isDigit (char c) { return c >= '0' && c <= '9'; }
    bool isAsciiLetter (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    // char may be signed, which would make bytes from 0x80 up negative and turn the comparisons in
    // isLaunchableHttpUrl wrong.
    unsigned char byteOf (char c) { return static_cast<unsigned char> (c); }

    char toLowerAscii (char c)
    {
        return (c >= 'A' && c <= 'Z') ? static_cast<char> (c - 'A' + 'a') : c;
    }

    bool startsWithIgnoringCase (std::string_view text, std::string_view prefix)
    {
        // Keeps text[i] within range in the loop below.
        if (text.size() < prefix.size())
            return false;

        for (std::size_t i = 0; i < prefix.size(); ++i)
            if (toLowerAscii (text[i]) != toLowerAscii (prefix[i]))
                return false;

        return true;
    }

    bool allDigits (std::string_view s)
    {
        return ! s.empty() && std::all_of (s.begin(), s.end(), isDigit);
    }

    // Value of 1..maxDigits decimal digits, or -1 for anything else.
    long digitValue (std::string_view s, std::size_t maxDigits)
    {
        // The digit limit also keeps the sum small: the callers here pass 5 or 3, so the value is
        // at most 99999.
        if (! allDigits (s) || s.size() > maxDigits)
            return -1;

        long value = 0;

        for (const auto c : s)
            value = value * 10 + (c - '0');

        return value;
    }

    bool isPortText (std::string_view port)
    {
        // An empty port is accepted, which covers both "host" and "host:".
        if (port.empty())
            return true;

        const auto value = digitValue (port, 5);
        // Five digits can still be too large: 65535 passes and 65536 does not.
        return value >= 0 && value <= 65535;
    }

    // Expects authority to start with '[', which the caller has checked; the literal is taken from
    // index 1 for that reason.
    bool isBracketedHost (std::string_view authority)
    {
        const auto close = authority.find (']');

        if (close == std::string_view::npos)
            return false;

        const auto literal = authority.substr (1, close - 1);

        if (literal.empty())
            return false;

        if (! std::all_of (literal.begin(), literal.end(), [] (char c) { return isHexDigit (c) || c == ':' || c == '.'; }))
            return false;

        // Only a port may follow the bracket: "[::1]:8080" leaves ":8080" and passes, while
        // "[::1]x" is refused.
        const auto after = authority.substr (close + 1);

        if (after.empty())
            return true;

        return after[0] == ':' && isPortText (after.substr (1));
    }

    bool isDottedIpv4 (std::string_view host)
    {
        std::size_t labels = 0;
        std::size_t start = 0;

        for (;;)
        {
            const auto dot = host.find ('.', start);
            const auto label = host.substr (start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
            const auto value = digitValue (label, 3);

            if (value < 0 || value > 255)
                return false;

            ++labels;

            if (dot == std::string_view::npos)
                return labels == 4;

            start = dot + 1;
        }
    }

    bool isPlainHost (std::string_view authority)
    {
        auto host = authority;
        std::string_view port;

        if (const auto colon = authority.find (':'); colon != std::string_view::npos)
        {
            host = authority.substr (0, colon);
            port = authority.substr (colon + 1);

            // A second colon means this is not host and port, so an IPv6 address without brackets
            // is refused.
            if (port.find (':') != std::string_view::npos)
                return false;
        }

        if (host.empty())
            return false;

        const auto isHostChar = [] (char c) { return isAsciiLetter (c) || isDigit (c) || c == '-' || c == '.' || c == '_'; };

        if (! std::all_of (host.begin(), host.end(), isHostChar))
            return false;

        // Refuses hosts made of punctuation alone, such as "..." or "-".
        if (std::none_of (host.begin(), host.end(), [] (char c) { return isAsciiLetter (c) || isDigit (c); }))
            return false;

        // A host whose last label is all digits must be a full dotted IPv4
        // address; a trailing '.' or any letter in the last label makes it a name.
        const auto lastDot = host.rfind ('.');
        const auto lastLabel = lastDot == std::string_view::npos ? host : host.substr (lastDot + 1);

        if (allDigits (lastLabel) && ! isDottedIpv4 (host))
            return false;

        return isPortText (port);
    }
} // namespace

bool isLaunchableHttpUrl (std::string_view text)
{
    std::string_view remainder;

    if (startsWithIgnoringCase (text, "https://"))
        remainder = text.substr (8);
    else if (startsWithIgnoringCase (text, "http://"))
        remainder = text.substr (7);
    else
        return false;

    // Covers the path and query as well as the host. Bytes from 0x80 up pass here and are refused
    // only in the authority.
    if (std::any_of (text.begin(), text.end(), [] (char c) { return byteOf (c) < 0x21 || byteOf (c) == 0x7F; }))
        return false;

    // With none of the three characters present, find_first_of gives npos and the whole remainder
    // is the authority.
    const auto authority = remainder.substr (0, remainder.find_first_of ("/?#"));

    if (authority.empty())
        return false;

    if (std::any_of (authority.begin(), authority.end(), [] (char c) { return c == '@' || c == '\\' || byteOf (c) >= 0x80; }))
        return false;

    if (authority[0] == '[')
        return isBracketedHost (authority);

    return isPlainHost (authority);
}

} // namespace vtk::update::detail
