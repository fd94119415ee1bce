// Every line is decoded from a heap block of exactly its own length, so that under
// AddressSanitizer any read beyond the line, or any write beyond the most a line may give,
// stops the test.

#include "mime/coded_line_decoders.h"
#include "mime/coded_line_reader.h"
#include "mime/kest_uu_processor.h"
#include "mime/memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

// Characters that steer the decoders: data, pads, characters without a table entry, the
// backquote and blank that count zero, a CR left inside a line.
const std::string kSteering = "QA/+=-. `#M\r\xff";

void DecodeExactly(const std::string& text) {
    auto line = std::make_unique<char[]>(text.size());
    std::memcpy(line.get(), text.data(), text.size());
    const std::string_view view(line.get(), text.size());
    auto out = std::make_unique<std::uint8_t[]>(kMaxDecodedLine);

    const TMimeLineResult mime = DecodeMimeLine(view, out.get());
    ASSERT_LE(mime.end - out.get(), static_cast<std::ptrdiff_t>(kMaxDecodedLine));
    // Four characters give three bytes at most.
    ASSERT_LE(static_cast<std::size_t>(mime.end - out.get()) * 4, text.size() * 3 + 4);
    const TUULineResult uu = DecodeUULine(view, out.get());
    ASSERT_LE(uu.end - out.get(), 63);
}

TEST(CodedLineBounds, EveryShortLineStaysWithinItself) {
    // Every line of up to 5 characters drawn from the steering characters.
    const std::size_t k = kSteering.size();
    for (std::size_t length = 0; length <= 5; ++length) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < length; ++i)
            combinations *= k;
        std::string text(length, ' ');
        for (std::size_t n = 0; n < combinations; ++n) {
            std::size_t rest = n;
            for (std::size_t i = 0; i < length; ++i, rest /= k)
                text[i] = kSteering[rest % k];
            DecodeExactly(text);
        }
    }
}

TEST(CodedLineBounds, RandomLinesUpToTheWindowStayWithinThemselves) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> length(0, TCodedLineReader::kWindow);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<std::size_t> steering(0, kSteering.size() - 1);
    for (int n = 0; n < 20000; ++n) {
        std::string text(length(random), ' ');
        const bool bytes = n % 2 == 0;
        for (char& c : text)
            c = bytes ? static_cast<char>(anyByte(random)) : kSteering[steering(random)];
        // A count character that asks for more than the line holds.
        if (n % 3 == 0 && !text.empty())
            text[0] = 'M';
        DecodeExactly(text);
    }
}

TEST(CodedLineBounds, WholeInputsOfAnyShapeEndAndStayWithinTheInput) {
    // Long lines cut by the window, lines without LF at the end, bare LFs, garbage: the decode
    // must end and write no more than the windows can hold.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> length(0, 2000);
    std::uniform_int_distribution<std::size_t> steering(0, kSteering.size() - 1);
    std::uniform_int_distribution<int> lineEnd(0, 40);
    for (int n = 0; n < 400; ++n) {
        std::string input(length(random), ' ');
        for (char& c : input) {
            const int pick = lineEnd(random);
            c = pick == 0 ? '\n' : kSteering[steering(random)];
        }
        for (const UUMethods method : {uuMime, uuCode}) {
            TMemoryStream in(input), out;
            TKestUUProcessor coder(nullptr);
            coder.Method = method;
            coder.InputStream = &in;
            coder.OutputStream = &out;
            coder.Decode();
            EXPECT_LE(in.Position(), in.Size());
            // Each line starts at least 1 byte on, and one line gives at most 150 bytes.
            EXPECT_LE(out.Size(), static_cast<std::int64_t>(input.size() + 1) * 150);
        }
    }
}

} // namespace
