/*
 * Keeps a process-wide list of paths; removal unlinks each, then empties the list, so a later call
 * finds nothing.
 */
#include "mime/temporary_files.h"

#include <unistd.h>
#include <vector>

namespace {
std::vector<std::string>& Remembered() {
    static std::vector<std::string> paths;
    return paths;
}
} // namespace

void RememberTemporaryFile(std::string path) {
    Remembered().push_back(std::move(path));
}

void RemoveTemporaryFiles() {
    for (const std::string& path : Remembered())
        ::unlink(path.c_str());
    Remembered().clear();
}
