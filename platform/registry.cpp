/*
 * Keeps each settings key as a text file of name=value lines under the user's configuration
 * folder. OpenCurrentUser maps the key path to a file, creates the file when it is absent, then
 * loads every line into lines_ and each well-formed "string:" or "dword:" entry into values_.
 * Reads look only at values_. A write rebuilds the file from lines_ with that value's line
 * replaced or appended, and replaces the file atomically. Only after that succeeds are lines_ and
 * values_ updated, so memory never runs ahead of the disk.
 */
#include "platform/registry.h"

#include "platform/runtime.h"
#include "platform/shift_jis.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

// These tags follow the "=" of a value line and give its type. A line with neither tag stays in
// lines_ but yields no value.
constexpr std::string_view kStringTag = "string:";
constexpr std::string_view kIntegerTag = "dword:";

// XDG_CONFIG_HOME is used when set and non-empty, else $HOME/.config. When neither variable gives
// a folder, OpenCurrentUser fails.
std::optional<std::filesystem::path> ConfigHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg);
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config";
    return std::nullopt;
}

// "\Software\n.okavo\Pelmora" -> n.okavo/Pelmora.conf: the Software level says nothing here.
std::filesystem::path KeyFile(std::string_view keyPath) {
    std::filesystem::path relative;
    std::size_t start = 0;
    // Splits the path on backslashes. start runs up to size() so that the last part is taken
    // without a trailing separator. Empty parts are skipped, such as the one before a leading
    // backslash; "Software" is skipped only as the first kept part. For example "\A\B" gives the
    // parts "", "A" and "B", which makes A/B.
    while (start <= keyPath.size()) {
        const std::size_t end = std::min(keyPath.find('\\', start), keyPath.size());
        const std::string_view part = keyPath.substr(start, end - start);
        if (!part.empty() && !(relative.empty() && part == "Software"))
            relative /= std::string(part);
        start = end + 1;
    }
    // ".conf" is added after any existing extension rather than replacing it: a last part "x.y"
    // gives the extension ".y.conf", so the file is x.y.conf.
    return relative.replace_extension(relative.extension().string() + ".conf");
}

// Strings are quoted; a byte outside printable ASCII, a quote and a backslash are escaped as
// \xHH, so the file stays plain ASCII whatever code page the value is in.
std::string QuoteString(const std::string& value) {
    std::string out = "\"";
    for (const unsigned char c : value) {
        // Printable ASCII other than a quote or a backslash is copied as is. Any other byte
        // becomes four characters; for example the byte 0x82 becomes \x82.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += char(c);
        } else {
            char escaped[5];
            // Five bytes hold the backslash, the x, two hex digits and the terminating null.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out + "\"";
}

// Reverses QuoteString. The text needs enclosing quotes, may hold no bare quote, and allows a
// backslash only before x and two hex digits. Anything else makes the whole value nullopt, so a
// damaged line reads as missing.
std::optional<std::string> UnquoteString(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            return std::nullopt;
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        // Both digits must lie inside the text and from_chars must consume both. So "\x4" at the
        // end fails, and so does "\x4G" (parsing stops after the 4).
        if (i + 3 >= text.size() || text[i + 1] != 'x' ||
            std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16).ptr !=
                text.data() + i + 4)
            return std::nullopt;
        out += char(value);
        // Skips the x and the first digit; the loop's ++i passes the second digit.
        i += 3;
    }
    return out;
}

// The whole text must be a base-10 int32. from_chars takes no leading blank or plus sign, and an
// out-of-range number gives result_out_of_range, so such lines read as missing.
std::optional<std::int32_t> ParseInteger(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Writes the whole file beside its final place, flushes it to disk, then renames it over the
// old one: readers see the old file or the new one, never a part.
bool ReplaceFileAtomically(const std::filesystem::path& file, const std::string& content) {
    // The temporary lies in the same folder, so the rename stays within one file system. O_TRUNC
    // drops what an earlier failed attempt left behind.
    const std::filesystem::path temporary = file.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A single write that comes up short counts as a failure.
    bool ok = ::write(fd, content.data(), content.size()) == ssize_t(content.size());
    // fsync and close still run after a failed write, so the descriptor is always closed; each
    // result is folded into ok.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // The rename swaps the file in one step. On any failure the temporary is removed and the old
    // file stays as it was.
    if (ok && ::rename(temporary.c_str(), file.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace

TRegistryKey::TRegistryKey(std::filesystem::path file)
    : file_(std::move(file)) {}

std::optional<TRegistryKey> TRegistryKey::OpenCurrentUser(std::string_view keyPath) {
    const auto home = ConfigHome();
    if (!home)
        return std::nullopt;
    TRegistryKey key(*home / KeyFile(keyPath));

    std::error_code error;
    // Errors here are ignored; a folder that could not be made shows up as the failed file
    // creation below.
    std::filesystem::create_directories(key.file_.parent_path(), error);
    if (!std::filesystem::exists(key.file_, error)) {
        // The new file holds only a comment naming the key. keyPath already starts with a
        // backslash, so "\Software\X" gives "# HKEY_CURRENT_USER\Software\X".
        if (!ReplaceFileAtomically(key.file_, "# HKEY_CURRENT_USER" + std::string(keyPath) + "\n"))
            return std::nullopt;
    }

    std::ifstream in(key.file_);
    std::string line;
    // Every line, including comments and damaged lines, is kept so that a later write can
    // reproduce it. The name ends at the first "=". When a name appears twice, its last valid line
    // wins in values_.
    while (std::getline(in, line)) {
        key.lines_.push_back(line);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos)
            continue;
        const std::string name = line.substr(0, equals);
        const std::string_view text = std::string_view(line).substr(equals + 1);
        if (text.starts_with(kStringTag)) {
            if (auto value = UnquoteString(text.substr(kStringTag.size())))
                key.values_[name] = std::move(*value);
        } else if (text.starts_with(kIntegerTag)) {
            if (auto value = ParseInteger(text.substr(kIntegerTag.size())))
                key.values_[name] = *value;
        }
    }
    return key;
}

// An empty result cannot tell a missing value from a stored empty string.
std::string TRegistryKey::ReadString(const std::string& name) const {
    const auto found = values_.find(name);
    if (found == values_.end())
        return {};
    if (const auto* text = std::get_if<std::string>(&found->second))
        return *text;
    throw Exception(FormatMessage(ShiftJis(u8"'%s' のデータ型が不正です"), name));
}

// Unlike ReadString, this never throws: a string stored under the name also gives nullopt.
std::optional<std::int32_t> TRegistryKey::ReadInteger(const std::string& name) const {
    const auto found = values_.find(name);
    if (found == values_.end())
        return std::nullopt;
    if (const auto* number = std::get_if<std::int32_t>(&found->second))
        return *number;
    return std::nullopt;
}

void TRegistryKey::WriteString(const std::string& name, const std::string& value) {
    Write(name, value);
}

void TRegistryKey::WriteInteger(const std::string& name, std::int32_t value) {
    Write(name, value);
}

void TRegistryKey::Write(const std::string& name, Value value) {
    // For example, name "Port" with the value 80 gives the line "Port=dword:80".
    std::string entry = name + '=';
    if (const auto* text = std::get_if<std::string>(&value))
        entry += std::string(kStringTag) + QuoteString(*text);
    else
        entry += std::string(kIntegerTag) + std::to_string(std::get<std::int32_t>(value));

    // The value's line takes the place of its first line; any later line of the same name goes.
    std::vector<std::string> lines;
    bool placed = false;
    for (const std::string& line : lines_) {
        // The match includes the "=", so writing "Port" leaves a line "PortX=..." alone.
        if (!line.starts_with(name + '=')) {
            lines.push_back(line);
        } else if (!placed) {
            lines.push_back(entry);
            placed = true;
        }
    }
    // A name not yet in the file is appended at its end.
    if (!placed)
        lines.push_back(entry);

    std::string content;
    for (const std::string& line : lines)
        content += line + '\n';
    // On failure lines_ and values_ keep their old contents, matching the file still on disk.
    if (!ReplaceFileAtomically(file_, content))
        throw Exception(FormatMessage(ShiftJis(u8"'%s' の設定に失敗しました"), name));
    lines_ = std::move(lines);
    values_[name] = std::move(value);
}
