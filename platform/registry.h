#pragma once
// Settings keys under HKEY_CURRENT_USER, kept as one human-readable file per key under
// $XDG_CONFIG_HOME (default ~/.config). "\Software\n.okavo\Pelmora" is the file
// n.okavo/Pelmora.conf there. Every write replaces the file atomically, so a crash never
// leaves half a file; a damaged line reads as a missing value. A write changes only the line of
// its own value: comments, other values and lines this program does not know stay as they are.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class TRegistryKey {
public:
    // Opens the key with full access, creating it when it does not exist yet. Empty when the
    // key can be neither found nor created.
    static std::optional<TRegistryKey> OpenCurrentUser(std::string_view keyPath);

    // A missing value reads as empty text; a value of another type raises
    // Exception "'<name>' のデータ型が不正です".
    std::string ReadString(const std::string& name) const;
    // A missing value, or one stored with another type, is unreadable: empty.
    std::optional<std::int32_t> ReadInteger(const std::string& name) const;

    // A value that cannot be stored raises Exception "'<name>' の設定に失敗しました".
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, std::int32_t value);

    const std::filesystem::path& FilePath() const { return file_; }

private:
    using Value = std::variant<std::string, std::int32_t>;

    explicit TRegistryKey(std::filesystem::path file);
    void Write(const std::string& name, Value value);

    std::filesystem::path file_;
    std::vector<std::string> lines_;
    std::map<std::string, Value> values_;
};
