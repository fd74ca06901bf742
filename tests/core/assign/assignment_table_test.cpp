// The text rules of grid cells and file values: integers, set levels, white space and UTF-8.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/assign/assignment_table.h"
#include "core/assign/assignment_xml.h"
#include "core/assign/utf8_text.h"

// Accepts an optional sign, decimal digits and surrounding white space, Unicode spaces included;
// anything else, or a value beyond 64 bits, gives nullopt.
TEST(AssignmentText, ParseDecimalTakesSignedDigitsOnly) {
    // Literals are split where a hex escape would otherwise take in a following hex digit such as
    // 5, b or 1.
    const struct {
        const char* text;
        std::optional<long long> value;
    } cases[] = {
        {"42", 42},
        {"+7", 7},
        {"-0", 0},
        {"007", 7},
        {" \t12\r\n", 12},
        {"\xC2\xA0"
         "5\xE3\x80\x80",
         5},  // no-break and ideographic spaces are white space too
        {"-9223372036854775808", -9223372036854775807LL - 1},
        {"9223372036854775808", std::nullopt},  // beyond 64 bits
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"1,000", std::nullopt},
        {"\xE2\x80\x8B"
         "1",
         std::nullopt},  // a zero-width space is no white space
    };
    for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
}

// Levels are in 1/128 dBu, shown with two decimals: 16 is 0.125 and rounds to 0.13, 15 is
// 0.1171875 and gives 0.12, and 80 is 0.625 and gives 0.63.
TEST(AssignmentText, SetLevelsRoundHalvesAwayFromZero) {
    const struct {
        std::int16_t level;
        const char* text;
    } cases[] = {
        {-1600, "-12.50"}, {0, "0.00"},       {1, "0.01"},         {-1, "-0.01"},
        {16, "0.13"},      {-16, "-0.13"},    {80, "0.63"},        {15, "0.12"},
        {12800, "100.00"}, {32767, "255.99"}, {-32767, "-255.99"}, {kSetLevelNotSet, "Not Set"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSetLevel(c.level), c.text) << c.level;
    // The file writes the number even where the grid says "Not Set".
    EXPECT_EQ(SetLevelAttributeText(kSetLevelNotSet), "-256.00");
    EXPECT_EQ(SetLevelAttributeText(16), "0.13");
}

// Reads a decimal number with an optional point and exponent, scaled by 128: .5 gives 64, 5. gives
// 640 and -.5E1 gives -640; 1e-310 reads as 0, and hex, inf, nan or a comma give kSetLevelNotSet.
TEST(AssignmentText, SetLevelAttributeReadsDecimalNumbersOnly) {
    const struct {
        const char* text;
        std::int16_t level;
    } cases[] = {
        {"1", 128},
        {"+1", 128},
        {".5", 64},
        {"5.", 640},
        {"1e1", 1280},
        {"-.5E1", -640},
        {" 2\xC2\xA0", 256},
        {"1e-310", 0},
        {"1e", kSetLevelNotSet},
        {"e5", kSetLevelNotSet},
        {"0x10", kSetLevelNotSet},
        {"inf", kSetLevelNotSet},
        {"nan", kSetLevelNotSet},
        {"1,5", kSetLevelNotSet},
        {"1e-400", kSetLevelNotSet},  // underflow is no number
        {".", kSetLevelNotSet},
        {"+-1", kSetLevelNotSet},
        {"1.2.3", kSetLevelNotSet},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadSetLevelAttribute(c.text), c.level) << c.text;
}

// Each byte of a bad sequence becomes one U+FFFD, so the count of replacements equals the bytes
// dropped, while valid multi-byte text passes through unchanged.
TEST(AssignmentText, InvalidUtf8BecomesOneReplacementPerByte) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"K\xC3\xBChl \xF0\x9F\x98\x80", "K\xC3\xBChl \xF0\x9F\x98\x80"},
        {"a\xC3"
         "b",
         "a" + r + "b"},
        {"a\xE2\x82", "a" + r + r},           // cut short
        {"\xC0\x80", r + r},                  // overlong
        {"\xED\xA0\x80", r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xEF\xBF\xBE", "\xEF\xBF\xBE"},     // a noncharacter is still text
    };
    for (const auto& c : cases) EXPECT_EQ(ValidUtf8(c.in), c.out);
    // White space is trimmed at both ends, the no-break space included, and the inner space is
    // kept.
    EXPECT_EQ(TrimUnicodeSpace("\xC2\xA0 a b\xE2\x80\xA9\t"), "a b");
}
