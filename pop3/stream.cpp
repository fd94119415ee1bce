/*
 * Writes the text, then a CR LF pair, as one protocol line.
 */
#include "stream.h"

void TStream::WriteLine(std::string_view text) {
    Write(text);
    Write("\r\n", 2);
}
