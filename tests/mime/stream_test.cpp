/*
 * Tests three TStream kinds through the shared Read, Write, Seek, Position and Size calls.
 * TFileStream works on files in a temp folder, with create and read-only modes; WriteLine adds CR
 * LF, and failures carry the file name and the system's reason. TMemoryStream grows a byte string
 * as it is written. TSpanStream reads a list of string runs as one read-only stream. FailureOf
 * captures the message raised by a lambda.
 */
#include "mime/file_stream.h"
#include "mime/memory_stream.h"
#include "mime/span_stream.h"
#include "platform/runtime.h"
#include "tests/support/failure_of.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

namespace {

// Reads in 1000-byte blocks until Read returns 0, so a zero return is taken to mean the end of the
// stream.
std::string ReadAll(TStream& stream) {
    std::string bytes;
    char block[1000];
    while (const std::size_t n = stream.Read(block, sizeof block))
        bytes.append(block, n);
    return bytes;
}

TEST(FileStream, WritesLinesWithCrLfAndReadsThemBack) {
    TempFolder folder;
    const auto path = folder / "lines.mme";
    {
        TFileStream file(path, TFileStream::TMode::fmCreate);
        file.WriteLine("first");
        file.WriteLine("");
        file.Write("tail");
        // 7 bytes for "first\r\n", plus 2 for the empty line, plus 4 for "tail", gives 13.
        EXPECT_EQ(file.Size(), 13);
        EXPECT_EQ(file.Position(), 13);
        // A created file reads back without being reopened.
        file.SetPosition(2);
        char two[2];
        ASSERT_EQ(file.Read(two, 2), 2u);
        EXPECT_EQ(std::string(two, 2), "rs");
    }
    // The writer's scope has closed, and the test expects all 13 bytes on disk when the file is
    // reopened.
    TFileStream file(path, TFileStream::TMode::fmOpenRead);
    EXPECT_EQ(file.Size(), 13);
    EXPECT_EQ(ReadAll(file), "first\r\n\r\ntail");
    EXPECT_EQ(file.Position(), 13);
}

TEST(FileStream, CreateReplacesAnExistingFile) {
    TempFolder folder;
    const auto path = folder / "a.txt";
    TempFolder::Write(path, "a longer old content");
    // The old 20-byte content must be gone, not just overwritten at its start; otherwise the file
    // would read "newonger old content".
    TFileStream(path, TFileStream::TMode::fmCreate).Write("new");
    EXPECT_EQ(TempFolder::Read(path), "new");
}

TEST(FileStream, ManySmallWritesKeepEveryByte) {
    TempFolder folder;
    const auto path = folder / "big.mme";
    std::string expected;
    {
        TFileStream file(path, TFileStream::TMode::fmCreate);
        // 100000 writes of varied length; every byte and each CR LF must come out in order.
        for (int i = 0; i < 100000; ++i) {
            const std::string line = std::to_string(i * 7919) + "QUJDREVG";
            file.WriteLine(line);
            expected += line + "\r\n";
        }
    }
    EXPECT_EQ(TempFolder::Read(path), expected);
}

TEST(FileStream, FailuresNameTheFileAndTheReason) {
    TempFolder folder;
    // The parent folder does not exist, so both modes fail with the same reason.
    const auto missing = folder / "no-such-folder" / "x.txt";
    EXPECT_EQ(FailureOf([&] { TFileStream(missing, TFileStream::TMode::fmCreate); }),
              "Cannot create file \"" + missing.string() + "\": No such file or directory");
    EXPECT_EQ(FailureOf([&] { TFileStream(missing, TFileStream::TMode::fmOpenRead); }),
              "Cannot open file \"" + missing.string() + "\": No such file or directory");

    const auto existing = folder / "read-only-use.txt";
    TempFolder::Write(existing, "x");
    TFileStream reading(existing, TFileStream::TMode::fmOpenRead);
    // Write and Flush share the lambda, so the test passes whichever call raises. Only the message
    // prefix is checked: rfind(..., 0) == 0 tests "starts with".
    EXPECT_EQ(FailureOf([&] {
                  reading.Write("y");
                  reading.Flush();
              }).rfind("Cannot write file \"" + existing.string() + "\"", 0),
              0u);
}

TEST(FileStream, AFullDiskIsRaisedNotSwallowed) {
    // Opening /dev/full succeeds, but writes to it fail with "No space left on device".
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "/dev/full is missing";
    TFileStream full("/dev/full", TFileStream::TMode::fmCreate);
    // This call does not raise; the failure must come from Flush.
    full.Write("buffered, not yet stored");
    EXPECT_EQ(FailureOf([&] { full.Flush(); }),
              "Cannot write file \"/dev/full\": No space left on device");
}

TEST(MemoryStream, ReadsWritesAndSeeksLikeAFile) {
    TMemoryStream memory("abcdef");
    EXPECT_EQ(memory.Position(), 0);
    EXPECT_EQ(memory.Size(), 6);
    // -2 from the end of 6 bytes is position 4, which reads "ef"; the next Read then returns 0.
    memory.Seek(-2, TSeekOrigin::soEnd);
    EXPECT_EQ(ReadAll(memory), "ef");
    char byte;
    EXPECT_EQ(memory.Read(&byte, 1), 0u);

    memory.SetPosition(2);
    memory.Write("XY");
    EXPECT_EQ(memory.Bytes(), "abXYef");
    // Writing past the end leaves zero bytes in the gap.
    memory.SetPosition(8);
    memory.Write("Z");
    EXPECT_EQ(memory.Bytes(), std::string("abXYef\0\0Z", 9));
    EXPECT_EQ(memory.Read(&byte, 1), 0u);

    EXPECT_EQ(FailureOf([&] { memory.Seek(-1, TSeekOrigin::soBeginning); }),
              "Stream seek before its beginning");
    memory.Clear();
    EXPECT_EQ(memory.Size(), 0);
    EXPECT_EQ(memory.Position(), 0);
}

TEST(SpanStream, ReadsItsRunsAsOneStreamAndSeeksBack) {
    const std::string first = "abc", second = "", third = "defgh", fourth = "ij";
    // Runs of 3, 0, 5 and 2 bytes give Size 10; the empty run adds nothing to a read.
    TSpanStream span({first, second, third, fourth});
    EXPECT_EQ(span.Size(), 10);
    char block[4];
    EXPECT_EQ(span.Read(block, 4), 4u) << "a read crosses from one run into the next";
    EXPECT_EQ(std::string(block, 4), "abcd");
    EXPECT_EQ(span.Position(), 4);
    EXPECT_EQ(ReadAll(span), "efghij");
    EXPECT_EQ(span.Read(block, 1), 0u);

    // The coder seeks back to just after the last line it used, then reads on from there.
    span.SetPosition(2);
    EXPECT_EQ(ReadAll(span), "cdefghij");
    // -3 from the end of 10 is position 7, so "hij" is read.
    span.Seek(-3, TSeekOrigin::soEnd);
    EXPECT_EQ(ReadAll(span), "hij");
    // A position past the end is accepted; Read then returns 0 and does not raise.
    span.SetPosition(20);
    EXPECT_EQ(span.Read(block, 1), 0u) << "beyond the end there is nothing";

    EXPECT_EQ(FailureOf([&] { span.Write("x"); }), "Stream is read-only");
    EXPECT_EQ(FailureOf([&] { span.Seek(-1, TSeekOrigin::soBeginning); }),
              "Stream seek before its beginning");
}

} // namespace
