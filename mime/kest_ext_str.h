#pragma once
// The component family's string list and the event types of the POP3 component.

#include <functional>
#include <string>
#include <vector>

// A plain list of 8-bit text lines.
class TExStringList : public std::vector<std::string> {
public:
    using std::vector<std::string>::vector;

    int Count() const { return static_cast<int>(size()); }
    void Add(std::string line) { push_back(std::move(line)); }
    void Clear() { clear(); }
};

using TListEvent = std::function<void(int Msg, int Size)>;
using TVarFileNameEvent = std::function<void(std::string& FileName)>;
