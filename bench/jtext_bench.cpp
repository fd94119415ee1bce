// The built-in converter beside glibc's iconv on the same 50 MB of Japanese text, converted to
// Shift-JIS (iconv's CP932, the display's code page), and code detection over plain ASCII.
//   build/release/bin/jtext_bench --benchmark_min_time=2

#include "jtext/rudiraru.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// 50 MiB, or 52,428,800 bytes; the EUC-JP and ASCII texts grow by whole lines until they reach it.
constexpr std::size_t TextSize = 50u << 20;

// Mail-like EUC-JP lines: hiragana, kanji and katakana with punctuation, some ASCII words.
std::string MakeEucText() {
    // A fixed seed gives the same text on every run.
    std::mt19937 random(1468);
    std::uniform_int_distribution<int> roll(0, 99);
    std::uniform_int_distribution<int> cell(0x21, 0x7E);
    std::uniform_int_distribution<int> kanjiRow(0x30, 0x4E);
    std::uniform_int_distribution<int> hiragana(0x21, 0x73);
    std::uniform_int_distribution<int> katakana(0x21, 0x76);
    std::uniform_int_distribution<int> lineLength(20, 38);
    std::string text;
    text.reserve(TextSize + 128);
    // Writes one JIS X 0208 character as EUC-JP, with the high bit set on both row and cell, so
    // put(0x24, 0x22) gives the bytes 0xA4 0xA2.
    const auto put = [&](int j1, int j2) {
        text += char(j1 | 0x80);
        text += char(j2 | 0x80);
    };
    while (text.size() < TextSize) {
        for (int n = lineLength(random); n > 0; --n) {
            // Out of 100 rolls: 45 give hiragana, 35 kanji from rows 0x30 to 0x4E, 8 katakana, 4
            // punctuation and 8 an ASCII phrase.
            const int r = roll(random);
            if (r < 45)
                put(0x24, hiragana(random));
            else if (r < 80)
                put(kanjiRow(random), cell(random));
            else if (r < 88)
                put(0x25, katakana(random));
            else if (r < 92)
                put(0x21, 0x22 + r % 2); // 、。
            else
                text += " Pelmora POP3 ";
        }
        text += "\r\n";
    }
    return text;
}

const std::string& EucText() {
    static const std::string text = MakeEucText();
    return text;
}

const std::string& JisText() {
    // The ISO-2022-JP input is made by the converter under test from the EUC-JP text, so both
    // inputs carry the same characters; main checks it against iconv.
    static const std::string text = rudiraru::EucToJis(EucText());
    return text;
}

const std::string& AsciiText() {
    static const std::string text = [] {
        // One header line repeated; it is pure ASCII, and main requires DetectKanjiCode to report
        // NoKanji for the whole text before any benchmark runs.
        const std::string line = "Received: from mail.example.com by pop.example.com; 12 Jun\r\n";
        std::string ascii;
        ascii.reserve(TextSize + line.size());
        while (ascii.size() < TextSize)
            ascii += line;
        return ascii;
    }();
    return text;
}

// One conversion descriptor per peer benchmark; every run converts the whole text from the
// initial shift state into a buffer that is allocated once.
class IconvToCp932 {
public:
    // The process exits if iconv has no conversion from this code to CP932.
    explicit IconvToCp932(const char* from)
        : descriptor_(iconv_open("CP932", from)) {
        if (descriptor_ == iconv_t(-1)) {
            std::perror("iconv_open");
            std::exit(1);
        }
    }
    ~IconvToCp932() { iconv_close(descriptor_); }

    std::size_t Convert(const std::string& text) {
        // Two output bytes per input byte plus 16 spare. The size is the same on every call with
        // the same text, so the buffer is allocated only once.
        output_.resize(2 * text.size() + 16);
        // Resets the descriptor to its initial shift state. Without this, an ISO-2022-JP run would
        // begin in whatever state the previous run ended in.
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        char* out = output_.data();
        std::size_t outLeft = output_.size();
        if (iconv(descriptor_, &in, &inLeft, &out, &outLeft) == std::size_t(-1)) {
            std::perror("iconv");
            std::exit(1);
        }
        return output_.size() - outLeft;
    }

    // Copies the first size bytes of the last conversion, for comparing with the converter under
    // test.
    std::string Output(std::size_t size) const { return output_.substr(0, size); }

private:
    iconv_t descriptor_;
    std::string output_;
};

void ExpectSameAsIconv(const std::string& text, const char* from) {
    IconvToCp932 peer(from);
    // Converts the whole text once on each side and exits with a message if the bytes differ.
    const std::size_t size = peer.Convert(text);
    if (rudiraru::ConvertKanjiCode(text, rudiraru::KanjiCode::Sjis) != peer.Output(size)) {
        std::fprintf(stderr, "rudiraru and iconv disagree on the %s text\n", from);
        std::exit(1);
    }
}

void BM_RudiraruJisToSjis(benchmark::State& state) {
    const std::string& text = JisText();
    for (auto _ : state)
        benchmark::DoNotOptimize(rudiraru::ConvertKanjiCode(text, rudiraru::KanjiCode::Sjis));
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void BM_IconvJisToCp932(benchmark::State& state) {
    const std::string& text = JisText();
    // The descriptor is opened outside the timed loop, so only Convert is timed.
    IconvToCp932 peer("ISO-2022-JP");
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.Convert(text));
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void BM_RudiraruEucToSjis(benchmark::State& state) {
    const std::string& text = EucText();
    for (auto _ : state)
        benchmark::DoNotOptimize(rudiraru::ConvertKanjiCode(text, rudiraru::KanjiCode::Sjis));
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void BM_IconvEucToCp932(benchmark::State& state) {
    const std::string& text = EucText();
    IconvToCp932 peer("EUC-JP");
    for (auto _ : state)
        benchmark::DoNotOptimize(peer.Convert(text));
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

void BM_DetectKanjiCodeAscii(benchmark::State& state) {
    const std::string& text = AsciiText();
    for (auto _ : state)
        benchmark::DoNotOptimize(rudiraru::DetectKanjiCode(text));
    state.SetBytesProcessed(std::int64_t(state.iterations() * text.size()));
}

BENCHMARK(BM_RudiraruJisToSjis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvJisToCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RudiraruEucToSjis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvEucToCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectKanjiCodeAscii)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Both sides must give the same bytes, or the speeds compare nothing.
    ExpectSameAsIconv(JisText(), "ISO-2022-JP");
    ExpectSameAsIconv(EucText(), "EUC-JP");
    // An ASCII text that is not reported as NoKanji ends the run with status 1 before any timing.
    if (rudiraru::DetectKanjiCode(AsciiText()) != rudiraru::KanjiCode::NoKanji)
        return 1;
    benchmark::Initialize(&argc, argv);
    // Any argument the benchmark library does not recognize ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
