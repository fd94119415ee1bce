/*
 * Builds the small benchmark messages, each with From, Subject, Message-ID and a fixed Date
 * header, a blank line and a one-line body, all with CR LF endings.
 */
#include "bench/numbered_messages.h"

std::vector<std::string> NumberedMessages(int count) {
    std::vector<std::string> messages;
    for (int n = 1; n <= count; ++n)
        messages.push_back("From: sender" + std::to_string(n) +
                           "@example.com\r\nSubject: message " + std::to_string(n) +
                           "\r\nMessage-ID: <" + std::to_string(n) +
                           "@bench>\r\nDate: Mon, 1 Jan 2024 00:00:00 +0000\r\n\r\nBody " +
                           std::to_string(n) + ".\r\n");
    return messages;
}
