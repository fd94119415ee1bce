#pragma once
// A stream over a file, buffered so that writing a large attachment a line or a few bytes at a
// time costs few system calls. Failures raise Exception naming the file and the system's reason.

#include "mime/stream.h"

#include <cstdio>
#include <filesystem>
#include <memory>

class TFileStream : public TStream {
public:
    enum class TMode {
        fmCreate,  // creates the file, replacing one of that name; reading back is allowed
        fmOpenRead // opens an existing file for reading only
    };

    TFileStream(const std::filesystem::path& path, TMode mode);
    // Buffered bytes are written out; a failure here can no longer be raised, so callers that
    // must know call Flush first.
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    using TStream::Write;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void Flush() override;

    const std::filesystem::path& FileName() const { return path_; }

private:
    enum class TLastOperation { none, read, write };

    // The C library wants a seek between reading and writing the same file.
    void Turn(TLastOperation next);
    [[noreturn]] void Fail(const char* what) const;

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_;
    TLastOperation last_ = TLastOperation::none;
};
