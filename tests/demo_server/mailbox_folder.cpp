/*
 * Turns a folder of .eml files into message strings. The folder's regular .eml entries are
 * gathered and sorted by path, then each is read whole in binary and given CR LF line ends. A
 * folder or file that cannot be read becomes a std::runtime_error naming it.
 */
#include "tests/demo_server/mailbox_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // CR goes in only before an LF that lacks one, so lines already ending in CR LF stay as
        // they are: "a\nb\r\n" becomes "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

} // namespace

std::string LoadMailFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in && !in.eof())
        throw std::runtime_error("cannot read " + file.string());
    return WithCrLf(text);
}

std::vector<std::string> LoadMailboxFolder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code overload reports an unreadable folder through `error` instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".eml")
            files.push_back(entry.path());
    if (error)
        throw std::runtime_error("cannot read the mailbox folder " + folder.string() + ": " +
                                 error.message());
    std::sort(files.begin(), files.end());

    std::vector<std::string> messages;
    for (const auto& file : files)
        messages.push_back(LoadMailFile(file));
    return messages;
}
