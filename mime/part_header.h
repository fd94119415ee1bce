#pragma once
// What the display of a message needs from the header of the message or of one of its parts.

#include "mime/unfolded_header.h"

#include <string>

struct TPartHeader {
    std::string type = "text/plain"; // in lower case, without parameters (RFC 2045 5.2 default)
    std::string charset;             // as written; empty when not given
    std::string boundary;            // of a multipart
    std::string transferEncoding;    // as written, white space trimmed
    std::string fileName;            // in UTF-8 where it could be decoded; empty when none
    bool attachment = false;         // Content-Disposition: attachment

    bool IsMultipart() const { return type.starts_with("multipart/"); }
    bool IsHtml() const { return type == "text/html"; }
};

// The file name is Content-Disposition's filename, else Content-Type's name, each in RFC 2231
// form or with RFC 2047 encoded words.
TPartHeader ReadPartHeader(const TUnfoldedHeader& header);
