/*
 * Tests the bounded JSON parser and the check on an object's key names separately from a whole
 * feed. A local wrapper hands text to parseHardened with default limits that a row can override,
 * and a rejection shows up as nlohmann's discarded value. Two nesting helpers build documents that
 * lie just within or just beyond the depth limit. The key check gets json objects built directly
 * in C++, so its results do not depend on the hardened parser.
 */
#include "vtk/json/HardenedJson.h"
#include "vtk/update/VersionsFeed.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// The length is passed along with the pointer, so a zero byte within the text reaches the parser
// instead of ending the input. The defaults equal kFeedMaxBytes and kFeedMaxDepth as the feed test
// states them.
nlohmann::json parse (const std::string& text, std::size_t maxBytes = 16384, int maxDepth = 8)
{
    return vtk::json::parseHardened (reinterpret_cast<const unsigned char*> (text.data()), text.size(), maxBytes, maxDepth);
}

// `inner` wrapped in `levels` arrays.
std::string inArrays (int levels, const std::string& inner)
{
    // inArrays (3, "1") gives [[[1]]]. An empty `inner` is allowed and gives [[[]]], where the
    // innermost array has no member.
    std::string text;

    for (int i = 0; i < levels; ++i)
        text += "[";

    text += inner;

    for (int i = 0; i < levels; ++i)
        text += "]";

    return text;
}

// `inner` wrapped in `levels` objects, each under the key "k".
std::string inObjects (int levels, const std::string& inner)
{
    // `inner` must be a JSON value here, since each key needs one. For an empty innermost object
    // pass "{}", which adds a level of its own: inObjects (8, "{}") holds nine objects.
    std::string text;

    for (int i = 0; i < levels; ++i)
        text += "{\"k\":";

    text += inner;

    for (int i = 0; i < levels; ++i)
        text += "}";

    return text;
}

// Depth counts the containers around a value, not the brackets opened. With limit 8, nine nested
// arrays pass if the innermost is empty, as it lies inside eight; put a 1 in it and that value
// lies inside nine, so the text is refused. Limit 0 follows the same rule: [] passes and [1] does
// not.
TEST (HardenedJson, AcceptsOnlyBoundedStrictDocuments)
{
    struct Case
    {
        const char* what;
        std::string text;
        bool accepted;
        // Rows fill the fields by position, so one that sets maxDepth has to spell out maxBytes
        // first.
        std::size_t maxBytes = 16384;
        int maxDepth = 8;
    };

    // Repeated keys are judged per object: "k" may return once its object has closed, but "a" is
    // still a repeat after a nested object between the two closes. Rows with a raw zero byte give
    // an explicit length, such as 7 for ["a\0b"], because converting the bare literal would stop
    // at the zero.
    const Case cases[] = {
        { "object", R"({"a":[1,2,{"b":null}]})", true },
        { "top-level scalar", "1", true },
        { "top-level null is a value, not a rejection", "null", true },
        { "whitespace around", " \n\t{}\r\n ", true },

        { "value inside eight arrays", inArrays (8, "1"), true },
        { "value inside nine arrays", inArrays (9, "1"), false },
        { "empty array inside eight arrays", inArrays (9, ""), true },
        { "empty array inside nine arrays", inArrays (10, ""), false },
        { "value inside eight objects", inObjects (8, "1"), true },
        { "value inside nine objects", inObjects (9, "1"), false },
        { "empty object inside eight objects", inObjects (8, "{}"), true },
        { "empty object inside nine objects", inObjects (9, "{}"), false },
        { "mixed nesting, eight deep", inObjects (4, inArrays (4, "\"x\"")), true },
        { "mixed nesting, nine deep", inObjects (4, inArrays (5, "\"x\"")), false },
        { "depth limit 0: scalar", "true", true, 16384, 0 },
        { "depth limit 0: empty array", "[]", true, 16384, 0 },
        { "depth limit 0: member", "[1]", false, 16384, 0 },
        { "deep nesting after a valid prefix", R"({"a":1,"b":)" + inArrays (20, "") + "}", false },

        { "repeated key", R"({"a":1,"a":2})", false },
        { "repeated key with equal values", R"({"a":1,"a":1})", false },
        { "repeated key in a nested object", R"({"o":{"x":1,"y":{"a":1,"a":2}}})", false },
        { "repeated key in an object in an array", R"([{"a":1},{"a":1,"b":2,"a":3}])", false },
        { "repeated key spelt with an escape", R"({"a":1,"\u0061":2})", false },
        { "repeated key after a nested object closes", R"({"a":{"b":1},"a":2})", false },
        { "same key in sibling objects", R"([{"a":1},{"a":2}])", true },
        { "same key in parent and child", R"({"a":{"a":{"a":1}}})", true },
        { "keys differing in case", R"({"a":1,"A":2})", true },
        { "key reused after its object closed", R"({"o":{"k":1},"p":{"k":2},"k":3})", true },

        { "byte-order mark", "\xEF\xBB\xBF{}", false },
        { "byte-order mark inside a string", "\"\xEF\xBB\xBF\"", true },
        { "zero byte after the value", std::string ("{}\0", 3), false },
        { "zero byte inside a string", std::string ("[\"a\0b\"]", 7), false },
        { "escaped zero inside a string", R"(["a\u0000b"])", true },

        { "trailing text", "{} x", false },
        { "second value", "{}{}", false },
        { "trailing comma", "[1,]", false },
        { "block comment", "/* c */{}", false },
        { "line comment", "{}// c", false },
        { "comment inside", "{\"a\":1 /* c */}", false },

        { "empty", "", false },
        { "only whitespace", "   ", false },
        { "unclosed", "{\"a\":1", false },
        { "single quotes", "{'a':1}", false },
        { "invalid UTF-8 in a string", "\"\xFF\"", false },
        { "NaN", "NaN", false },

        { "exactly maxBytes", "[1] ", true, 4 },
        { "one over maxBytes", "[1]  ", false, 4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = parse (c.text, c.maxBytes, c.maxDepth);
        // The test is for discarded, not for null, because the text "null" is an accepted document
        // whose value is null.
        EXPECT_EQ (! result.is_discarded(), c.accepted);
    }
}

// The library's ordinary parse supplies the expected value, which shows that enforcing the limits
// neither drops nor alters any part of this document.
TEST (HardenedJson, ReturnsTheParsedValue)
{
    const auto result = parse (R"( {"a":[1,"x",{"b":null}],"c":true} )");
    const auto expected = nlohmann::json::parse (R"({"a":[1,"x",{"b":null}],"c":true})");
    EXPECT_EQ (result, expected);
    EXPECT_TRUE (parse ("null").is_null());
}

// With length 2 a parser that relied on the length alone would read through the null pointer.
TEST (HardenedJson, RejectsMissingBytes)
{
    EXPECT_TRUE (vtk::json::parseHardened (nullptr, 0, 16384, 8).is_discarded());
    EXPECT_TRUE (vtk::json::parseHardened (nullptr, 2, 16384, 8).is_discarded());
}

// The names are a permitted set, not a required one, so an empty object passes with any list and a
// true result does not show that a key is present. Keys match over their full length: "a" followed
// by a zero byte is not "a".
TEST (KeysWithin, EveryKeyMustBeAnAllowedName)
{
    struct Case
    {
        const char* what;
        // nlohmann turns a braced list of pairs that start with a string into an object. Empty
        // braces would give null, which is why the empty rows call json::object().
        nlohmann::json object;
        std::vector<std::string_view> names;
        bool within;
    };

    const Case cases[] = {
        { "empty object, some names", nlohmann::json::object(), { "a", "b" }, true },
        { "empty object, no names", nlohmann::json::object(), {}, true },
        { "all keys allowed", { { "a", 1 }, { "b", 2 } }, { "a", "b", "c" }, true },
        { "one key outside", { { "a", 1 }, { "d", 2 } }, { "a", "b", "c" }, false },
        { "any key with no names", { { "a", 1 } }, {}, false },
        { "letter case differs", { { "A", 1 } }, { "a" }, false },
        { "key is a prefix of a name", { { "ab", 1 } }, { "abc" }, false },
        { "name is a prefix of the key", { { "abc", 1 } }, { "ab" }, false },
        { "key with a zero byte", { { std::string ("a\0", 2), 1 } }, { "a" }, false },
        { "not an object", nlohmann::json::array ({ 1, 2 }), { "a", "0" }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (vtk::update::detail::keysWithin (c.object, c.names.data(), c.names.size()), c.within);
    }
}

} // namespace
