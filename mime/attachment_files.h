#pragma once
// Creating and moving the files of a message's parts without ever writing through a symbolic
// link planted in the attachment folder.

#include "mime/file_stream.h"

#include <memory>
#include <string>

// Whether anything has this name, a symbolic link included (it is not followed).
bool EntryExists(const std::string& path);

// A new, empty file for writing and reading back. Whatever was there under that name (a file,
// a link: the entry itself, never its target) is replaced. Raises Exception when it cannot be
// created.
std::unique_ptr<TFileStream> CreateReplacing(const std::string& path);

// Renames a file; never replaces an existing entry. Returns false when it did not happen.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);
