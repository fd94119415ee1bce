// A 10 MB text body (quoted-printable, and the same text as 8bit) shown through the message parser,
// as the window asks when it shows UTF-8: the response's lines stored, the transfer encoding
// undone, the host's conversion (here the system's iconv, as the converter library does it) and the
// display lines; beside iconv alone converting the same decoded bytes. The ratio is the cost of the
// path over the conversion.
//
//   build/release/bin/message_bench

#include "bench/quoted_printable_lines.h"
#include "mime/message_parser.h"
#include "mime/quoted_printable.h"
#include "tests/support/silent_parser_host.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kTextBytes = 10'000'000; // of the text, once decoded

// iconv from a charset to UTF-8 into a buffer it grows as needed.
std::string Iconv(std::string_view bytes, const std::string& charset) {
    const iconv_t descriptor = ::iconv_open("UTF-8", charset.c_str());
    std::string out(bytes.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    ::iconv(descriptor, &in, &inLeft, &to, &outLeft);
    ::iconv_close(descriptor);
    out.resize(out.size() - outLeft);
    return out;
}

struct TMail {
    std::vector<std::string> lines; // as the component hands them over
    std::string decoded;            // the body with its transfer encoding undone
    std::string charset;
};

// Japanese UTF-8 newsletter text in quoted-printable, lines of at most 76 characters.
TMail QuotedPrintableMail() {
    const std::string paragraph =
        "\xE3\x81\x84\xE3\x81\xA4\xE3\x82\x82\xE3\x81\x94\xE5\x88\xA9\xE7\x94\xA8\xE3\x81\x82"
        "\xE3\x82\x8A\xE3\x81\x8C\xE3\x81\xA8\xE3\x81\x86\xE3\x81\x94\xE3\x81\x96\xE3\x81\x84"
        "\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82 2026 \xF0\x9F\x8E\x81 https://example.jp/?id=42";
    TMail mail{{"Content-Type: text/plain; charset=UTF-8",
                "Content-Transfer-Encoding: quoted-printable", ""},
               {},
               "UTF-8"};
    std::string encoded;
    for (std::size_t text = 0; text < kTextBytes; text += paragraph.size() + 2) {
        for (std::string& line : QuotedPrintableLines(paragraph)) {
            encoded += line + "\r\n";
            mail.lines.push_back(std::move(line));
        }
    }
    mail.decoded = DecodeQuotedPrintable(encoded);
    return mail;
}

// The same text sent as it is (8bit), in lines of about 70 characters.
TMail EightBitMail() {
    const TMail& encoded = QuotedPrintableMail();
    TMail mail{{"Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", ""},
               encoded.decoded,
               "UTF-8"};
    std::string_view text = mail.decoded;
    while (!text.empty()) {
        const std::size_t end = text.find("\r\n");
        mail.lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
    }
    return mail;
}

const TMail& QuotedPrintable() {
    static const TMail mail = QuotedPrintableMail();
    return mail;
}

const TMail& EightBit() {
    static const TMail mail = EightBitMail();
    return mail;
}

void ThroughTheParser(benchmark::State& state, const TMail& mail) {
    SilentParserHost host("/nonexistent/", [](std::string_view bytes, const std::string& charset,
                                              bool) { return Iconv(bytes, charset); });
    TMailMessage message;
    TMessageParser parser(host, message);
    for (auto _ : state) {
        std::size_t next = 0;
        parser.ResetForFetch();
        parser.ParseMessage([&]() -> std::optional<std::string_view> {
            if (next < mail.lines.size())
                return mail.lines[next++];
            return std::nullopt;
        });
        benchmark::DoNotOptimize(message.Body.Count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mail.decoded.size()));
    state.counters["lines"] = static_cast<double>(message.Body.size());
}

void IconvAlone(benchmark::State& state, const TMail& mail) {
    for (auto _ : state) {
        const std::string text = Iconv(mail.decoded, mail.charset);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mail.decoded.size()));
}

void BM_QuotedPrintableBodyThroughTheParser(benchmark::State& state) {
    ThroughTheParser(state, QuotedPrintable());
}
void BM_QuotedPrintableBodyIconvAlone(benchmark::State& state) {
    IconvAlone(state, QuotedPrintable());
}
void BM_EightBitBodyThroughTheParser(benchmark::State& state) {
    ThroughTheParser(state, EightBit());
}
void BM_EightBitBodyIconvAlone(benchmark::State& state) {
    IconvAlone(state, EightBit());
}

BENCHMARK(BM_QuotedPrintableBodyThroughTheParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuotedPrintableBodyIconvAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightBitBodyThroughTheParser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EightBitBodyIconvAlone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
