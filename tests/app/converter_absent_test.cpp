// Built into folders where no usable converter library stands beside the program: none at all,
// or one that lacks a function. Either way the built-in converter is used.

#include "app/form_main.h"
#include "tests/support/temp_config_home.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(ConverterAbsent, TheBuiltInConverterIsUsedAndAnnounced) {
    TempConfigHome home;
    TFormMain form;
    EXPECT_FALSE(form.NkfAvailable);
    EXPECT_EQ(form.NkfVersion, "N/A");
    EXPECT_FALSE(form.NkfGivesUtf8);
    EXPECT_EQ(form.StatusText(), "nkf32.dll is not available. rudiraru ver. 1.4 is used instead.");
    form.CurrentFrom = "=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>";
    form.ShowFromSubject();
    EXPECT_EQ(form.edtFrom->text(), QStringLiteral("山田 <yamada@example.jp>"));
}

} // namespace
