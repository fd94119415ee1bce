#pragma once
// Attachment bodies for message tests, made by encoders that are not ours: sharutils' uuencode
// and Qt's base64.

#include "tests/support/temp_folder.h"

#include <QByteArray>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

inline std::string RandomBytes(std::size_t count, unsigned seed = 20240611) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The lines of `uuencode` over the bytes, "begin" to "end", without line ends.
inline std::vector<std::string> UuencodedLines(const std::string& bytes, const std::string& name) {
    TempFolder scratch;
    TempFolder::Write(scratch / "in", bytes);
    const std::string run = "uuencode '" + (scratch / "in").string() + "' '" + name + "' > '" +
                            (scratch / "out").string() + "'";
    if (std::system(run.c_str()) != 0)
        throw std::runtime_error("cannot run uuencode");
    std::vector<std::string> lines;
    std::string all = TempFolder::Read(scratch / "out");
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\n', start);
        lines.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
}

// Base64 of the bytes in lines of 76 characters.
inline std::vector<std::string> Base64Lines(const std::string& bytes) {
    const QByteArray encoded =
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64();
    std::vector<std::string> lines;
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines.push_back(encoded.mid(at, 76).toStdString());
    return lines;
}

// Each line as a POP3 server sends it: one more "." in front of a line that begins with "."
// (RFC 1939, section 3).
inline std::vector<std::string> Stuffed(std::vector<std::string> lines) {
    for (std::string& line : lines)
        if (line.starts_with('.'))
            line.insert(0, ".");
    return lines;
}
