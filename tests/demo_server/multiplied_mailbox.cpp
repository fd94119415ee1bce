/*
 * Builds a long mailbox by appending numbered copies of the samples. Each copy walks its sample's
 * header line by line, replacing the Message-ID and numbering the Subject, and keeps the body byte
 * for byte.
 */
#include "tests/demo_server/multiplied_mailbox.h"

namespace {

// Rewrites the header of one copy line by line; the body stays as it is.
std::string Copy(const std::string& sample, std::size_t number) {
    const std::size_t headerEnd = sample.find("\r\n\r\n");
    if (headerEnd == std::string::npos)
        return sample;
    std::string copy;
    bool inSubject = false;
    // The loop stops after the header's last line; the body is appended from headerEnd + 2, so the
    // blank line between them appears once.
    for (std::size_t at = 0; at <= headerEnd;) {
        const std::size_t end = sample.find("\r\n", at);
        const std::string line = sample.substr(at, end - at);
        at = end + 2;
        const bool continued = line.starts_with(' ') || line.starts_with('\t');
        // The number goes after the Subject's last physical line (RFC 5322 §2.2.3 folding).
        if (inSubject && !continued)
            copy.insert(copy.size() - 2, " #" + std::to_string(number));
        inSubject = line.starts_with("Subject:") || (inSubject && continued);
        if (line.starts_with("Message-ID:"))
            copy += "Message-ID: <copy-" + std::to_string(number) + "@demo.pelmora.invalid>\r\n";
        else
            copy += line + "\r\n";
    }
    if (inSubject)
        copy.insert(copy.size() - 2, " #" + std::to_string(number));
    return copy + sample.substr(headerEnd + 2);
}

} // namespace

std::vector<std::string> Multiplied(const std::vector<std::string>& samples, std::size_t count) {
    std::vector<std::string> messages = samples;
    // Copy n + 1 takes sample n mod the sample count: with 3 samples and count 5, messages 4 and 5
    // copy samples 0 and 1. An empty sample list gives an empty mailbox.
    for (std::size_t n = messages.size(); !samples.empty() && n < count; ++n)
        messages.push_back(Copy(samples[n % samples.size()], n + 1));
    return messages;
}
