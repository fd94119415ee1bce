#pragma once
// The window's edge: the core carries Shift-JIS (code page 932) bytes, widgets carry QString.
// Mail text that the converter library gave as UTF-8 crosses here as UTF-8.

#include "mime/text_lines.h"

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

QString ToWidgetText(std::string_view shiftJis);
std::string FromWidgetText(const QString& text);

// Mail text the converter library turned into UTF-8.
QString Utf8ToWidgetText(std::string_view utf8);

// Lines of well-formed UTF-8 without an escape, each followed by a line end, as widget text;
// nothing when a line is not well-formed UTF-8 (RFC 3629: no overlong forms, surrogates or code
// points above U+10FFFF) or holds ESC, as 7-bit JIS does. Bodies reach megabytes: this decodes in
// one pass, about twice as fast as the general decoder.
std::optional<QString> PlainUtf8Lines(const TTextLines& lines);

// Bytes shown as received (a header line): well-formed UTF-8 (RFC 6532) reads as UTF-8, anything
// else as Shift-JIS, so that raw 8-bit text is readable either way.
QString ReceivedToWidgetText(std::string_view bytes);
