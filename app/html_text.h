#pragma once
// HTML mail as plain text, through Qt's own HTML import.

#include <string>
#include <string_view>

// The text of a UTF-8 HTML document: markup gone, entities decoded, paragraphs and line breaks
// kept as line ends, non-breaking spaces as blanks, images left out. UTF-8 again.
std::string PlainTextOfHtml(std::string_view html);
