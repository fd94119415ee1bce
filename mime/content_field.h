#pragma once
// The value and parameters of a Content-Type or Content-Disposition field (RFC 2045 5.1,
// RFC 2183), with parameter values in RFC 2231's extended and continued forms.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TContentField {
    std::string value; // before the first ";", white space trimmed, in lower case
    // In order of appearance: the name in lower case, the value with its quotes and escapes
    // undone.
    std::vector<std::pair<std::string, std::string>> parameters;
};

// An unfolded field body (after the colon). Tolerant as mailers need: a bare value runs to the
// next ";", a quoted one to its closing quote or the end.
TContentField ParseContentField(std::string_view body);

// The first parameter of that name (lower case) as written; empty when there is none.
std::string Parameter(const TContentField& field, std::string_view name);

// The parameter as text in UTF-8: RFC 2231's name*= (charset'language'%XX...) or its sections
// name*0*=, name*1*=, name*0=, ... joined in order, else the plain name= with its RFC 2047
// encoded words decoded. A value whose charset iconv does not know, or whose bytes are not text
// in it, stays as written.
std::string DecodedParameter(const TContentField& field, std::string_view name);
