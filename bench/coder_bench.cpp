// The attachment coder on 50 MB of encoded text, memory to memory, beside a plain table decoder
// over the same bytes and beside the system's own decoders reading the same text from a file.
// The quoted-printable decoder of text bodies on 50 MB of Japanese and of English mail text,
// beside a plain table decoder.
//
//   build/release/bin/coder_bench

#include "mime/kest_uu_processor.h"
#include "mime/memory_stream.h"
#include "mime/quoted_printable.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kInputBytes = 50'000'000;

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string RandomBytes(std::size_t length) {
    // A fixed seed gives the same bytes on every run, so each row decodes the same input from run
    // to run.
    std::mt19937_64 random(42);
    std::string bytes(length, '\0');
    // Bytes are filled eight at a time from 64-bit draws; a final run of fewer than eight bytes
    // keeps its zero fill.
    for (std::size_t i = 0; i + 8 <= length; i += 8) {
        const std::uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

// 57 bytes a line: 76 columns, CR LF, as a mail part carries base64.
std::string Base64Text() {
    // 50,000,000 / 78 gives 641,025 lines of 57 bytes, 36,538,425 bytes in all, which encode to
    // 641,025 × 78 = 49,999,950 characters.
    const std::string bytes = RandomBytes(kInputBytes / 78 * 57);
    std::string text;
    text.reserve(kInputBytes + 100);
    for (std::size_t line = 0; line < bytes.size(); line += 57) {
        // Each 3-byte group becomes four characters, so 57 bytes give 19 groups and 76 columns.
        // Bytes past the end read as zero, and the characters they would fill are written as '='.
        for (std::size_t i = line; i < std::min(line + 57, bytes.size()); i += 3) {
            const auto b = [&](std::size_t k) {
                return k < bytes.size() ? static_cast<std::uint8_t>(bytes[k]) : 0u;
            };
            // Packs three bytes into 24 bits, read as four 6-bit indices from the top: the bytes
            // 0x4D 0x61 0x6E give v = 0x4D616E and the characters T, W, F, u.
            const std::uint32_t v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
            text += kBase64[v >> 18];
            text += kBase64[v >> 12 & 63];
            text += i + 1 < bytes.size() ? kBase64[v >> 6 & 63] : '=';
            text += i + 2 < bytes.size() ? kBase64[v & 63] : '=';
        }
        text += "\r\n";
    }
    return text;
}

// 45 bytes a line: the count, 60 characters, CR LF, framed by the begin and end lines.
std::string UuencodedText() {
    // 50,000,000 / 63 gives 793,650 lines of 45 bytes, 35,714,250 bytes in all; each line is one
    // count character, 60 encoded characters and CR LF.
    const std::string bytes = RandomBytes(kInputBytes / 63 * 45);
    std::string text = "begin 644 data.bin\r\n";
    text.reserve(kInputBytes + 100);
    // Maps a 6-bit value to the character value + 32, except that zero becomes a backquote rather
    // than a space, so no encoded character is a space; the count 45 becomes 'M'.
    const auto c = [](std::uint32_t v) {
        return v == 0 ? '`' : static_cast<char>(v + 32);
    };
    for (std::size_t line = 0; line < bytes.size(); line += 45) {
        // The last line may hold fewer than 45 bytes. Its count says how many, and the lambda
        // below reads zeros past it, so the final group is still four characters.
        const std::size_t n = std::min<std::size_t>(45, bytes.size() - line);
        text += c(static_cast<std::uint32_t>(n));
        for (std::size_t i = line; i < line + n; i += 3) {
            const auto b = [&](std::size_t k) {
                return k < line + n ? static_cast<std::uint8_t>(bytes[k]) : 0u;
            };
            const std::uint32_t v = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
            text += c(v >> 18);
            text += c(v >> 12 & 63);
            text += c(v >> 6 & 63);
            text += c(v & 63);
        }
        text += "\r\n";
    }
    // A line whose count is zero closes the data before the end line.
    text += "`\r\nend\r\n";
    return text;
}

// Mail text as a mailer encodes it in quoted-printable: every byte above 0x7E and "=" as =XX,
// lines of at most 76 characters ended by a soft line break, CR LF at the end of each paragraph.
std::string QuotedPrintableText(const std::string& paragraph) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(kInputBytes + 200);
    std::size_t column = 0;
    // The paragraph is always appended whole, so the text can pass kInputBytes by up to one
    // encoded paragraph.
    while (text.size() < kInputBytes) {
        for (const char c : paragraph) {
            const auto byte = static_cast<std::uint8_t>(c);
            // Only bytes above 0x7E and '=' are escaped; spaces, '?' and other printable ASCII
            // pass as they are, so the English paragraph stays mostly one character per byte.
            const bool encoded = byte > 0x7E || c == '=';
            const std::size_t width = encoded ? 3 : 1;
            // A break comes before a character would pass column 75, which leaves room for the
            // soft break's '='. At column 73 an escape of width 3 would reach 76, so it moves to
            // the next line and no line exceeds 76 characters.
            if (column + width > 75) {
                text += "=\r\n";
                column = 0;
            }
            if (encoded) {
                text += '=';
                text += kHex[byte >> 4];
                text += kHex[byte & 15];
            } else {
                text += c;
            }
            column += width;
        }
        // Each paragraph ends with a hard CR LF, and the column count starts again from zero.
        text += "\r\n";
        column = 0;
    }
    return text;
}

const std::string& JapaneseQuotedPrintable() {
    // Built once, on the first call from inside a benchmark and before its timed loop, so building
    // it is not measured. Most bytes of this paragraph are above 0x7E and become =XX escapes.
    static const std::string text = QuotedPrintableText(
        "\xE3\x81\x84\xE3\x81\xA4\xE3\x82\x82\xE3\x81\x94\xE5\x88\xA9\xE7\x94\xA8"
        "\xE3\x81\x82\xE3\x82\x8A\xE3\x81\x8C\xE3\x81\xA8\xE3\x81\x86\xE3\x81\x94"
        "\xE3\x81\x96\xE3\x81\x84\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82 2026\xE5\xB9\xB4"
        "12\xE6\x9C\x88\xE3\x81\xAE\xE3\x82\xBB\xE3\x83\xBC\xE3\x83\xAB\xE6\x83\x85"
        "\xE5\xA0\xB1 \xF0\x9F\x8E\x81 https://example.jp/sale?id=42");
    return text;
}

const std::string& EnglishQuotedPrintable() {
    // Mostly ASCII: only the three bytes after "We" and the '=' of the link are escaped.
    static const std::string text = QuotedPrintableText(
        "Thanks for your order! We\xE2\x80\x99ll let you know as soon as it ships. Your order "
        "number is 1234-5678, and the total is $42.00. Questions? Reply to this message or visit "
        "our help centre at https://example.com/help?lang=en.");
    return text;
}

// A function-local static, so the coder row and both peer rows share one copy, built on first use.
const std::string& Base64Input() {
    static const std::string text = Base64Text();
    return text;
}

const std::string& UuencodedInput() {
    static const std::string text = UuencodedText();
    return text;
}

void DecodeWithCoder(benchmark::State& state, const std::string& input, UUMethods method) {
    // The same coder and streams serve every iteration; only the rewind, clear and Decode run in
    // the timed loop.
    TMemoryStream in(input), out;
    TKestUUProcessor coder(nullptr);
    // The caller picks the format: uuMime for the base64 text and uuCode for the uuencoded text.
    coder.Method = method;
    coder.InputStream = &in;
    coder.OutputStream = &out;
    for (auto _ : state) {
        // Rewinding the input and clearing the output before each Decode gives every iteration the
        // same starting state.
        in.SetPosition(0);
        out.Clear();
        coder.Decode();
        // Keeps the output's buffer observable, so the decoding cannot be optimized away.
        benchmark::DoNotOptimize(out.Bytes().data());
    }
    // Throughput counts encoded input characters, not decoded bytes, so every row on one input
    // shares the same byte count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    // Reports the last iteration's decoded size, so rows on the same input can be checked against
    // each other.
    state.counters["output_MB"] = static_cast<double>(out.Size()) / 1e6;
}

// The peer: the textbook decoder, one table lookup per character, line ends skipped.
std::size_t PlainBase64(const std::string& text, char* out) {
    // Built once: each byte outside the alphabet maps to -1 and each alphabet byte to its 6-bit
    // value, so CR and LF are skipped by the lookup alone.
    static const auto table = [] {
        std::array<std::int8_t, 256> t;
        t.fill(-1);
        for (int i = 0; i < 64; ++i)
            t[static_cast<std::uint8_t>(kBase64[i])] = static_cast<std::int8_t>(i);
        return t;
    }();
    std::uint32_t bits = 0;
    int held = 0;
    char* start = out;
    for (const char c : text) {
        // Padding ends the data, and anything after the first '=' is ignored.
        if (c == '=')
            break;
        const int v = table[static_cast<std::uint8_t>(c)];
        if (v < 0)
            continue;
        // Four characters fill 24 bits, which are written out as three bytes, high byte first.
        bits = bits << 6 | static_cast<std::uint32_t>(v);
        if (++held == 4) {
            *out++ = static_cast<char>(bits >> 16);
            *out++ = static_cast<char>(bits >> 8);
            *out++ = static_cast<char>(bits);
            held = 0;
        }
    }
    // Leftover characters: one gives nothing, two carry 12 bits and give one byte, three carry 18
    // bits and give two. For "QQ==", bits = 16 << 6 | 16 = 1040, and 1040 >> 4 = 65 gives the byte
    // 'A'.
    if (held >= 2)
        *out++ = static_cast<char>(bits >> (held * 6 - 8));
    if (held == 3)
        *out++ = static_cast<char>(bits >> 2);
    return static_cast<std::size_t>(out - start);
}

// The peer for uuencode: each line's count, then four characters per three bytes.
std::size_t PlainUU(const std::string& text, char* out) {
    char* start = out;
    std::size_t i = 0;
    const auto v = [&](std::size_t k) {
        // Undoes the +32 mapping. The & 63 sends the backquote (96 - 32 = 64) and a space alike to
        // zero.
        return (static_cast<std::uint8_t>(text[k]) - 32) & 63;
    };
    while (i < text.size()) {
        // Works one line at a time; end is the LF's index, so the CR before it still lies inside
        // [i, end).
        const std::size_t lf = text.find('\n', i);
        const std::size_t end = lf == std::string::npos ? text.size() : lf;
        // Skips empty lines and the begin line. The backquote line gives count 0. The end line
        // passes this test but yields nothing: 'e' reads as count 5, and no group of four
        // characters fits before its end.
        if (end - i > 1 && text.compare(i, 6, "begin ") != 0) {
            int n = v(i);
            // Each group of four characters gives three bytes, and n drops by three per group. The
            // last group writes only min(n, 3) bytes, so a count of 44 leaves the final padding
            // byte unwritten.
            for (std::size_t k = i + 1; n > 0 && k + 3 < end; k += 4, n -= 3) {
                const std::uint32_t bits = v(k) << 18 | v(k + 1) << 12 | v(k + 2) << 6 | v(k + 3);
                const char bytes[3] = {static_cast<char>(bits >> 16), static_cast<char>(bits >> 8),
                                       static_cast<char>(bits)};
                for (int b = 0; b < std::min(n, 3); ++b)
                    *out++ = bytes[b];
            }
        }
        // Moves past the LF; when no LF remains, end is the text size and the loop stops.
        i = end + 1;
    }
    return static_cast<std::size_t>(out - start);
}

// Into a buffer made once, so the time is the decoder's alone.
void DecodeWithPlainTable(benchmark::State& state, const std::string& input,
                          std::size_t (*decode)(const std::string&, char*)) {
    // One buffer of the input's size serves all iterations. PlainBase64, PlainUU and
    // PlainQuotedPrintable each write at most one byte per character they read, so they stay
    // within it.
    std::string out(input.size(), '\0');
    std::size_t length = 0;
    for (auto _ : state) {
        length = decode(input, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    // The length comes from the last iteration.
    state.counters["output_MB"] = static_cast<double>(length) / 1e6;
}

// The peer for quoted-printable: one character at a time, hex digits through a table.
std::size_t PlainQuotedPrintable(const std::string& text, char* out) {
    // Upper- and lower-case hex digits both map to their values; every other byte maps to -1.
    static const auto table = [] {
        std::array<std::int8_t, 256> t;
        t.fill(-1);
        for (int i = 0; i < 16; ++i) {
            t[static_cast<std::uint8_t>("0123456789ABCDEF"[i])] = static_cast<std::int8_t>(i);
            t[static_cast<std::uint8_t>("0123456789abcdef"[i])] = static_cast<std::int8_t>(i);
        }
        return t;
    }();
    char* start = out;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] != '=') {
            *out++ = text[i];
            continue;
        }
        // A soft line break, '=' followed by CR LF, is dropped and writes nothing.
        if (i + 2 < n && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 2;
            continue;
        }
        // Both digits are needed. When '=' sits in the last two positions, or a digit is not hex
        // as in "=G1", the '=' is copied as it is and the following characters are read again as
        // plain text. "=3D" gives 3 << 4 | 13 = 61, which is '='.
        const int high = i + 2 < n ? table[static_cast<std::uint8_t>(text[i + 1])] : -1;
        const int low = i + 2 < n ? table[static_cast<std::uint8_t>(text[i + 2])] : -1;
        if (high < 0 || low < 0) {
            *out++ = '=';
            continue;
        }
        *out++ = static_cast<char>(high << 4 | low);
        i += 2;
    }
    return static_cast<std::size_t>(out - start);
}

// Adapts DecodeQuotedPrintable to the function-pointer shape DecodeWithPlainTable takes, so the
// library decoder runs under the same harness as the plain one.
std::size_t OurQuotedPrintable(const std::string& text, char* out) {
    return DecodeQuotedPrintable(text, out);
}

// The system's decoder, reading the text from a file and writing into a pipe we drain. Its work
// is done in another process, so it is timed by the clock; the others by this process's time,
// which other work on a shared machine disturbs less.
void DecodeWithTool(benchmark::State& state, const std::string& input, const char* tool,
                    const char* command) {
    // Asks the shell whether the tool is on the path; if it is not, the row is reported as skipped
    // with an error rather than timed.
    if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) {
        state.SkipWithError((std::string(tool) + " is not installed").c_str());
        return;
    }
    // The process id in the file name keeps two runs at once from sharing one file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("pelmora-coder-bench-" + std::to_string(::getpid()));
    // The input is written once, before timing, so creating the file is not measured.
    std::ofstream(file, std::ios::binary) << input;
    // One 1 MiB buffer is reused for every read; the decoded bytes are only counted, and each read
    // overwrites the last.
    std::string out(1 << 20, '\0');
    std::size_t length = 0;
    for (auto _ : state) {
        // The path is wrapped in single quotes for the shell. Each iteration starts the tool anew,
        // so its start-up is part of the measured time.
        std::FILE* pipe = ::popen((std::string(command) + " '" + file.string() + "'").c_str(), "r");
        length = 0;
        while (const std::size_t n = std::fread(out.data(), 1, out.size(), pipe))
            length += n;
        ::pclose(pipe);
    }
    std::filesystem::remove(file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["output_MB"] = static_cast<double>(length) / 1e6;
}

void BM_DecodeMimeStream(benchmark::State& state) {
    DecodeWithCoder(state, Base64Input(), uuMime);
}
void BM_Base64PlainTable(benchmark::State& state) {
    DecodeWithPlainTable(state, Base64Input(), PlainBase64);
}
void BM_Base64Coreutils(benchmark::State& state) {
    // -i: the CR of each line end is not base64, and must be passed over.
    DecodeWithTool(state, Base64Input(), "base64", "base64 -d -i");
}
void BM_DecodeUUStream(benchmark::State& state) {
    DecodeWithCoder(state, UuencodedInput(), uuCode);
}
void BM_UUPlainTable(benchmark::State& state) {
    DecodeWithPlainTable(state, UuencodedInput(), PlainUU);
}
void BM_UUSharutils(benchmark::State& state) {
    // -o /dev/stdout sends the decoded data into the pipe instead of the file named on the begin
    // line.
    DecodeWithTool(state, UuencodedInput(), "uudecode", "uudecode -o /dev/stdout");
}

void BM_QuotedPrintableJapanese(benchmark::State& state) {
    // The library decoder and the plain one run on the same input through the same harness.
    DecodeWithPlainTable(state, JapaneseQuotedPrintable(), OurQuotedPrintable);
}
void BM_QuotedPrintableJapanesePlainTable(benchmark::State& state) {
    DecodeWithPlainTable(state, JapaneseQuotedPrintable(), PlainQuotedPrintable);
}
void BM_QuotedPrintableEnglish(benchmark::State& state) {
    DecodeWithPlainTable(state, EnglishQuotedPrintable(), OurQuotedPrintable);
}
void BM_QuotedPrintableEnglishPlainTable(benchmark::State& state) {
    DecodeWithPlainTable(state, EnglishQuotedPrintable(), PlainQuotedPrintable);
}

BENCHMARK(BM_DecodeMimeStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64PlainTable)->Unit(benchmark::kMillisecond);
// Real time is used because the decoding runs in a child process, which this process's CPU time
// would not see.
BENCHMARK(BM_Base64Coreutils)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeUUStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UUPlainTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UUSharutils)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuotedPrintableJapanese)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotedPrintableJapanesePlainTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotedPrintableEnglish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotedPrintableEnglishPlainTable)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
