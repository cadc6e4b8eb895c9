/*
 * Pins down the JSON helpers that other code uses to read loosely typed answers: conversion to
 * text, integers and truth values, the choice between two keys, and parsing that reports failure
 * through its result. Tables of JSON text drive the conversions. The later tests build very deep
 * or very wide texts to check that the parser refuses them by its limits and says which limit was
 * met.
 */
#include "core/json.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char *json;
    // No value is expected for JSON null alone; an empty JSON string must give an empty text,
    // which is a value.
    std::optional<const char *> text;
};

TEST(JsonReaders, TextForm)
{
    const TextCase cases[] = {
        { "null", std::nullopt },
        { R"("abc")", "abc" },
        { R"("")", "" },
        { R"("  x ")", "  x " },
        { "8", "8" },
        { "-3", "-3" },
        { "8.0", "8.0" },
        { "3.25", "3.25" },
        { "0.1", "0.1" },
        { "18446744073709551615", "18446744073709551615" },
        { "true", "true" },
        { "false", "false" },
        { R"([1,"a"])", R"([1,"a"])" },
        { R"({"b":1,"a":2})", R"({"b":1,"a":2})" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const auto t = json::textForm(json::parse(std::string_view(c.json)));
        // Must be an ASSERT: were only the result to have a value, the dereference of c.text below
        // would be undefined.
        ASSERT_EQ(t.has_value(), c.text.has_value());
        if (t) {
            EXPECT_EQ(t->toStdString(), *c.text);
        }
    }
}

TEST(JsonReaders, IntegerReading)
{
    struct Case {
        const char *json;
        // Refused input is expected to give -1, the fallback that the loop passes in.
        qint64 expected;
    };
    // Text may carry outer white space, a sign and a hexadecimal prefix, so "-0x10" reads as -16,
    // but inner spaces and exponents are refused. Reals are refused even when whole: 0.0 gives the
    // fallback, not 0. The limits of qint64 are still read, while the text one above the maximum
    // gives the fallback instead of wrapping round.
    const Case cases[] = {
        { "42", 42 },
        { R"("42")", 42 },
        { R"("  42\n")", 42 },
        { R"("+7")", 7 },
        { R"("-7")", -7 },
        { R"("0x1F")", 31 },
        { R"("0X1f")", 31 },
        { R"("-0x10")", -16 },
        { R"("0x")", -1 },
        { R"("1e3")", -1 },
        { R"("4 2")", -1 },
        { R"("")", -1 },
        { R"("abc")", -1 },
        { "17.0", -1 },
        { "0.0", -1 },
        { "true", -1 },
        { "null", -1 },
        { R"("9223372036854775807")", 9223372036854775807LL },
        { R"("-9223372036854775808")", std::numeric_limits<qint64>::min() },
        { R"("9223372036854775808")", -1 },
        { "18446744073709551615", -1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(json::integer(json::parse(std::string_view(c.json)), -1), c.expected);
    }
}

TEST(JsonReaders, Truthy)
{
    // Words count whatever their case or outer spaces, but numbers must be the integer 1: the real
    // 1.0 is false, and so is the text "2".
    const std::pair<const char *, bool> cases[] = {
        { "true", true },
        { "false", false },
        { "1", true },
        { "0", false },
        { R"("1")", true },
        { R"(" YES ")", true },
        { R"("On")", true },
        { R"("TRUE")", true },
        { R"("no")", false },
        { R"("2")", false },
        { "1.0", false },
        { "null", false },
        { R"("")", false },
        { R"([1])", false },
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(json::advTruthy(json::parse(std::string_view(text))), expected);
        EXPECT_EQ(json::advTruthy(json::parse(std::string_view(text))), expected);
    }
}

TEST(JsonReaders, KeyFallbackUsesSecondOnlyWhenFirstIsMissingOrNull)
{
    const Json object = json::parse(std::string_view(R"({"a":"","b":"x","n":null})"));
    // The empty text under a is a value, so it wins over "x"; a test for emptiness in place of
    // null would break this.
    EXPECT_EQ(json::either(object, "a", "b"), Json(""));
    EXPECT_EQ(json::either(object, "n", "b"), Json("x"));
    EXPECT_EQ(json::either(object, "missing", "b"), Json("x"));
    EXPECT_TRUE(json::either(object, "missing", "gone").is_null());
    // Anything but an object has no keys, so the answer is null and not an exception.
    EXPECT_TRUE(json::either(Json::array(), "a", "b").is_null());
}

TEST(JsonReaders, ParsingNeverThrowsAndKeepsKeyOrderAndNumberKinds)
{
    EXPECT_TRUE(json::parse(std::string_view("{bad")).is_discarded());
    EXPECT_TRUE(json::parse(std::string_view("")).is_discarded());
    const Json v = json::parse(std::string_view(R"({"z":8,"a":8.0})"));
    EXPECT_EQ(json::dump(v), R"({"z":8,"a":8.0})");
    // Invalid UTF-8 in a text never makes serialising throw.
    EXPECT_NO_THROW(json::dump(Json(std::string("\xff\xfe"))));

    json::ParseFailure failure;
    EXPECT_TRUE(json::parse(std::string_view(R"({"a":1,})"), &failure).is_discarded());
    EXPECT_FALSE(failure.tooDeep);
    // The position counts from 1: in {"a":1,} the eighth byte is the closing brace, found where
    // another key was due.
    EXPECT_EQ(failure.byte, 8u);
}

// `depth` lists inside each other around `inner`, inside one object: {"v":[[…]]}.
std::string nested(int depth, std::string_view inner = "")
{
    // The outer object is a level too, so a depth of kMaxDepth - 1 lists lands exactly on the
    // bound and kMaxDepth lists go one past it.
    return "{\"v\":" + std::string(size_t(depth), '[') + std::string(inner)
        + std::string(size_t(depth), ']') + "}";
}

TEST(JsonReaders, NestingIsBoundedSoThatRecursiveReadersKeepTheirStack)
{
    // Up to the bound a value is whole, and the recursive walks over it work.
    const Json deepest = json::parse(nested(json::kMaxDepth - 1, "\"x\""));
    ASSERT_TRUE(deepest.is_object());
    const Json copy = deepest;
    EXPECT_EQ(copy, deepest);
    EXPECT_EQ(json::parse(json::dump(copy)), deepest);

    // One level more, or a megabyte of brackets, is refused as a whole, with the reason.
    for (const int depth : { json::kMaxDepth, 1 << 20 }) {
        SCOPED_TRACE(depth);
        json::ParseFailure failure;
        EXPECT_TRUE(json::parse(nested(depth), &failure).is_discarded());
        EXPECT_TRUE(failure.tooDeep);
    }
    json::ParseFailure failure;
    std::string objects;
    // These objects are never closed, so the text is also incomplete; tooDeep being set shows that
    // the bound is met before the end of the input is reached.
    for (int i = 0; i < 1 << 18; ++i)
        objects += R"({"a":)";
    EXPECT_TRUE(json::parse(std::string_view(objects), &failure).is_discarded());
    EXPECT_TRUE(failure.tooDeep);
}

// `count` members "k0", "k1", ... in one object, each holding `value`.
std::string manyKeys(int count, std::string_view value = "1")
{
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        // The value is pasted in as raw JSON, which lets a caller pass a whole object as well as a
        // number.
        text += "\"k" + std::to_string(i) + "\":" + std::string(value);
    }
    return text + "}";
}

// 10^5 keys in one object held the UI thread for 11 s: the ordered object is built by walking
// its members for every key.
TEST(JsonReaders, MembersPerObjectAreBounded)
{
    const Json full = json::parse(manyKeys(json::kMaxMembers));
    ASSERT_TRUE(full.is_object());
    EXPECT_EQ(full.size(), size_t(json::kMaxMembers));

    for (const int count : { json::kMaxMembers + 1, 100000 }) {
        SCOPED_TRACE(count);
        json::ParseFailure failure;
        EXPECT_TRUE(json::parse(manyKeys(count), &failure).is_discarded());
        EXPECT_TRUE(failure.tooManyMembers);
        EXPECT_FALSE(failure.tooDeep);
    }
    // The same key over and over counts as often as it is written.
    std::string repeated = "{";
    // Runs up to and including the bound, so the key is written kMaxMembers + 1 times though the
    // object would end up with a single member.
    for (int i = 0; i <= json::kMaxMembers; ++i)
        repeated += std::string(i ? "," : "") + R"("k":1)";
    EXPECT_TRUE(json::parse(repeated + "}").is_discarded());

    // The bound is per object: siblings and lists of any length are not counted together.
    const std::string inner = manyKeys(json::kMaxMembers / 2);
    // Two halves plus the keys a and b come to more than kMaxMembers in total, so this passes only
    // if the count starts afresh for each object.
    EXPECT_TRUE(json::parse("{\"a\":" + inner + ",\"b\":" + inner + "}").is_object());
    EXPECT_TRUE(json::parse(manyKeys(3, inner)).is_object());
    std::string list = "[";
    for (int i = 0; i < 100000; ++i)
        list += i ? ",1" : "1";
    EXPECT_EQ(json::parse(list + "]").size(), 100000u);
}

} // namespace
