// Files encoded by encoders no one here wrote, coreutils base64 and sharutils uuencode, must
// decode to their bytes exactly, read and written through files as message retrieval does.

#include "mime/file_stream.h"
#include "mime/kest_uu_processor.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

namespace {

// Lengths around every remainder modulo 3, a 76-column line (57 bytes), three such lines, and a
// few hundred kilobytes.
const std::size_t kLengths[] = {0,   1,   2,   3,   4,   5,   56,     57,     58,
                                59,  113, 114, 115, 170, 171, 172,    227,    228,
                                229, 230, 231, 684, 685, 686, 300000, 300001, 300002};

// Asks the shell whether the tool is on the path. std::system gives 0 only when command -v found
// it, and its output is discarded.
bool ToolExists(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command and gathers everything it writes to standard output. A failed popen gives
// an empty string. An exit status other than 0 fails the test, but the output read so far is still
// returned.
std::string Output(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string output;
    char block[65536];
    while (const std::size_t n = std::fread(block, 1, sizeof block, pipe))
        output.append(block, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
    return output;
}

// Puts a CR before every LF, so the tools' bare LF ends become CR LF as retrieval stores them; a
// CR already there would be doubled. The reservation leaves room for one CR per 38 bytes.
std::string WithCrLf(const std::string& text) {
    std::string lines;
    lines.reserve(text.size() + text.size() / 38);
    for (const char c : text) {
        if (c == '\n')
            lines += '\r';
        lines += c;
    }
    return lines;
}

// Seeded per call, so a given length and seed give the same bytes on every run and a failure can
// be repeated.
std::string RandomBytes(std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(length, '\0');
    for (char& c : bytes)
        c = static_cast<char>(byte(random));
    return bytes;
}

// Works through real files, Temp1.mme in and decoded.bin out, both overwritten for each case. The
// inner block closes the output stream before it is read back, while the input stays open until
// the return.
std::string DecodeFile(const TempFolder& folder, UUMethods method, const std::string& encoded) {
    TempFolder::Write(folder / "Temp1.mme", encoded);
    TFileStream in(folder / "Temp1.mme", TFileStream::TMode::fmOpenRead);
    {
        TFileStream out(folder / "decoded.bin", TFileStream::TMode::fmCreate);
        TKestUUProcessor coder(nullptr);
        coder.Method = method;
        coder.InputStream = &in;
        coder.OutputStream = &out;
        coder.Decode();
    }
    return TempFolder::Read(folder / "decoded.bin");
}

struct LineEnds {
    const char* name;
    bool crLf;
};
// Each encoded text is decoded twice: once as the tool wrote it and once with CR LF ends.
const LineEnds kLineEnds[] = {{"CR LF, as retrieval writes", true}, {"bare LF", false}};

TEST(CoderOracle, Base64FromCoreutils) {
    if (!ToolExists("base64"))
        GTEST_SKIP() << "coreutils base64 is not installed";
    TempFolder folder;
    for (const std::size_t length : kLengths) {
        // The seed is the length here and the length plus 1 in the uuencode test, so the two tests
        // use different bytes for the same length.
        const std::string original = RandomBytes(length, static_cast<unsigned>(length));
        TempFolder::Write(folder / "original.bin", original);
        const std::string encoded =
            Output("base64 -w 76 '" + (folder / "original.bin").string() + "'");
        for (const auto& ends : kLineEnds) {
            const std::string decoded =
                DecodeFile(folder, uuMime, ends.crLf ? WithCrLf(encoded) : encoded);
            EXPECT_TRUE(decoded == original)
                << length << " bytes, " << ends.name << ": got " << decoded.size() << " bytes";
        }
    }
}

TEST(CoderOracle, UuencodeFromSharutils) {
    if (!ToolExists("uuencode"))
        GTEST_SKIP() << "sharutils uuencode is not installed";
    TempFolder folder;
    for (const std::size_t length : kLengths) {
        const std::string original = RandomBytes(length, static_cast<unsigned>(length) + 1);
        TempFolder::Write(folder / "original.bin", original);
        // The begin line, the data, the backquote line and the end line.
        const std::string encoded =
            Output("uuencode '" + (folder / "original.bin").string() + "' report.pdf");
        // Only the start of the begin line is checked, so unexpected tool output stops here rather
        // than failing every decode.
        ASSERT_TRUE(encoded.starts_with("begin 6")) << encoded.substr(0, 40);
        for (const auto& ends : kLineEnds) {
            // Mail often carries a blank line after the end line, before the next separator.
            const std::string decoded =
                DecodeFile(folder, uuCode, (ends.crLf ? WithCrLf(encoded) : encoded) + "\r\n");
            EXPECT_TRUE(decoded == original)
                << length << " bytes, " << ends.name << ": got " << decoded.size() << " bytes";
        }
    }
}

} // namespace
