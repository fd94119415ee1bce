#pragma once
// The window's edge: the core carries Shift-JIS (code page 932) bytes, widgets carry QString.
// Mail text that the converter library gave as UTF-8 crosses here as UTF-8.

#include <QString>
#include <string>
#include <string_view>

QString ToWidgetText(std::string_view shiftJis);
std::string FromWidgetText(const QString& text);

// Mail text the converter library turned into UTF-8.
QString Utf8ToWidgetText(std::string_view utf8);

// Bytes shown as received (a header line): well-formed UTF-8 (RFC 6532) reads as UTF-8, anything
// else as Shift-JIS, so that raw 8-bit text is readable either way.
QString ReceivedToWidgetText(std::string_view bytes);
