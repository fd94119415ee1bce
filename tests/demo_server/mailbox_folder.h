#pragma once
// Reads a mailbox kept as files: every "*.eml" file of a folder, in the order of their names,
// one message each.

#include <filesystem>
#include <string>
#include <vector>

// One message file with CR LF line ends, as it travels: the file may keep plain LF. Throws
// std::runtime_error when it cannot be read.
std::string LoadMailFile(const std::filesystem::path& file);

// The messages with CR LF line ends, as they travel: the files may keep plain LF. Throws
// std::runtime_error when the folder or a file cannot be read.
std::vector<std::string> LoadMailboxFolder(const std::filesystem::path& folder);
