#include "mime/file_stream.h"

#include "platform/runtime.h"

#include <cerrno>
#include <cstring>
#include <stdio.h> // fseeko, ftello: 64-bit file positions

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::string Reason(int error) {
    return std::strerror(error);
}

} // namespace

TFileStream::TFileStream(const std::filesystem::path& path, TMode mode)
    : path_(path) {
    // "e": the descriptor is not inherited by programs started later.
    file_ = std::fopen(path.c_str(), mode == TMode::fmCreate ? "w+be" : "rbe");
    if (file_ == nullptr) {
        const int error = errno;
        throw Exception(
            std::string(mode == TMode::fmCreate ? "Cannot create file \"" : "Cannot open file \"") +
            path.string() + "\": " + Reason(error));
    }
    buffer_ = std::make_unique_for_overwrite<char[]>(kBufferSize);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
}

TFileStream::~TFileStream() {
    std::fclose(file_);
}

void TFileStream::Fail(const char* what) const {
    throw Exception(std::string("Cannot ") + what + " file \"" + path_.string() +
                    "\": " + Reason(errno));
}

void TFileStream::Turn(TLastOperation next) {
    if (last_ != next && last_ != TLastOperation::none && ::fseeko(file_, 0, SEEK_CUR) != 0)
        Fail("seek in");
    last_ = next;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    Turn(TLastOperation::read);
    const std::size_t n = std::fread(buffer, 1, count, file_);
    if (n < count && std::ferror(file_))
        Fail("read");
    return n;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
    Turn(TLastOperation::write);
    // One thread owns the stream: the stdio lock taken per call would only cost time, twice a
    // line when a part is written.
    if (::fwrite_unlocked(buffer, 1, count, file_) != count)
        Fail("write");
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    // Asking where we are needs no seek, and a seek would throw away the read-ahead.
    if (!(offset == 0 && whence == SEEK_CUR)) {
        if (::fseeko(file_, offset, whence) != 0)
            Fail("seek in");
        last_ = TLastOperation::none;
    }
    const off_t position = ::ftello(file_);
    if (position < 0)
        Fail("seek in");
    return position;
}

std::int64_t TFileStream::Size() {
    const std::int64_t here = Position();
    const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return end;
}

void TFileStream::Flush() {
    if (std::fflush(file_) != 0)
        Fail("write");
}
