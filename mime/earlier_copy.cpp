/*
 * Compares the freshly written file with each earlier name of its numbered series. It checks the
 * lstat size first, then the bytes in 64 KiB blocks, and deletes the new file when one matches.
 */
#include "mime/earlier_copy.h"

#include "mime/attachment_names.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsRegularFile(const std::string& path, off_t& size) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    size = status.st_size;
    return true;
}

bool SameBytes(const std::string& a, const std::string& b) {
    std::ifstream left(a, std::ios::binary);
    std::ifstream right(b, std::ios::binary);
    if (!left || !right)
        return false;
    char leftBlock[65536];
    char rightBlock[65536];
    // Zero bytes from both files in the same round means both ended together.
    for (;;) {
        left.read(leftBlock, sizeof leftBlock);
        right.read(rightBlock, sizeof rightBlock);
        const std::streamsize count = left.gcount();
        if (count != right.gcount() || !std::equal(leftBlock, leftBlock + count, rightBlock))
            return false;
        if (count == 0)
            return true;
    }
}

} // namespace

std::optional<std::string> KeepEarlierCopy(const std::string& folder, const std::string& wanted,
                                           const std::string& chosen) {
    off_t size = 0;
    // A chosen name that is not a regular file, a symbolic link included, is left alone.
    if (!IsRegularFile(folder + chosen, size))
        return std::nullopt;
    // Every name of the series before the free one was taken when it was chosen; a name the
    // handler gave instead ends the search at the first gap.
    for (int k = 0;; ++k) {
        const std::string earlier = NumberedAttachmentName(wanted, k);
        if (earlier == chosen)
            return std::nullopt;
        struct stat status;
        // A name of the series that does not exist marks a gap, so the search stops there.
        if (::lstat((folder + earlier).c_str(), &status) != 0)
            return std::nullopt;
        off_t earlierSize = 0;
        // Example: when chosen is the third name of the series, k=0 and k=1 check the first two.
        // The first of them equal in size and bytes is returned, and chosen is unlinked.
        if (IsRegularFile(folder + earlier, earlierSize) && earlierSize == size &&
            SameBytes(folder + earlier, folder + chosen)) {
            ::unlink((folder + chosen).c_str());
            return earlier;
        }
    }
}
