#include "mime/attachment_files.h"

#include "platform/runtime.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h> // renameat2
#include <sys/stat.h>
#include <unistd.h>

bool EntryExists(const std::string& path) {
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0;
}

std::unique_ptr<TFileStream> CreateReplacing(const std::string& path) {
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
        ::unlink(path.c_str()); // a failure shows in the exclusive create below
    // O_EXCL refuses any entry, a link included, so nothing outside the folder is written. The
    // stream then opens the plain file made here.
    const int made =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (made < 0) {
        const int error = errno;
        throw Exception("Cannot create file \"" + path + "\": " + std::strerror(error));
    }
    ::close(made);
    return std::make_unique<TFileStream>(path, TFileStream::TMode::fmCreate);
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}
