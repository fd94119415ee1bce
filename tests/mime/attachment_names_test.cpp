/*
 * Checks how attachment names taken from mail become file names and files on disk.
 * SafeAttachmentName keeps only the last path part, drops control bytes, falls back to text.tmp
 * when nothing usable is left, and cuts long names at a character boundary. FreeAttachmentName,
 * CreateReplacing and MoveWithoutReplacing then run in a temporary folder, including against
 * symbolic links that point outside it. Each test is a table of rows checked in a loop, with the
 * row's name printed on a failure.
 */
#include "mime/attachment_files.h"
#include "mime/attachment_names.h"
#include "platform/runtime.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// Builds multi-byte names of a known character count, so the expected cut can be counted in whole
// characters.
std::string Repeated(const std::string& piece, int count) {
    std::string all;
    for (int i = 0; i < count; ++i)
        all += piece;
    return all;
}

// The rows pin a 240-byte limit. 236 letters plus .txt make 240 and stay, while 300 letters keep
// 236. A 3-byte UTF-8 character fits 78 times before .pdf (234 + 4 = 238), because a 79th would
// reach 241. In Shift-JIS, a plus 117 two-byte characters plus .txt is 239, and one more would be
// 241. With 300 e's the extension is not kept apart, so the name is cut as plain bytes to 2 + 238
// = 240.
TEST(SafeAttachmentName, LongNamesAreCutAtACharacterWithTheirExtension) {
    const std::string mi = "\xE8\xA6\x8B";     // one character in UTF-8
    const std::string miShiftJis = "\x8C\xA9"; // and in Shift-JIS
    const struct {
        const char* name;
        std::string given;
        TNameBytes bytes;
        std::string kept;
    } cases[] = {
        {"240 bytes stay", std::string(236, 'a') + ".txt", TNameBytes::Utf8,
         std::string(236, 'a') + ".txt"},
        {"ASCII cut", std::string(300, 'a') + ".txt", TNameBytes::Utf8,
         std::string(236, 'a') + ".txt"},
        {"UTF-8 cut before a character that would not fit", Repeated(mi, 100) + ".pdf",
         TNameBytes::Utf8, Repeated(mi, 78) + ".pdf"},
        {"Shift-JIS cut between characters", "a" + Repeated(miShiftJis, 150) + ".txt",
         TNameBytes::ShiftJis, "a" + Repeated(miShiftJis, 117) + ".txt"},
        {"a long extension is no extension", "a." + std::string(300, 'e'), TNameBytes::Utf8,
         "a." + std::string(238, 'e')},
    };
    // The second argument decides which encoding tells where a character ends.
    for (const auto& c : cases)
        EXPECT_EQ(SafeAttachmentName(c.given, c.bytes), c.kept) << c.name;
}

// Only the part after the last slash, backslash or drive colon is kept. Control bytes, NUL among
// them, go before the rest is judged, so a dot, a control byte and a dot become two dots and are
// refused. An empty, single-dot or two-dot remainder becomes text.tmp. A 0x5C that is the second
// byte of a Shift-JIS character is not a separator. A slash after a lead byte still cuts, and a
// lead byte at the end is kept.
TEST(SafeAttachmentName, HostileNamesStayInsideTheFolder) {
    const struct {
        const char* name;
        std::string given;
        std::string kept;
    } cases[] = {
        {"plain name unchanged", "report.pdf", "report.pdf"},
        {"parent steps dropped", "../../x", "x"},
        {"absolute path dropped", "/etc/passwd", "passwd"},
        {"drive and backslash dropped", "C:\\x", "x"},
        {"backslash parent dropped", "..\\x", "x"},
        {"drive-relative name", "c:x", "x"},
        {"mixed separators", "a/b\\c/d.txt", "d.txt"},
        {"empty name", "", "text.tmp"},
        {"dot", ".", "text.tmp"},
        {"dot dot", "..", "text.tmp"},
        {"folder only", "dir/", "text.tmp"},
        {"dot dot after a folder", "a/..", "text.tmp"},
        {"drive only", "C:", "text.tmp"},
        {"control characters dropped", "a\tb\r\nc\x7f.txt", "abc.txt"},
        {"NUL dropped", std::string("a\0b.txt", 7), "ab.txt"},
        {"control characters cannot hide a dot dot", ".\x01.", "text.tmp"},
        {"Shift-JIS character ending in 0x5C kept", "\x95\x5c.txt", "\x95\x5c.txt"},
        {"backslash after a Shift-JIS character cuts", "\x95\x5c\\x", "x"},
        {"slash is never a Shift-JIS second byte", "\x95/x", "x"},
        {"lead byte at the end", "x\x95", "x\x95"},
        {"colon later in the name kept", "ab:c", "ab:c"},
        {"three dots are a plain name", "...", "..."},
    };
    // Called with one argument, yet the Shift-JIS rows expect second bytes to be honoured.
    for (const auto& c : cases)
        EXPECT_EQ(SafeAttachmentName(c.given), c.kept) << c.name;
}

// path is the folder with a trailing separator, so a test names an entry by appending to it. It
// must be declared after folder, since members are initialised in declaration order.
class AttachmentFiles : public ::testing::Test {
protected:
    TempFolder folder;
    const std::string path = (folder / "").string();
};

TEST_F(AttachmentFiles, FreeNameNeverNamesAnExistingEntry) {
    TempFolder::Write(folder / "a.txt", "1");
    TempFolder::Write(folder / "a_1.txt", "2");
    TempFolder::Write(folder / "report", "3");
    TempFolder::Write(folder / "report_1", "4");
    TempFolder::Write(folder / "x.tar.gz", "5");
    std::filesystem::create_symlink("/nonexistent/target", folder / "dangling.txt");
    const struct {
        const char* name;
        std::string given;
        std::string free;
    } cases[] = {
        {"free name unchanged", "b.txt", "b.txt"},
        {"k counts past taken names", "a.txt", "a_2.txt"},
        {"name without a dot gets a suffix", "report", "report_2"},
        {"split at the last dot", "x.tar.gz", "x.tar_1.gz"},
        {"a dangling link counts as taken", "dangling.txt", "dangling_1.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FreeAttachmentName(path, c.given), c.free) << c.name;
}

// A symbolic link planted under the target name must be replaced by a new file. Writing through
// the link would change the file outside the folder.
TEST_F(AttachmentFiles, CreateReplacesAPlantedLinkNotItsTarget) {
    TempFolder outside;
    TempFolder::Write(outside / "victim", "precious");
    std::filesystem::create_symlink(outside / "victim", folder / "Temp1.mme");
    {
        // The block ends the stream before the bytes are read back.
        const auto stream = CreateReplacing(path + "Temp1.mme");
        stream->Write("new");
        stream->Flush();
    }
    EXPECT_EQ(TempFolder::Read(outside / "victim"), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "Temp1.mme"));
    EXPECT_EQ(TempFolder::Read(folder / "Temp1.mme"), "new");
}

TEST_F(AttachmentFiles, CreateReplacesAFileAndRefusesAFolder) {
    TempFolder::Write(folder / "old", "old bytes");
    // The returned stream is a temporary that ends with this statement, before the file is read
    // back.
    CreateReplacing(path + "old")->Write("x");
    EXPECT_EQ(TempFolder::Read(folder / "old"), "x");

    std::filesystem::create_directory(folder / "dir");
    // A folder under the name raises Exception and is left in place.
    EXPECT_THROW(CreateReplacing(path + "dir"), Exception);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "dir"));
}

TEST_F(AttachmentFiles, MoveNeverReplaces) {
    TempFolder outside;
    TempFolder::Write(outside / "victim", "precious");
    std::filesystem::create_symlink(outside / "victim", folder / "link");
    TempFolder::Write(folder / "from", "part");
    TempFolder::Write(folder / "taken", "kept");

    // Both a link, even one to a file outside, and a plain file at the target make the move fail,
    // and both are left untouched. Only a free name takes the file, after which the source name is
    // gone.
    EXPECT_FALSE(MoveWithoutReplacing(path + "from", path + "link"));
    EXPECT_FALSE(MoveWithoutReplacing(path + "from", path + "taken"));
    EXPECT_EQ(TempFolder::Read(folder / "taken"), "kept");
    EXPECT_EQ(TempFolder::Read(outside / "victim"), "precious");
    EXPECT_TRUE(MoveWithoutReplacing(path + "from", path + "to"));
    EXPECT_EQ(TempFolder::Read(folder / "to"), "part");
    EXPECT_FALSE(EntryExists(path + "from"));
}

} // namespace
