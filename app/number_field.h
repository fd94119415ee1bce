#pragma once
// The numbers the window keeps as the text of its fields, parsed each time they are needed; text
// that does not parse raises EConvertError "'<text>' は整数ではありません".

#include <QLabel>
#include <QLineEdit>
#include <cstdint>

std::int32_t NumberIn(const QLineEdit* field);
std::int32_t NumberIn(const QLabel* label);
