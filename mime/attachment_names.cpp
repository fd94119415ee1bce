#include "mime/attachment_names.h"

#include "mime/attachment_files.h"

#include <algorithm>

namespace {

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Shift-JIS names may carry 0x5C ("\\") as the second byte of a character; that byte is no
// separator. "/" is never such a second byte.
bool IsShiftJisLead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsShiftJisTrail(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

std::size_t AfterLastSeparator(std::string_view name, TNameBytes bytes) {
    std::size_t after = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (bytes == TNameBytes::ShiftJis && IsShiftJisLead(byte) && i + 1 < name.size() &&
            IsShiftJisTrail(static_cast<unsigned char>(name[i + 1])))
            ++i;
        else if (byte == '/' || byte == '\\')
            after = i + 1;
    }
    return after;
}

// File systems take names of at most 255 bytes, and a longer one would fail the whole message;
// this leaves room for the "_k" of a name already taken.
constexpr std::size_t kMaxNameBytes = 240;
constexpr std::size_t kMaxExtensionBytes = 16;

// The bytes of the characters of `name` that end at most `limit` bytes in.
std::size_t CharacterBoundary(std::string_view name, std::size_t limit, TNameBytes bytes) {
    if (bytes == TNameBytes::Utf8) {
        while (limit > 0 && limit < name.size() &&
               (static_cast<unsigned char>(name[limit]) & 0xC0) == 0x80)
            --limit;
        return std::min(limit, name.size());
    }
    std::size_t i = 0;
    while (i < name.size()) {
        const bool pair = IsShiftJisLead(static_cast<unsigned char>(name[i])) &&
                          i + 1 < name.size() &&
                          IsShiftJisTrail(static_cast<unsigned char>(name[i + 1]));
        const std::size_t width = pair ? 2 : 1;
        if (i + width > limit)
            break;
        i += width;
    }
    return i;
}

// A name cut at a character to kMaxNameBytes, keeping its extension.
std::string Shortened(const std::string& name, TNameBytes bytes) {
    if (name.size() <= kMaxNameBytes)
        return name;
    const auto dot = name.rfind('.');
    const std::string extension =
        dot != std::string::npos && name.size() - dot <= kMaxExtensionBytes ? name.substr(dot)
                                                                            : std::string();
    const std::string_view base = std::string_view(name).substr(0, name.size() - extension.size());
    return std::string(
               base.substr(0, CharacterBoundary(base, kMaxNameBytes - extension.size(), bytes))) +
           extension;
}

} // namespace

std::string SafeAttachmentName(std::string_view name, TNameBytes bytes) {
    std::string kept;
    for (const char c : name)
        if (!IsControl(c))
            kept += c;
    // Both separators: the mail may come from any system, and either would lead out of the
    // folder on one of them.
    kept.erase(0, AfterLastSeparator(kept, bytes));
    if (kept.size() >= 2 && IsAsciiLetter(kept[0]) && kept[1] == ':')
        kept.erase(0, 2);
    kept = Shortened(kept, bytes);
    if (kept.empty() || kept == "." || kept == "..")
        return std::string(kFallbackAttachmentName);
    return kept;
}

std::string FreeAttachmentName(const std::string& folder, const std::string& name) {
    std::string candidate = name;
    for (int k = 1; EntryExists(folder + candidate); ++k)
        candidate = NumberedAttachmentName(name, k);
    return candidate;
}

std::string NumberedAttachmentName(const std::string& name, int k) {
    if (k == 0)
        return name;
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    return name.substr(0, dot) + "_" + std::to_string(k) + extension;
}
