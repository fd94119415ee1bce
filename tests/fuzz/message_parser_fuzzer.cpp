// The message parser fed a whole retrieved message from memory: header, multipart split and
// part extraction into a temporary attachment folder, as the window asks (single parts shown as
// they are) and with single parts extracted, each with text passed on as bytes and as text. Every
// name a part gives must stay inside that folder: after each input the folder above it must hold
// the folder alone.

#include "mime/kest_ext_str.h"
#include "mime/message_parser.h"
#include "platform/runtime.h"
#include "tests/support/silent_parser_host.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

std::string ShownAsItStands(std::string_view bytes, const std::string&, bool) {
    return std::string(bytes);
}

struct Folders {
    fs::path root;
    fs::path attach;
};

const Folders& TheFolders() {
    static const Folders folders = [] {
        // In memory where the system offers it: a disk busy with other work can take longer to
        // create and remove an input's files than the time an input may take.
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "pelmora-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        // Two levels, so a name that climbs out of the attachment folder lands where it shows.
        Folders made{fs::path(pattern) / "outer", fs::path(pattern) / "outer" / "attach"};
        fs::create_directories(made.attach);
        return made;
    }();
    return folders;
}

// The response lines as the component hands them over: line end gone.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Folders& folders = TheFolders();
    const std::vector<std::string_view> lines =
        Lines(std::string_view(reinterpret_cast<const char*>(data), size));
    // Every reading writes into the same folder, so the later ones also meet names already
    // taken. Text is read as bytes for the window, and as text the host converts.
    for (const int reading : {0, 1, 2, 3}) {
        SilentParserHost host(folders.attach.string() + "/",
                              (reading & 2) != 0 ? ShownAsItStands : nullptr);
        host.parse = (reading & 1) != 0;
        TMailMessage message;
        TMessageParser parser(host, message);
        parser.ResetForFetch();
        std::size_t next = 0;
        try {
            parser.ParseMessage([&]() -> std::optional<std::string_view> {
                if (next < lines.size())
                    return lines[next++];
                return std::nullopt;
            });
        } catch (const Exception&) {
            // Refusing a broken message is fine; crashing or escaping the folder is not.
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folders.root))
        if (entry.path() != folders.attach)
            std::abort();
    for (const fs::directory_entry& entry : fs::directory_iterator(folders.attach))
        fs::remove_all(entry.path());
    return 0;
}
