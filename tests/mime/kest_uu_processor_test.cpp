/*
 * Tests TKestUUProcessor, which decodes base64 (uuMime) or uuencoded (uuCode) text read line by
 * line from InputStream into bytes written to OutputStream. Decoded wires a pair of memory streams
 * to a fresh coder and returns what was written, and the case tables run through it. Other tests
 * check the default state, the decode tables, the 200-byte line window of ReadCodedLine, where
 * decoding starts and stops in the streams, the begin and end events, and failures.
 */
#include "mime/file_stream.h"
#include "mime/kest_uu_processor.h"
#include "mime/memory_stream.h"
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Both streams live in this frame and the coder holds only pointers to them, so the decode has to
// finish here.
std::string Decoded(UUMethods method, const std::string& input) {
    TMemoryStream in(input), out;
    TKestUUProcessor coder(nullptr);
    coder.Method = method;
    coder.InputStream = &in;
    coder.OutputStream = &out;
    coder.Decode();
    return out.Bytes();
}

struct DecodeCase {
    const char* name;
    std::string input;
    std::string output;
};

TEST(KestUUProcessor, StartsAsABase64CoderWithoutStreams) {
    TObject owner;
    TKestUUProcessor coder(&owner);
    EXPECT_EQ(coder.Owner(), &owner);
    EXPECT_EQ(coder.Method, uuMime);
    // The enum's numbers are checked as well, so reordering UUMethods shows up here.
    EXPECT_EQ(static_cast<int>(uuMime), 0);
    EXPECT_EQ(static_cast<int>(uuCode), 1);
    EXPECT_EQ(coder.InputStream, nullptr);
    EXPECT_EQ(coder.OutputStream, nullptr);
    EXPECT_FALSE(coder.OnBeginDecode || coder.OnEndDecode || coder.OnBeginEncode ||
                 coder.OnEndEncode);
}

TEST(KestUUProcessor, MimeDecodeTableAndUUValue) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // MimeDecodeTable starts at '+', so index c - '+' covers '+' through 'z'. Alphabet characters
    // map to their base64 value, '=' to 64, and every other character in that range to 127.
    for (int c = '+'; c <= 'z'; ++c) {
        const auto index = alphabet.find(static_cast<char>(c));
        const int expected = index != std::string::npos ? static_cast<int>(index)
                             : c == '='                 ? 64
                                                        : 127;
        EXPECT_EQ(MimeDecodeTable[c - '+'], expected) << static_cast<char>(c);
    }
    // UUValue gives a uuencode character's 6-bit value: blank and backquote both mean 0, and 'M'
    // gives 45, the byte count of a full line.
    EXPECT_EQ(UUValue(' '), 0);
    EXPECT_EQ(UUValue('`'), 0);
    EXPECT_EQ(UUValue('!'), 1);
    EXPECT_EQ(UUValue('_'), 63);
    EXPECT_EQ(UUValue('M'), 45);
}

TEST(KestUUProcessor, DecodesBase64Lines) {
    // A pad ends decoding after its group, so later lines are lost, but a line of exactly four
    // pads is skipped. A group of two characters gives nothing, and three unpadded characters give
    // two bytes. The alphabet case passes length 48 because its bytes begin with NUL.
    const DecodeCase cases[] = {
        {"two lines then an empty one", "QUJD\r\nQUJD\r\n\r\n", "ABCABC"},
        {"last group of the input gives all its bytes", "QUJD\r\nQUJD\r\n", "ABCABC"},
        {"a lone line", "QUJD\r\n", "ABC"},
        {"pad: one byte, no line after is decoded", "QQ==\r\nQUJD\r\n", "A"},
        {"one pad: two bytes", "QUI=\r\nQUJD\r\n", "AB"},
        {"pad-only line of four is passed over", "QUJD\r\n====\r\nQUJD\r\n", "ABCABC"},
        {"pad-only line of three ends decoding at once", "QUJD\r\n===\r\nQUJD\r\n", "ABC"},
        {"two characters yield nothing", "QQ\r\nQUJD\r\n", "ABC"},
        {"leading non-data characters are passed over", "-.QUJD\r\n", "ABC"},
        {"blanks between groups are passed over", " QUJD QUJD\r\n", "ABCABC"},
        {"unpadded last group of three gives two bytes", "QUI\r\n", "AB"},
        {"bare LF keeps the last character", "QUJD\nQUJD\n", "ABCABC"},
        {"last line without line end", "QUJD\r\nQUJD", "ABCABC"},
        {"empty input", "", ""},
        {"all of the alphabet",
         "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4v\r\n",
         std::string("\0\1\2\3\4\5\6\7\10\11\12\13\14\15\16\17\20\21\22\23\24\25\26\27"
                     "\30\31\32\33\34\35\36\37 !\"#$%&'()*+,-./",
                     48)},
        {"high bits", "/+/+\r\n", "\xff\xef\xfe"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decoded(uuMime, c.input), c.output) << c.name;
}

TEST(KestUUProcessor, DecodesUuencodedLines) {
    // A line's first character is its byte count through UUValue: '#' is 3, so "0V%T" gives "Cat";
    // '"' keeps only 2 of those bytes; '$' asks for a fourth byte, which comes from zero bits.
    // Nothing after an "end" line is decoded, and a bare "begin" is data whose 'b' counts 2 bytes.
    const DecodeCase cases[] = {
        {"a data line", "#0V%T\r\n", "Cat"},
        {"begin and end lines frame the data", "begin 644 cat.txt\r\n#0V%T\r\n`\r\nend\r\n", "Cat"},
        {"nothing after the end line is decoded", "#0V%T\r\n`\r\nend\r\n#0V%T\r\n", "Cat"},
        {"a blank zero-length line of three drops the next line",
         "#0V%T\r\n   \r\n#0V%T\r\n#0V%T\r\n", "CatCat"},
        {"a lone backquote is passed over by the length rule", "#0V%T\r\n`\r\n#0V%T\r\n", "CatCat"},
        {"stripped trailing blanks read as zero bits", "$0V%T\r\n", std::string("Cat\0", 4)},
        {"a short count takes only its bytes", "\"0V%T\r\n", "Ca"},
        {"bare LF keeps the last character", "#0V%T\n#0V%T\n", "CatCat"},
        {"last line without line end", "#0V%T", "Cat"},
        {"a text line that only starts like begin is data", "begin\r\n", "\x14r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decoded(uuCode, c.input), c.output) << c.name;
}

// A line is sought in a 200-byte window: when it holds no LF and more input follows, the line is
// the whole window and the next one starts 61 bytes after this one's start.
TEST(KestUUProcessor, ReadCodedLineWindow) {
    struct WindowCase {
        const char* name;
        std::string input;
        std::string line;
        std::int64_t next;
    };
    const std::string x198(198, 'x'), x199(199, 'x'), x300(300, 'x');
    // 198 characters plus CR LF fill the 200-byte window exactly, so the LF is found and only the
    // CR is dropped, and the next line starts at 200. With 199 characters the LF lies outside the
    // window, so the line is all 200 bytes, ending in that CR, and the stream goes back to 61.
    const WindowCase cases[] = {
        {"198 characters and CR LF fit", x198 + "\r\nQ", x198, 200},
        {"199 characters and CR LF do not", x199 + "\r\nQ", x199 + "\r", 61},
        {"a long line without LF", x300, std::string(200, 'x'), 61},
        {"a bare LF drops no character", "abc\nQ", "abc", 4},
        {"only the CR before the LF goes", "a\rb\r\r\nQ", "a\rb\r", 6},
        {"the last line without LF is the rest", "abc", "abc", 3},
        {"a window that ends with the input is the rest", std::string(200, 'y'),
         std::string(200, 'y'), 200},
        {"nothing left", "", "", 0},
    };
    for (const auto& c : cases) {
        TMemoryStream in(c.input);
        TKestUUProcessor coder(nullptr);
        coder.InputStream = &in;
        // ReadCodedLine needs only the input stream, and it returns the line without its LF or the
        // one CR right before the LF.
        EXPECT_EQ(coder.ReadCodedLine(), c.line) << c.name;
        EXPECT_EQ(in.Position(), c.next) << c.name;
    }
}

TEST(KestUUProcessor, AnOverLongLineIsReadAgainFrom61BytesOn) {
    // Windows at 0 and 61 give 150 bytes each; the rest from 122 on, 142 characters, has its LF
    // in the window and gives 35 groups and one byte from the two characters left.
    const std::string line(264, 'A');
    // Each 'A' has value 0, so every decoded byte is NUL. A full window of 200 characters is 50
    // groups, or 150 bytes.
    EXPECT_EQ(Decoded(uuMime, line + "\r\n"), std::string(150 + 150 + 106, '\0'));
}

TEST(KestUUProcessor, DecodeStartsAndStopsWhereTheStreamsStand) {
    TMemoryStream in("skipped\r\nQQ==\r\nQUJD\r\n"), out("kept");
    // Position 9 is just past "skipped\r\n", so that line is never read, and output position 4
    // puts the decoded byte after "kept". The pad line "QQ==\r\n" then ends at 15.
    in.SetPosition(9);
    out.SetPosition(4);
    TKestUUProcessor coder(nullptr);
    coder.InputStream = &in;
    coder.OutputStream = &out;
    coder.Decode();
    EXPECT_EQ(out.Bytes(), "keptA");
    // The input is left after the line whose pad ended the decoding.
    EXPECT_EQ(in.Position(), 15);
}

TEST(KestUUProcessor, DecodeEventsFrameEveryDecode) {
    for (const UUMethods method : {uuMime, uuCode}) {
        TMemoryStream in("QQ==\r\nQQ==\r\n"), out;
        TKestUUProcessor coder(nullptr);
        std::vector<std::string> calls;
        // The encode events are set as well, to show that Decode fires neither of them.
        coder.OnBeginEncode = [&](TObject*) {
            calls.push_back("begin encode");
        };
        coder.OnEndEncode = [&](TObject*) {
            calls.push_back("end encode");
        };
        coder.OnBeginDecode = [&](TObject* sender) {
            EXPECT_EQ(sender, &coder);
            // An empty output at the begin event shows it fires before any byte is written.
            EXPECT_EQ(out.Size(), 0);
            calls.push_back("begin decode");
        };
        coder.OnEndDecode = [&](TObject* sender) {
            EXPECT_EQ(sender, &coder);
            // Every byte is in the output by the time the end is told.
            EXPECT_GT(out.Size(), 0);
            calls.push_back("end decode");
        };
        coder.Method = method;
        coder.InputStream = &in;
        coder.OutputStream = &out;
        coder.Decode();
        EXPECT_EQ(calls, (std::vector<std::string>{"begin decode", "end decode"})) << method;
    }
}

TEST(KestUUProcessor, AFailedWriteEndsDecodeWithTheFailure) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "/dev/full is missing";
    TMemoryStream in("QUJD\r\n");
    // Writes to /dev/full fail for lack of space, so the first decoded bytes cannot be written.
    // The failure must leave Decode as an Exception, and OnEndDecode must not fire.
    TFileStream full("/dev/full", TFileStream::TMode::fmCreate);
    TKestUUProcessor coder(nullptr);
    bool ended = false;
    coder.OnEndDecode = [&](TObject*) {
        ended = true;
    };
    coder.InputStream = &in;
    coder.OutputStream = &full;
    EXPECT_THROW(coder.Decode(), Exception);
    EXPECT_FALSE(ended);
}

TEST(KestUUProcessor, DecodeWithoutStreamsRaises) {
    TMemoryStream stream;
    TKestUUProcessor coder(nullptr);
    // Decode raises when either stream is missing, whichever of the two is set.
    coder.InputStream = &stream;
    EXPECT_THROW(coder.Decode(), Exception);
    coder.InputStream = nullptr;
    coder.OutputStream = &stream;
    EXPECT_THROW(coder.Decode(), Exception);
}

} // namespace
