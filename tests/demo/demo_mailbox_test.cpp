#include "tests/demo_server/mailbox_folder.h"

#include <gtest/gtest.h>

namespace {

std::string HeaderOf(const std::string& message) {
    const std::size_t end = message.find("\r\n\r\n");
    return end == std::string::npos ? "" : message.substr(0, end + 2);
}

bool Has(const std::string& header, const std::string& field) {
    return header.starts_with(field) || header.find("\r\n" + field) != std::string::npos;
}

bool EveryLineEndsWithCrLf(const std::string& message) {
    for (std::size_t at = message.find('\n'); at != std::string::npos;
         at = message.find('\n', at + 1))
        if (at == 0 || message[at - 1] != '\r')
            return false;
    return message.ends_with("\r\n");
}

// 7-bit JIS: 7-bit bytes, and ESC only to switch to JIS X 0208 (ESC $ B) or back to ASCII
// (ESC ( B).
bool IsSevenBitJis(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
        if (text[i] == '\x1b' && text.compare(i, 3, "\x1b$B") != 0 &&
            text.compare(i, 3, "\x1b(B") != 0)
            return false;
    }
    return true;
}

TEST(DemoMailbox, HoldsADozenWellFormedMessages) {
    const auto messages = LoadMailboxFolder(PELMORA_TEST_DATA "/demo");
    ASSERT_EQ(messages.size(), 12u);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i + 1));
        const std::string& message = messages[i];
        const std::string header = HeaderOf(message);
        EXPECT_TRUE(Has(header, "From: "));
        EXPECT_TRUE(Has(header, "Subject: "));
        EXPECT_TRUE(EveryLineEndsWithCrLf(message));
        if (header.find("charset=\"ISO-2022-JP\"") != std::string::npos ||
            header.find("multipart/") != std::string::npos) {
            EXPECT_TRUE(IsSevenBitJis(message));
        }
    }
}

} // namespace
