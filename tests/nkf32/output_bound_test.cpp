// The output never needs more than the caller's 2 * n + 1 bytes. Every call in these tests runs
// into a buffer of exactly that size that ends at an inaccessible page.

#include "tests/nkf32/converter_harness.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Case {
    const char* name;
    const char* options;
    std::string input;
    std::string expected;
};

std::string Repeated(std::string_view piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Inputs whose every byte turns into two output bytes fill the buffer to its last byte.
TEST(OutputBound, WorstCasesFillTheBufferExactly) {
    const std::string geta = Sjis(u8"〓");
    const std::vector<Case> cases = {
        {"one invalid byte", "-s", "\x80", geta},
        {"only invalid bytes", "-s", Repeated("\x80", 5000), Repeated(geta, 5000)},
        {"only invalid bytes, header options", "-mB -s", Repeated("\xFF", 777),
         Repeated(geta, 777)},
        {"unknown JIS escapes", "-s", "\x1b$B" + Repeated("\x1b", 300), Repeated(geta, 300)},
        {"a word of invalid bytes", "-mB -s", Word("UTF-8", Repeated("\x80", 300)),
         Repeated(geta, 300)},
        {"shortest word of an invalid byte", "-mB -s", "=?UTF-8?B?gA?=", geta},
        {"bytes no encoding starts with", "-s", Repeated("\xA0", 99), Repeated(geta, 99)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Convert(c.options, c.input), c.expected) << c.name;
    EXPECT_EQ(Convert("-s", Repeated("\x80", 5000)).size(), 2 * 5000u);
}

// Byte soup made of the pieces the converter reacts to: escapes, word delimiters, base64, lead
// and trail bytes of every encoding, line ends.
std::string RandomInput(std::mt19937& random) {
    static const std::vector<std::string> pieces = {
        "=?",     "?=",     "?B?",      "?b?",     "UTF-8", "ISO-2022-JP", "Shift_JIS", "EUC-JP",
        "\x1b$B", "\x1b(B", "\x1b(I",   "\x1b$(D", "\x1b",  "$",           "(",         "gA",
        "GyRC",   "JCI",    "=",        "/+",      "\x80",  "\x81",        "\x8E",      "\x8F",
        "\xA4",   "\xE3",   "\xF0\x9F", "\xFF",    " ",     "\r\n",        "a",
    };
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    std::uniform_int_distribution<int> byte(1, 255);
    std::string text;
    for (int n = length(random); n > 0; --n) {
        if (n % 7 == 0)
            text += static_cast<char>(byte(random));
        else
            text += pieces[pick(random)];
    }
    return text;
}

TEST(OutputBound, HoldsForRandomInputUnderBothOptions) {
    std::mt19937 random(20260);
    for (int round = 0; round < 3000; ++round) {
        std::string input = RandomInput(random);
        // Random whole words with random payloads as well.
        if (round % 3 == 0)
            input += Word(round % 2 ? "UTF-8" : "ISO-2022-JP", RandomInput(random));
        Convert("-s", input);
        Convert("-mB -s", input);
        if (HasFailure()) {
            ADD_FAILURE() << "round " << round;
            return;
        }
    }
}

} // namespace
