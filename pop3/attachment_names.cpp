/*
 * Turns an attachment name taken from a mail into a bare file name, and finds a name not yet taken
 * in the folder by numbering it.
 */
#include "attachment_names.h"

#include "attachment_files.h"

namespace {

bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string SafeAttachmentName(std::string_view name) {
    std::string kept;
    for (const char c : name)
        if (!IsControl(c))
            kept += c;
    // Both separators: the mail may come from any system, and either would lead out of the
    // folder on one of them.
    if (const auto last = kept.find_last_of("/\\"); last != std::string::npos)
        kept.erase(0, last + 1);
    // A drive prefix left after the separators are stripped goes too: "C:report.txt" becomes
    // "report.txt".
    if (kept.size() >= 2 && IsAsciiLetter(kept[0]) && kept[1] == ':')
        kept.erase(0, 2);
    // Empty, "." or ".." would name the folder itself or its parent, so the fallback name is used.
    if (kept.empty() || kept == "." || kept == "..")
        return std::string(kFallbackAttachmentName);
    return kept;
}

std::string FreeAttachmentName(const std::string& folder, const std::string& name) {
    // The extension starts at the last dot, so "a.tar.gz" numbers as "a.tar_1.gz". With no dot,
    // substr takes the whole name as base.
    const auto dot = name.rfind('.');
    const std::string base = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    std::string candidate = name;
    // The folder is joined to the name as is, so it must end in its separator. k counts from 1
    // until a name is free.
    for (int k = 1; EntryExists(folder + candidate); ++k)
        candidate = base + "_" + std::to_string(k) + extension;
    return candidate;
}
