/*
 * Decodes base64 or uuencoded attachment lines from InputStream into OutputStream. A
 * TCodedLineReader yields the coded lines, and DecodeMimeLine or DecodeUULine decodes each one
 * straight into a 64 KiB buffer. That buffer is written to the output whenever less than one
 * line's room is left, and once more at the end, followed by a flush.
 */
#include "mime/kest_uu_processor.h"

#include "mime/coded_line_reader.h"
#include "platform/runtime.h"

#include <memory>

namespace {

// Collects decoded bytes and hands them to the output stream in large blocks.
class TDecodedBytes {
public:
    explicit TDecodedBytes(TStream& output)
        : output_(output)
        , buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kSize)) {}

    // Room for the bytes of one line.
    std::uint8_t* Room() {
        // Passing before decoding, not after, matters because the decoder gets only a pointer, so
        // at least kMaxDecodedLine free bytes must follow it.
        if (kSize - used_ < kMaxDecodedLine)
            Pass();
        return buffer_.get() + used_;
    }
    // end is one past the decoder's last written byte; used_ becomes its offset, so the next Room
    // continues right after it.
    void Took(std::uint8_t* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    void Finish() {
        Pass();
        output_.Flush();
    }

private:
    static constexpr std::size_t kSize = 64 * 1024;

    void Pass() {
        output_.Write(buffer_.get(), used_);
        used_ = 0;
    }

    TStream& output_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
};

} // namespace

void TKestUUProcessor::RequireStreams() const {
    if (InputStream == nullptr || OutputStream == nullptr)
        throw Exception("Decode needs both InputStream and OutputStream");
}

void TKestUUProcessor::Decode() {
    RequireStreams();
    if (OnBeginDecode)
        OnBeginDecode(this);
    // A Method other than uuMime or uuCode decodes nothing, yet both events still fire.
    if (Method == uuMime)
        DecodeMimeStream();
    else if (Method == uuCode)
        DecodeUUStream();
    if (OnEndDecode)
        OnEndDecode(this);
}

void TKestUUProcessor::DecodeMimeStream() {
    RequireStreams();
    TCodedLineReader lines(*InputStream);
    TDecodedBytes bytes(*OutputStream);
    bool lastLine = false;
    // The do-while asks for at least one line even when the input is already at its end.
    do {
        const TMimeLineResult line = DecodeMimeLine(lines.Next(), bytes.Room());
        bytes.Took(line.end);
        lastLine = line.lastLine;
    } while (!lastLine && !lines.AtEnd());
    lines.Release();
    bytes.Finish();
}

void TKestUUProcessor::DecodeUUStream() {
    RequireStreams();
    TCodedLineReader lines(*InputStream);
    TDecodedBytes bytes(*OutputStream);
    bool ended = false;
    do {
        const TUULineResult line = DecodeUULine(lines.Next(), bytes.Room());
        bytes.Took(line.end);
        // A zero-length line uses up the following line too; decoding stops only if that line is
        // the end line, otherwise it goes on.
        if (line.kind == TUULineKind::zeroLength) {
            // The line after the zero-length line is dropped; it normally is the end line.
            ended = IsUUEndLine(lines.Next());
        }
        ended = ended || line.kind == TUULineKind::endLine;
    } while (!ended && !lines.AtEnd());
    lines.Release();
    bytes.Finish();
}

std::string TKestUUProcessor::ReadCodedLine() {
    // Only InputStream is needed here, so RequireStreams, which also wants OutputStream, is not
    // used.
    if (InputStream == nullptr)
        throw Exception("ReadCodedLine needs an InputStream");
    TCodedLineReader lines(*InputStream);
    std::string line(lines.Next());
    lines.Release();
    return line;
}
