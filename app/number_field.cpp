/*
 * Reads a field's or label's text back through FromWidgetText and parses it with StrToInt.
 */
#include "app/number_field.h"

#include "app/display_codec.h"
#include "platform/runtime.h"

std::int32_t NumberIn(const QLineEdit* field) {
    return StrToInt(FromWidgetText(field->text()));
}

std::int32_t NumberIn(const QLabel* label) {
    return StrToInt(FromWidgetText(label->text()));
}
