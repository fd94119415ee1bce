#include "mime/attachment_names.h"

#include "mime/attachment_files.h"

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
    if (kept.empty() || kept == "." || kept == "..")
        return std::string(kFallbackAttachmentName);
    return kept;
}

std::string FreeAttachmentName(const std::string& folder, const std::string& name) {
    const auto dot = name.rfind('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    std::string candidate = name;
    for (int k = 1; EntryExists(folder + candidate); ++k)
        candidate = base + "_" + std::to_string(k) + extension;
    return candidate;
}
