#pragma once
// Viewing a message again extracts its parts again. A part that is already in the folder byte
// for byte, under the name it asked for or one of its numbered names, is kept there once
// instead of piling up copies.

#include <optional>
#include <string>

// `chosen` was just written under `folder` as the free name of the series of `wanted` (wanted,
// wanted_1, ...). When an earlier regular file of that series holds the same bytes, removes
// `chosen` and returns that file's name. Symbolic links are neither compared nor followed.
std::optional<std::string> KeepEarlierCopy(const std::string& folder, const std::string& wanted,
                                           const std::string& chosen);
