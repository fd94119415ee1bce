#pragma once
// The component family's byte stream: what the coder reads encoded lines from and writes decoded
// bytes to, and what the POP3 component writes a part's lines through.

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes at the position and moves past them; fewer only at the end.
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes every byte at the position or raises Exception.
    virtual void Write(const void* buffer, std::size_t count) = 0;
    // Moves the position and returns it.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;
    // Hands buffered bytes to the medium, so that a failure to store them is raised here.
    virtual void Flush() {}

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }

    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }
    // A text line as mail carries it: the text, then CR LF.
    void WriteLine(std::string_view text);

protected:
    // Where a seek lands in a stream held in memory; raises Exception before the beginning.
    static std::size_t SeekTarget(std::size_t position, std::size_t size, std::int64_t offset,
                                  TSeekOrigin origin);
};
