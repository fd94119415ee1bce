#pragma once
// Names for the files a message's parts are written to. A name comes from the mail, so it is
// made harmless before it is joined to the attachment folder, and it never replaces a file.

#include <string>
#include <string_view>

// The name used when a part names no file, or names nothing usable.
inline constexpr std::string_view kFallbackAttachmentName = "text.tmp";

// How a name's bytes are to be read: as the window reads them without the converter library, or
// as UTF-8, where no byte of a character is a separator.
enum class TNameBytes { ShiftJis, Utf8 };

// Keeps the last path component of a name (after "/" or "\", a Shift-JIS character's second
// byte excepted), without a drive letter and without control characters, cut at a character to
// at most 240 bytes with its extension kept; "", "." and ".." give the fallback name.
std::string SafeAttachmentName(std::string_view name, TNameBytes bytes = TNameBytes::ShiftJis);

// The name itself when nothing of that name is in the folder, else the first free name
// base_k.extension (k = 1, 2, ...), split at the last "."; base_k for a name without ".". A
// symbolic link counts as something of that name, dangling or not.
std::string FreeAttachmentName(const std::string& folder, const std::string& name);
// The k-th name of that series: the name itself for k = 0, else base_k.extension.
std::string NumberedAttachmentName(const std::string& name, int k);
