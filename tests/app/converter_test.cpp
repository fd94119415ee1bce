// The two converters behind From, Subject and body: the library found beside the program, and
// the built-in one, which must show the same text for the Japanese encodings both understand.

#include "app/application.h"
#include "app/form_main.h"
#include "platform/shift_jis.h"
#include "tests/support/temp_config_home.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <gtest/gtest.h>

namespace {

// Each test gets its own config home and main window, and the window has already decided at
// construction whether the converter library is available.
class ConverterTest : public ::testing::Test {
protected:
    TempConfigHome home;
    TFormMain form;
};

TEST_F(ConverterTest, TheLibraryBesideTheProgramIsFoundAndAnnounced) {
    EXPECT_TRUE(form.NkfAvailable);
    EXPECT_EQ(form.NkfVersion, "1.0");
    EXPECT_TRUE(form.NkfGivesUtf8);
    // NKF32_COPYRIGHT is a string literal macro, so adjacent-literal concatenation builds the
    // expected status line.
    EXPECT_EQ(form.StatusText(), "nkf32.dll version 1.0, " NKF32_COPYRIGHT);
}

// One header value as received, and the text the From and Subject fields must show after decoding.
struct HeaderCase {
    const char* name;
    std::string raw;
    QString shown;
};

// Mail as it arrives: encoded words in ISO-2022-JP (as Japanese mail writes them) and 7-bit
// JIS, EUC-JP and Shift-JIS bytes for bodies.
const HeaderCase kHeaders[] = {
    {"one word", "=?ISO-2022-JP?B?GyRCJCIbKEI=?=", QStringLiteral("あ")},
    {"lower-case charset", "=?iso-2022-jp?B?GyRCRnxLXDhsGyhC?=", QStringLiteral("日本語")},
    {"text around a word", "Re: =?ISO-2022-JP?B?GyRCJTUlJCVIGyhC?= (2)",
     QStringLiteral("Re: サイト (2)")},
    {"address after the name", "=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>",
     QStringLiteral("山田 <yamada@example.jp>")},
    {"a word of plain ASCII shows no escape", "=?ISO-2022-JP?B?YWJj?=", QStringLiteral("abc")},
    {"no word at all", "taro@example.com", QStringLiteral("taro@example.com")},
};

TEST_F(ConverterTest, BothConvertersShowTheSameFromAndSubject) {
    const struct {
        const char* name;
        bool library;
        bool utf8;
    } paths[] = {
        {" (library, UTF-8)", true, true},
        {" (library, Shift-JIS)", true, false},
        {" (built-in)", false, false},
    };
    // Every header case runs through three paths, forced by setting the two flags directly: the
    // library giving UTF-8, the library giving Shift-JIS, and the built-in converter.
    for (const auto& [path, library, utf8] : paths) {
        form.NkfAvailable = library;
        form.NkfGivesUtf8 = utf8;
        for (const auto& c : kHeaders) {
            // The same raw value goes into both From and Subject, so both fields must show the
            // same text.
            form.CurrentFrom = c.raw;
            form.CurrentSubject = c.raw;
            form.ShowFromSubject();
            EXPECT_EQ(form.edtFrom->text(), c.shown) << c.name << path;
            EXPECT_EQ(form.edtSubject->text(), c.shown) << c.name << path;
        }
    }
}

TEST_F(ConverterTest, OnlyTheFirstCharsetNameIsWrittenInCapitals) {
    // Only the first encoded word's charset is rewritten in capitals in the stored subject; the
    // second keeps its mixed case, and a From without an encoded word is left untouched.
    form.CurrentSubject = "=?iso-2022-jp?B?YWJj?= =?Iso-2022-Jp?B?ZGVm?=";
    form.CurrentFrom = "a@b";
    form.ShowFromSubject();
    EXPECT_EQ(form.CurrentSubject, "=?ISO-2022-JP?B?YWJj?= =?Iso-2022-Jp?B?ZGVm?=");
    EXPECT_EQ(form.CurrentFrom, "a@b");
}

TEST_F(ConverterTest, BothConvertersShowTheSameBody) {
    // The expected body is in Shift-JIS: every input encoding, through either converter, must come
    // out as exactly these bytes.
    const std::string sjis = ShiftJis(u8"こんにちは、世界。\r\n二行目です。\r\n");
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"7-bit JIS", "\x1b$B$3$s$K$A$O!\"@$3&!#\x1b(B\r\n\x1b$BFs9TL\\$G$9!#\x1b(B\r\n"},
        {"EUC-JP", "\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf\xa1\xa2\xc0\xa4\xb3\xa6\xa1\xa3\r\n"
                   "\xc6\xf3\xb9\xd4\xcc\xdc\xa4\xc7\xa4\xb9\xa1\xa3\r\n"},
        {"Shift-JIS", sjis},
    };
    for (const bool library : {true, false}) {
        form.NkfAvailable = library;
        for (const auto& c : cases)
            EXPECT_EQ(form.ConvertBodyText(c.body), sjis)
                << c.name << (library ? " (library)" : " (built-in)");
        // An empty body converts to an empty string on both paths.
        EXPECT_EQ(form.ConvertBodyText(""), "");
    }
}

TEST_F(ConverterTest, TheLibraryAlsoReadsUtf8) {
    ASSERT_TRUE(form.NkfAvailable);
    // Even with Shift-JIS output chosen, the library must still read UTF-8 encoded words and a
    // UTF-8 body.
    form.NkfGivesUtf8 = false;
    form.CurrentFrom = "=?UTF-8?B?5bGx55Sw?= <yamada@example.jp>";
    form.CurrentSubject = "=?utf-8?b?44GK55+l44KJ44Gb?=";
    form.ShowFromSubject();
    EXPECT_EQ(form.edtFrom->text(), QStringLiteral("山田 <yamada@example.jp>"));
    EXPECT_EQ(form.edtSubject->text(), QStringLiteral("お知らせ"));
    EXPECT_EQ(form.ConvertBodyText("\xe6\x97\xa5\xe6\x9c\xac\r\n"), ShiftJis(u8"日本\r\n"));
}

} // namespace
