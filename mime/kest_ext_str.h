#pragma once
// The component family's string list and the event types of the POP3 component.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A plain list of 8-bit text lines.
class TExStringList : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;

    int Count() const { return static_cast<int>(size()); }
    void Add(std::string line) { push_back(std::move(line)); }
    void Clear() { clear(); }

    // Replaces the list with the text's lines. CR LF, LF and a lone CR each end a line; a last
    // line without a line end counts, a line end at the very end adds no empty line.
    void SetText(std::string_view text);
    // The text's lines, read as SetText reads them, after those the list holds.
    void AddText(std::string_view text);
    // The same over a file's bytes; a file that cannot be opened raises Exception.
    void LoadFromFile(const std::filesystem::path& path);
};

using TListEvent = std::function<void(int Msg, int Size)>;
using TVarFileNameEvent = std::function<void(std::string& FileName)>;
