#pragma once
// One retrieved message, as the POP3 component fills it from a "RETR n" response.

#include "mime/kest_ext_str.h"
#include "mime/raw_lines.h"
#include "mime/text_lines.h"

#include <string>

class TMailMessage {
public:
    TExStringList Header;      // top-level header lines, the empty line that ends it included
    TRawLines RawBody;         // every line after the header, line ends removed
    TTextLines Body;           // the display text
    TExStringList Attachments; // names of the extracted files, without the folder
    std::string ContentType;
    std::string From;
    std::string Subject;
    std::string MessageId;
    std::string Boundary; // multipart separator text; empty for a single-part message
};
