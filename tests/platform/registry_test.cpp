/*
 * Tests TRegistryKey, which keeps a registry key as a text settings file under the temporary
 * configuration home that TempConfigHome sets up for each test. Values are stored as
 * name=type:value lines, strings quoted with escapes and dwords in decimal; reading takes the last
 * line for a name and treats damaged lines as absent. A write rewrites only its own line through a
 * temporary file beside the settings file, and failures raise Exception with a message naming the
 * value.
 */
#include "platform/registry.h"
#include "platform/runtime.h"
#include "platform/shift_jis.h"
#include "tests/support/temp_config_home.h"

#include <gtest/gtest.h>

namespace {

// Key path with backslash separators; its first folder is n.okavo, which
// AKeyThatCannotBeCreatedDoesNotOpen blocks with a plain file.
constexpr const char* kKey = "\\Software\\n.okavo\\Pelmora";

TEST(Registry, OpeningCreatesTheKeyFile) {
    TempConfigHome home;
    // Opening alone creates the file; values that are absent read back as an empty string and as
    // an empty integer result.
    const auto key = TRegistryKey::OpenCurrentUser(kKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->FilePath(), home.SettingsFile());
    EXPECT_TRUE(std::filesystem::exists(home.SettingsFile()));
    EXPECT_EQ(key->ReadString("hostname"), "");
    EXPECT_FALSE(key->ReadInteger("port"));
}

TEST(Registry, ValuesKeepTheirTypesAcrossOpenings) {
    TempConfigHome home;
    {
        auto key = TRegistryKey::OpenCurrentUser(kKey);
        key->WriteString("hostname", "pop.example.com");
        // Bytes that are not ASCII survive, and so do quotes and backslashes.
        key->WriteString("userid", "\x82\xA0\"q\\ \x01");
        key->WriteInteger("port", 995);
        key->WriteInteger("viewtype", -1);
    }
    const auto key = TRegistryKey::OpenCurrentUser(kKey);
    EXPECT_EQ(key->ReadString("hostname"), "pop.example.com");
    EXPECT_EQ(key->ReadString("userid"), "\x82\xA0\"q\\ \x01");
    EXPECT_EQ(key->ReadInteger("port"), 995);
    EXPECT_EQ(key->ReadInteger("viewtype"), -1);
    // The file is plain ASCII, one value a line.
    const std::string text = home.ReadSettings();
    EXPECT_NE(text.find("hostname=string:\"pop.example.com\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("port=dword:995\n"), std::string::npos) << text;
    // Every byte must be printable ASCII or a newline, so the non-ASCII and control bytes in
    // userid have to be stored escaped.
    for (const unsigned char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << text;
}

TEST(Registry, AWriteChangesOnlyItsOwnLine) {
    TempConfigHome home;
    // The file holds a comment, an \x escape, a name the program does not know and a duplicate
    // port line.
    home.WriteSettings(
        "# kept by hand\nhostname=string:\"\\x61bc\"\nport=dword:110\nfuture=dword:1\n"
        "port=dword:7\n");
    auto key = TRegistryKey::OpenCurrentUser(kKey);
    EXPECT_EQ(key->ReadInteger("port"), 7) << "the last line of a name counts";
    key->WriteInteger("port", 995);
    // Writing port keeps the comment and the unknown line, replaces the first port line in place
    // and drops the later duplicate.
    EXPECT_EQ(home.ReadSettings(), "# kept by hand\nhostname=string:\"\\x61bc\"\nport=dword:995\n"
                                   "future=dword:1\n");
    // The escape \x61 stands for 'a', so the stored text reads back as abc.
    EXPECT_EQ(TRegistryKey::OpenCurrentUser(kKey)->ReadString("hostname"), "abc");
}

TEST(Registry, AValueOfAnotherTypeIsRefusedOrUnreadable) {
    TempConfigHome home;
    home.WriteSettings("hostname=dword:5\nport=string:\"110\"\n");
    const auto key = TRegistryKey::OpenCurrentUser(kKey);
    try {
        // Reading a dword as a string throws with the name in the message, while reading a string
        // as an integer only gives no value.
        key->ReadString("hostname");
        ADD_FAILURE() << "a number read as text";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, ShiftJis(u8"'hostname' のデータ型が不正です"));
    }
    EXPECT_FALSE(key->ReadInteger("port"));
}

TEST(Registry, DamagedLinesReadAsMissingValues) {
    TempConfigHome home;
    // Each line is damaged in one way: an unclosed quote, a letter in a number, no type, a name of
    // control bytes, an escape with one hex digit, an empty name; only viewtype is whole.
    home.WriteSettings("hostname=string:\"unterminated\nport=dword:12x\nviewtype=dword:1\n"
                       "garbage\n\x01\x02=\nuserid=string:\"a\\x4\"\n=dword:3\n");
    const auto key = TRegistryKey::OpenCurrentUser(kKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ReadString("hostname"), "");
    EXPECT_EQ(key->ReadString("userid"), "");
    EXPECT_FALSE(key->ReadInteger("port"));
    EXPECT_EQ(key->ReadInteger("viewtype"), 1);
}

TEST(Registry, AFailedWriteSaysWhichValueAndKeepsTheOldFile) {
    TempConfigHome home;
    auto key = TRegistryKey::OpenCurrentUser(kKey);
    key->WriteInteger("port", 110);
    // A folder where the temporary file goes makes the write fail, for root too.
    const auto blocker = home.SettingsFile().string() + ".tmp";
    std::filesystem::create_directory(blocker);
    try {
        key->WriteInteger("port", 995);
        ADD_FAILURE() << "write into a read-only folder succeeded";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message, ShiftJis(u8"'port' の設定に失敗しました"));
    }
    std::filesystem::remove(blocker);
    // The old value 110 survives, so a failed write leaves the settings file as it was.
    EXPECT_EQ(TRegistryKey::OpenCurrentUser(kKey)->ReadInteger("port"), 110);
}

TEST(Registry, AKeyThatCannotBeCreatedDoesNotOpen) {
    TempConfigHome home;
    // A plain file stands where the key's folder would go.
    std::ofstream(home.Root() / "n.okavo") << "not a folder";
    // Creating the folder fails on the file, so opening gives an empty result instead of throwing.
    EXPECT_FALSE(TRegistryKey::OpenCurrentUser(kKey));
}

} // namespace
