// A 10 MB text body on its way to the window's text area, beside glibc's iconv converting the same
// bytes to UTF-8 in the same run. WholePathAgainstIconv is what the user waits for: the RETR
// response's lines through the message parser (transfer decoding, the converter library's UTF-8
// conversion in the window's TextForDisplay, display lines) and the body view's widget text
// (BodyForDisplay), for Shift_JIS, EUC-JP, ISO-2022-JP, UTF-8 8bit and UTF-8 quoted-printable.
// The other rows take steps apart, and the whole show with setPlainText on the real text area.
//   build/release/bin/display_bench --benchmark_filter=WholePath
// Each WholePathAgainstIconv row prints iconv's and the path's milliseconds and their ratio.

#include "app/application.h"
#include "app/form_main.h"
#include "bench/quoted_printable_lines.h"
#include "mime/message_parser.h"
#include "tests/support/silent_parser_host.h"

#include <QPlainTextEdit>
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <ctime>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t BodySize = 10u << 20;

// Mail-like lines of text: hiragana, kanji, katakana, punctuation and some ASCII words, UTF-8.
std::string MakeUtf8Body() {
    std::mt19937 random(2047);
    std::uniform_int_distribution<int> roll(0, 99);
    std::uniform_int_distribution<int> lineLength(20, 38);
    std::uniform_int_distribution<char32_t> hiragana(U'ぁ', U'ん');
    std::uniform_int_distribution<char32_t> katakana(U'ァ', U'ヶ');
    const std::u32string kanji = U"日本語会議資料添付明日時間第室以上世話本文件名送信確認";
    std::uniform_int_distribution<std::size_t> kanjiPick(0, kanji.size() - 1);
    std::u32string text;
    while (text.size() < BodySize / 3) {
        for (int n = lineLength(random); n > 0; --n) {
            const int r = roll(random);
            if (r < 45)
                text += hiragana(random);
            else if (r < 80)
                text += kanji[kanjiPick(random)];
            else if (r < 90)
                text += katakana(random);
            else if (r < 94)
                text += U"、";
            else
                text += U" Pelmora POP3 ";
        }
        text += U"\r\n";
    }
    std::string utf8;
    for (const char32_t c : text) {
        if (c < 0x80) {
            utf8 += char(c);
        } else {
            utf8 += char(0xE0 | (c >> 12));
            utf8 += char(0x80 | ((c >> 6) & 0x3F));
            utf8 += char(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

// iconv at its leanest: into an output buffer made beforehand and kept. Returns the bytes written.
std::size_t Iconv(const std::string& text, const char* from, const char* to, std::string& output) {
    const iconv_t descriptor = ::iconv_open(to, from);
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no iconv");
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t result = ::iconv(descriptor, &in, &inLeft, &out, &outLeft);
    ::iconv(descriptor, nullptr, nullptr, &out, &outLeft);
    ::iconv_close(descriptor);
    if (result == static_cast<std::size_t>(-1))
        throw std::runtime_error("iconv failed");
    return output.size() - outLeft;
}

std::string Iconv(const std::string& text, const char* from, const char* to) {
    std::string output(4 * text.size() + 16, '\0');
    output.resize(Iconv(text, from, to, output));
    return output;
}

std::string& OutputBuffer() {
    static std::string output(4 * BodySize + 16, '\0');
    return output;
}

struct Charset {
    const char* mailName; // as the part's charset parameter names it
    const char* iconvName;
};

constexpr Charset kCharsets[] = {{"Shift_JIS", "CP932"},
                                 {"ISO-2022-JP", "ISO-2022-JP"},
                                 {"EUC-JP", "EUC-JP"},
                                 {"UTF-8", "UTF-8"}};

const std::string& Body(int charset) {
    static const std::string utf8 = MakeUtf8Body();
    static std::string bodies[std::size(kCharsets)];
    if (bodies[charset].empty())
        bodies[charset] = Iconv(utf8, "UTF-8", kCharsets[charset].iconvName);
    return bodies[charset];
}

TFormMain& Form() {
    static TFormMain* form = [] {
        auto* created = new TFormMain;
        if (!created->NkfGivesUtf8)
            throw std::runtime_error("the converter library beside the program gives no UTF-8");
        return created;
    }();
    return *form;
}

TTextLines Lines(std::string text) {
    TTextLines lines;
    lines.AddText(std::move(text));
    return lines;
}

// The thread's own processor time: the machine is shared, and waiting for a processor is no cost
// of either side.
struct Clock {
    using time_point = double; // milliseconds
    static time_point now() {
        timespec time;
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return double(time.tv_sec) * 1e3 + double(time.tv_nsec) / 1e6;
    }
};

void IconvAlone(benchmark::State& state) {
    const std::string& body = Body(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            Iconv(body, kCharsets[state.range(0)].iconvName, "UTF-8", OutputBuffer()));
    state.SetBytesProcessed(std::int64_t(state.iterations() * body.size()));
    state.SetLabel(kCharsets[state.range(0)].mailName);
}

// A single-part text message as the server sends it: the response's lines (header, empty line,
// body) and the body's bytes with the transfer encoding undone, which iconv converts alone.
struct Mail {
    const char* name;
    const char* iconvName;
    std::vector<std::string> lines;
    std::string decoded;
};

// The text in `iconvName`, a line at a time: ISO-2022-JP mail returns to ASCII before every line
// end, which one conversion of the whole text does not do.
std::vector<std::string> LinesIn(const char* iconvName) {
    static const std::string utf8 = MakeUtf8Body();
    std::vector<std::string> lines;
    const iconv_t descriptor = ::iconv_open(iconvName, "UTF-8");
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("no iconv");
    std::string output;
    for (std::size_t start = 0; start < utf8.size();) {
        const std::size_t end = utf8.find("\r\n", start);
        output.assign(4 * (end - start) + 16, '\0');
        char* in = const_cast<char*>(utf8.data() + start);
        std::size_t inLeft = end - start;
        char* out = output.data();
        std::size_t outLeft = output.size();
        if (::iconv(descriptor, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
            ::iconv(descriptor, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
            throw std::runtime_error("iconv failed");
        lines.emplace_back(output.data(), output.size() - outLeft);
        start = end + 2;
    }
    ::iconv_close(descriptor);
    return lines;
}

Mail EightBitMail(const char* name, const char* iconvName) {
    Mail mail{name, iconvName, {}, {}};
    mail.lines = {std::string("Content-Type: text/plain; charset=") + name,
                  "Content-Transfer-Encoding: 8bit", ""};
    for (std::string& line : LinesIn(iconvName)) {
        mail.decoded += line + "\r\n";
        mail.lines.push_back(std::move(line));
    }
    return mail;
}

// UTF-8 in quoted-printable: every byte above 0x7E escaped, lines of at most 76 characters.
Mail QuotedPrintableMail() {
    Mail mail = EightBitMail("UTF-8", "UTF-8");
    std::vector<std::string> lines(mail.lines.begin(), mail.lines.begin() + 3);
    lines[1] = "Content-Transfer-Encoding: quoted-printable";
    for (auto text = mail.lines.begin() + 3; text != mail.lines.end(); ++text)
        for (std::string& line : QuotedPrintableLines(*text))
            lines.push_back(std::move(line));
    mail.lines = std::move(lines);
    mail.name = "UTF-8 quoted-printable";
    return mail;
}

const Mail& MailNumbered(int number) {
    static const Mail mails[] = {EightBitMail("Shift_JIS", "CP932"),
                                 EightBitMail("EUC-JP", "EUC-JP"),
                                 EightBitMail("ISO-2022-JP", "ISO-2022-JP"),
                                 EightBitMail("UTF-8", "UTF-8"), QuotedPrintableMail()};
    return mails[number];
}

// The whole path a user waits for, from the response's lines to the text area's text: the
// parser (lines stored, transfer encoding undone, the library's conversion, display lines) and
// the body view's widget text; beside iconv alone converting the decoded body, both in every
// iteration so that the machine's load falls on both alike. setPlainText is left out.
void WholePathAgainstIconv(benchmark::State& state) {
    const Mail& mail = MailNumbered(int(state.range(0)));
    TFormMain& form = Form();
    // As the POP3 component is when the window shows UTF-8: every text part goes to the window.
    SilentParserHost host("/nonexistent/",
                          [&form](std::string_view bytes, const std::string& charset, bool html) {
                              return form.TextForDisplay(bytes, charset, html);
                          });
    TMailMessage message;
    TMessageParser parser(host, message);
    double iconvTime = 0, pathTime = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(Iconv(mail.decoded, mail.iconvName, "UTF-8", OutputBuffer()));
        const Clock::time_point iconvDone = Clock::now();
        std::size_t next = 0;
        parser.ResetForFetch();
        parser.ParseMessage([&]() -> std::optional<std::string_view> {
            if (next < mail.lines.size())
                return mail.lines[next++];
            return std::nullopt;
        });
        const QString shown = form.BodyForDisplay(message.Body);
        benchmark::DoNotOptimize(shown.constData());
        const Clock::time_point done = Clock::now();
        iconvTime += iconvDone - start;
        pathTime += done - iconvDone;
    }
    const double n = double(state.iterations());
    state.counters["iconv_ms"] = iconvTime / n;
    state.counters["path_ms"] = pathTime / n;
    state.counters["ratio"] = pathTime / iconvTime;
    state.SetLabel(mail.name);
}

// The two steps of the path apart: the library's conversion, and the body view's widget text.
void LibraryConversion(benchmark::State& state) {
    const Charset& charset = kCharsets[state.range(0)];
    const std::string& body = Body(int(state.range(0)));
    TFormMain& form = Form();
    for (auto _ : state)
        benchmark::DoNotOptimize(form.TextForDisplay(body, charset.mailName, false));
    state.SetBytesProcessed(std::int64_t(state.iterations() * body.size()));
    state.SetLabel(charset.mailName);
}

void BodyViewText(benchmark::State& state) {
    const std::string& body = Body(3);
    const TTextLines lines = Lines(body);
    TFormMain& form = Form();
    for (auto _ : state)
        benchmark::DoNotOptimize(form.BodyForDisplay(lines));
    state.SetBytesProcessed(std::int64_t(state.iterations() * body.size()));
}

// The whole show of a 10 MB body: conversion, lines, the text area filled.
void ShowInTheTextArea(benchmark::State& state) {
    const Charset& charset = kCharsets[state.range(0)];
    const std::string& body = Body(int(state.range(0)));
    TFormMain& form = Form();
    form.show();
    for (auto _ : state) {
        form.Memo1->clear();
        const TTextLines lines = Lines(form.TextForDisplay(body, charset.mailName, false));
        form.Memo1->setPlainText(form.BodyForDisplay(lines));
        QCoreApplication::processEvents();
    }
    state.SetLabel(charset.mailName);
}

BENCHMARK(IconvAlone)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(WholePathAgainstIconv)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(LibraryConversion)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BodyViewText)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowInTheTextArea)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
