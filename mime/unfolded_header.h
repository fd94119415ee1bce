#pragma once
// A header's physical lines gathered into its fields, unfolded (RFC 5322 2.2.3): a line that
// begins with a blank or a tab continues the field above it, and unfolding removes only the
// line break between them, so every other character stays where it was.

#include <string>
#include <string_view>
#include <vector>

class TUnfoldedHeader {
public:
    // The next line, without its line end.
    void Add(std::string_view line);
    // The fields in order, each with its name; a continuation before any field is one itself.
    const std::vector<std::string>& Fields() const { return fields_; }

private:
    std::vector<std::string> fields_;
};

// The value of the field whose name (compared in any letter case) is `name`, from the field's
// first character after the colon, white space trimmed at both ends; the last such field wins.
// Empty when there is none.
std::string FieldBody(const TUnfoldedHeader& header, std::string_view name);
