/*
 * Tests StrToInt, which parses a whole signed 32-bit decimal number or throws EConvertError
 * quoting the text, and ShiftJis, which turns UTF-8 into code page 932 bytes.
 */
#include "platform/runtime.h"
#include "platform/shift_jis.h"

#include <gtest/gtest.h>

namespace {

// One accepted input with the value it must parse to; name labels the failure report.
struct ParseCase {
    const char* name;
    const char* text;
    std::int32_t value;
};

TEST(StrToInt, ParsesSignedDecimal) {
    // -2147483647 - 1 spells the smallest int32, because the literal 2147483648 does not fit an
    // int before it is negated.
    const ParseCase cases[] = {
        {"plain", "995", 995},
        {"zero", "0", 0},
        {"negative", "-5", -5},
        {"explicit plus", "+7", 7},
        {"leading blanks", "  42", 42},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", -2147483647 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.value) << c.name;
}

TEST(StrToInt, RefusesWhatIsNotAWholeDecimalNumber) {
    // Rejected inputs include trailing blanks even though leading ones pass, hex and dollar
    // prefixes, doubled or lone signs, a fraction, and the values one past each end of the range.
    const char* cases[] = {"",    "abc", "12abc", "1 ",         "0x10",        "$10", "--1",
                           "+-1", "+",   "-",     "2147483648", "-2147483649", "1.5"};
    for (const char* text : cases) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message,
                      "'" + std::string(text) + "'" + ShiftJis(u8" は整数ではありません"));
        }
    }
}

TEST(ShiftJis, GivesCodePage932Bytes) {
    EXPECT_EQ(ShiftJis(u8"あ"), "\x82\xA0");
    EXPECT_EQ(ShiftJis(u8"abc"), "abc");
    // The extensions of code page 932 are there too (a circled digit).
    EXPECT_EQ(ShiftJis(u8"①"), "\x87\x40");
}

} // namespace
