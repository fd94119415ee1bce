// Mail beyond code page 932 on the real window with the converter library that gives UTF-8:
// From, Subject and body in Unicode (emoji, Chinese, Korean, symbols), text parts in any charset,
// HTML as plain text, and raw 8-bit header lines readable in the header view.

#include "app/display_codec.h"
#include "tests/app/window_session.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Copies the bytes of a u8 literal unchanged into a std::string. In C++20 such literals are
// char8_t and do not convert on their own, so every raw header, body line and expected UTF-8
// result below goes through here.
std::string Utf8(std::u8string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// Each test gets a new TempConfigHome and a new TFormMain. The home is declared first, so it is
// constructed before the form and destroyed after it.
class WindowUnicodeTest : public ::testing::Test {
protected:
    // Every expectation in this fixture holds characters that Shift-JIS lacks, so a form whose
    // converter does not give UTF-8 stops the test here instead of failing case after case.
    void SetUp() override { ASSERT_TRUE(form.NkfGivesUtf8) << "the library beside the program"; }

    TempConfigHome home;
    TFormMain form;
};

// Each raw value goes into both the Subject and the display part of From. The address appended to
// From must come out untouched, so one decoded string checks both fields.
TEST_F(WindowUnicodeTest, FromAndSubjectShowEveryCharacterTheMailHolds) {
    const struct {
        const char* name;
        std::string raw;
        QString shown;
    } cases[] = {
        {"emoji and a check mark in UTF-8",
         "=?UTF-8?B?44K744O844Or6ZaL5YKs5Lit8J+OieKckw==?=", QStringLiteral("セール開催中🎉✓")},
        {"Q-encoded UTF-8",
         "=?utf-8?Q?=E6=97=A5=E6=9C=AC_=F0=9F=98=80?=", QStringLiteral("日本 😀")},
        {"adjacent B and Q words lose the blank between them",
         "=?UTF-8?B?5pel5pys?= =?UTF-8?Q?=E8=AA=9E?=", QStringLiteral("日本語")},
        {"Chinese in GB2312", "=?gb2312?B?vPLM5dbQzsQ=?=", QStringLiteral("简体中文")},
        {"Korean in ks_c_5601-1987", "=?ks_c_5601-1987?B?x9Gxub7u?=", QStringLiteral("한국어")},
        {"ISO-2022-JP with a circled digit", "=?ISO-2022-JP?B?GyRCLSEbKEI=?=", QStringLiteral("①")},
        {"raw UTF-8 in the header", Utf8(u8"返信: 会議 🎉"), QStringLiteral("返信: 会議 🎉")},
        {"a broken word stays as written", "=?UTF-8?B?5pel*?= x",
         QStringLiteral("=?UTF-8?B?5pel*?= x")},
    };
    for (const auto& c : cases) {
        form.CurrentFrom = c.raw + " <a@example.jp>";
        form.CurrentSubject = c.raw;
        // ShowFromSubject reads CurrentFrom and CurrentSubject, so both are set before it on every
        // round.
        form.ShowFromSubject();
        EXPECT_EQ(form.edtSubject->text(), c.shown) << c.name;
        EXPECT_EQ(form.edtFrom->text(), c.shown + QStringLiteral(" <a@example.jp>")) << c.name;
    }
}

// With the flag cleared, the form takes the converter's output as Shift-JIS. 日本 survives, and the
// emoji, which has no Shift-JIS form, becomes 〓.
TEST_F(WindowUnicodeTest, WithoutUtf8TheLibraryKeepsTheShiftJisContract) {
    form.NkfGivesUtf8 = false;
    form.CurrentSubject = "=?UTF-8?B?5pel5pys8J+YgA==?="; // 日本😀
    form.CurrentFrom = "a@example.jp";
    form.ShowFromSubject();
    EXPECT_EQ(form.edtSubject->text(), QStringLiteral("日本〓"));
}

// TextForDisplay takes a part's raw bytes, its declared charset and an HTML flag, and returns
// UTF-8 bytes. A named charset is followed. An empty or wrong one leaves the text to be detected,
// as the us-ascii case shows with UTF-8 input. For HTML, tags vanish, paragraph ends and br become
// line breaks, and named and numeric entities are decoded.
TEST_F(WindowUnicodeTest, ATextPartIsShownByItsCharsetAndHtmlAsPlainText) {
    // The expected UTF-8 for the first case's Shift-JIS bytes, with the half-width katakana and
    // the circled digit included.
    const std::string japanese = Utf8(u8"お世話になっております。ｱｲｳ①");
    const struct {
        const char* name;
        std::string bytes;
        std::string charset;
        bool html;
        std::string shown;
    } cases[] = {
        {"Shift_JIS with half-width katakana",
         "\x82\xa8\x90\xa2\x98\x62\x82\xc9\x82\xc8\x82\xc1"
         "\x82\xc4\x82\xa8\x82\xe8\x82\xdc\x82\xb7\x81\x42"
         "\xb1\xb2\xb3\x87\x40",
         "Shift_JIS", false, japanese},
        {"UTF-8 with emoji", Utf8(u8"Sale 🎉 ✓ 中文 한국어"), "utf-8", false,
         Utf8(u8"Sale 🎉 ✓ 中文 한국어")},
        {"ISO-8859-1", "caf\xe9", "ISO-8859-1", false, Utf8(u8"café")},
        {"no charset: detected", "\x1b$BF|K\\\x1b(B", "", false, Utf8(u8"日本")},
        {"a wrong charset: detected", Utf8(u8"日本"), "us-ascii", false, Utf8(u8"日本")},
        {"a charset parameter with a blank is no option", Utf8(u8"日本"), "utf-8 -s", false,
         Utf8(u8"日本")},
        {"HTML: markup gone, paragraphs and breaks kept",
         "<html><body><p>Hello</p><p>line one<br>line two</p></body></html>", "UTF-8", true,
         "Hello\nline one\nline two"},
        {"HTML: entities decoded", "<p>&amp; &lt;b&gt; &eacute; &#x1F600; a&nbsp;b</p>", "UTF-8",
         true, Utf8(u8"& <b> é 😀 a b")},
        {"HTML in Shift_JIS", "<p>\x93\xfa\x96\x7b</p>", "Shift_JIS", true, Utf8(u8"日本")},
    };
    // The results are compared as std::string bytes, so any difference in line ending or trailing
    // text fails the case.
    for (const auto& c : cases)
        EXPECT_EQ(form.TextForDisplay(c.bytes, c.charset, c.html), c.shown) << c.name;
}

// BodyForDisplay has three paths, chosen by NkfAvailable and NkfGivesUtf8. The 7-bit JIS lines
// must give the same text on all of them. Only the emoji line differs: it is kept on the UTF-8
// path and turned into 〓 on the Shift-JIS one.
TEST_F(WindowUnicodeTest, TheBodyViewKeepsTheShiftJisPathWithoutUtf8) {
    const TTextLines jis = {"\x1b$BF|K\\\x1b(B", "ok"};
    const TTextLines emoji = {Utf8(u8"😀 ok")};
    const struct {
        const char* name;
        bool library;
        bool utf8;
        // This is empty for the built-in path, whose expectation is computed at run time from the
        // form's own conversion.
        QString emojiShown;
    } paths[] = {
        {"library, UTF-8", true, true, QStringLiteral("😀 ok\n")},
        {"library, Shift-JIS", true, false, QStringLiteral("〓 ok\n")},
        // As before: the built-in conversion of the lines joined by CR LF, through the codec.
        {"built-in", false, false, QString()},
    };
    for (const auto& c : paths) {
        form.NkfAvailable = c.library;
        form.NkfGivesUtf8 = c.utf8;
        // Each line ends with "\n", the last one too, so two lines give "日本\nok\n".
        EXPECT_EQ(form.BodyForDisplay(jis), QStringLiteral("日本\nok\n")) << c.name;
        // Because the expected text comes from the same chain, this case requires that
        // BodyForDisplay add nothing to it except the change from CR LF to "\n".
        const QString emojiShown = c.library
                                       ? c.emojiShown
                                       : ToWidgetText(form.ConvertBodyText(Utf8(u8"😀 ok\r\n")))
                                             .replace(QLatin1String("\r\n"), QLatin1String("\n"));
        EXPECT_EQ(form.BodyForDisplay(emoji), emojiShown) << c.name;
    }
}

// PlainUtf8Lines joins the lines, putting "\n" after each, only when every line is well-formed
// UTF-8 with no ESC byte; otherwise it returns nothing. Overlong forms, surrogates, values above
// U+10FFFF, cut sequences and stray continuation bytes are refused, while other control bytes
// pass. Some cases put ESC inside or after a run of eight ASCII bytes, so it must be caught
// wherever it sits.
TEST(DisplayCodec, PlainUtf8LinesDecodeAndAnythingElseIsRefused) {
    const struct {
        const char* name;
        std::string line;
        bool wellFormed;
    } cases[] = {
        {"ASCII longer than eight bytes", "Subject: a plain line of text", true},
        {"two-byte", Utf8(u8"café ü"), true},
        {"three-byte", Utf8(u8"日本語のメール、ｱｲｳ"), true},
        {"four-byte", Utf8(u8"🎉😀 and 𠮷"), true},
        {"the edges", Utf8(u8"߿ࠀ퟿�𐀀􏿿"), true},
        {"empty", "", true},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut at the end", "ab\xE6\x97", false},
        {"stray continuation", "a\x80", false},
        {"Shift-JIS", "\x93\xfa\x96\x7b", false},
        {"7-bit JIS", "\x1b$BF|K\\\x1b(B", false},
        {"an escape after eight bytes of ASCII", "plain text, then \x1b$B more", false},
        {"control characters beside ESC's value", "control \x01\x1a\x1c\x7f and more text", true},
        {"an escape among eight bytes of ASCII", "abc\x1b(Bdefgh", false},
    };
    for (const auto& c : cases) {
        // A second line "x" is always added, so each accepted case also checks the join: "café ü"
        // must become "café ü\nx\n".
        const std::optional<QString> shown = PlainUtf8Lines({c.line, "x"});
        ASSERT_EQ(shown.has_value(), c.wellFormed) << c.name;
        if (shown) {
            // fromStdString reads the bytes as UTF-8, so an accepted line must come back as
            // exactly its own characters.
            EXPECT_EQ(*shown, QString::fromStdString(c.line) + QStringLiteral("\nx\n")) << c.name;
        }
    }
}

// A message as a shop's newsletter sends it: UTF-8 words in the header, a raw UTF-8 and a raw
// Shift-JIS line, and a UTF-8 body with emoji.
PeerScript Newsletter(const std::string& command) {
    // Only RETR gets the body; the TOP 1 0 reply ends at the blank line. Both replies carry one
    // raw UTF-8 field and one raw 8-bit field beside the encoded From and Subject.
    const bool whole = command.starts_with("RETR");
    PeerScript script = {C(command),
                         S("+OK"),
                         S("From: =?UTF-8?B?5bGx55Sw5ZWG5bqX?= <shop@example.jp>"),
                         S("Subject: =?UTF-8?B?44K744O844Or6ZaL5YKs5Lit8J+OiQ==?="),
                         S(Utf8(u8"X-Note: 日本語 🎉")),
                         S("X-Old: \x93\xfa\x96\x7b"),
                         S("Content-Type: text/plain; charset=UTF-8"),
                         S("")};
    if (whole)
        script = script + PeerScript{S(Utf8(u8"本日限定セール 🎉")), S(Utf8(u8"✓ 中文 한국어"))};
    return script + PeerScript{S(".")};
}

// The script fixes the order of the exchange: login and STAT, then TOP and LIST for message 1,
// then RETR and RSET, then TOP and LIST once more. ScriptUsed at the end checks that all of it was
// consumed.
TEST(WindowUnicode, TheWindowShowsUnicodeMailThroughItsWidgets) {
    WindowSession session;
    const PeerScript script = Greeting() + Login() + Stat(1) + Newsletter("TOP 1 0") +
                              PeerScript{C("LIST 1"), S("+OK 1 400")} + Newsletter("RETR 1") +
                              Rset() + Newsletter("TOP 1 0") +
                              PeerScript{C("LIST 1"), S("+OK 1 400")};
    FakePeer peer(script);
    auto form = session.Open(peer.Port(), "viewtype=dword:1\n");
    // Without UTF-8 output, the emoji in every later expectation would be lost, so the session
    // stops here.
    ASSERT_TRUE(form->NkfGivesUtf8);
    form->btnLogin->click();
    EXPECT_EQ(form->edtFrom->text().trimmed(), QStringLiteral("山田商店 <shop@example.jp>"));
    EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("セール開催中🎉"));
    // startsWith allows more text after the body. On failure, the streamed memo text shows what
    // was there.
    EXPECT_TRUE(
        form->Memo1->toPlainText().startsWith(QStringLiteral("本日限定セール 🎉\n✓ 中文 한국어")))
        << form->Memo1->toPlainText().toStdString();

    // The header as received: words stay encoded, raw 8-bit lines are readable.
    form->miVOHeader->trigger();
    // The memo is split on "\n" so that contains matches each header line whole.
    const QStringList lines = form->Memo1->toPlainText().split(QLatin1Char('\n'));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Subject: =?UTF-8?B?44K744O844Or6ZaL5YKs5Lit8J+OiQ==?=")));
    EXPECT_TRUE(lines.contains(QStringLiteral("X-Note: 日本語 🎉")));
    EXPECT_TRUE(lines.contains(QStringLiteral("X-Old: 日本")));
    // Switching the memo to the header leaves the decoded Subject field as it was.
    EXPECT_EQ(form->edtSubject->text().trimmed(), QStringLiteral("セール開催中🎉"));
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
}

} // namespace
