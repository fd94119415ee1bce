#pragma once
// The window's edge: the core carries Shift-JIS (code page 932) bytes, widgets carry QString.

#include <QString>
#include <string>
#include <string_view>

QString ToWidgetText(std::string_view shiftJis);
std::string FromWidgetText(const QString& text);
