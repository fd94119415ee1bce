/*
 * Checks the sample mailbox in the demo data folder and the longer list that Multiplied builds
 * from it. Helpers split a message at its first blank line, find a header field together with its
 * folded lines, and check CR LF endings and 7-bit JIS. The samples must be twelve well-formed
 * messages. Their copies keep the body and From, get a numbered Subject, and each carry a distinct
 * Message-ID.
 */
#include "tests/demo_server/mailbox_folder.h"
#include "tests/demo_server/multiplied_mailbox.h"

#include <gtest/gtest.h>
#include <set>

namespace {

std::string HeaderOf(const std::string& message) {
    const std::size_t end = message.find("\r\n\r\n");
    // The header keeps the CR LF of its last line, so every field ends in one. With no blank line
    // the header is empty, and Has finds nothing.
    return end == std::string::npos ? "" : message.substr(0, end + 2);
}

bool Has(const std::string& header, const std::string& field) {
    // A match must start the header or follow a CR LF, so the same text inside another field's
    // value does not count.
    return header.starts_with(field) || header.find("\r\n" + field) != std::string::npos;
}

// An LF at the start, or one without a CR before it, fails; so does a message that does not end in
// CR LF, the empty one included.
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
        // compare with fewer than three bytes left is unequal, so an ESC at the very end is
        // refused.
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

// The header line that begins with `field`, its folded lines included, or empty.
std::string FieldOf(const std::string& message, const std::string& field) {
    const std::string header = HeaderOf(message);
    // at ends on the field's first byte. The end then moves on while the next line starts with a
    // blank or a tab, so "Subject: a\r\n b\r\nTo: c\r\n" gives "Subject: a\r\n b".
    std::size_t at = header.starts_with(field) ? 0 : header.find("\r\n" + field);
    if (at == std::string::npos)
        return "";
    at = at == 0 ? 0 : at + 2;
    std::size_t end = header.find("\r\n", at);
    // After the last line, end + 2 equals the header's size, since the header ends in CR LF, so
    // the loop stops there.
    while (end + 2 < header.size() && (header[end + 2] == ' ' || header[end + 2] == '\t'))
        end = header.find("\r\n", end + 2);
    return header.substr(at, end - at);
}

std::string BodyOf(const std::string& message) {
    return message.substr(message.find("\r\n\r\n") + 4);
}

TEST(DemoMailbox, CopiesOfTheSamplesFillALongListEachWithItsOwnNumberAndId) {
    const auto samples = LoadMailboxFolder(PELMORA_TEST_DATA "/demo");
    const auto messages = Multiplied(samples, 240);
    ASSERT_EQ(messages.size(), 240u);
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 12), samples);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i + 1));
        const std::string& sample = samples[i % samples.size()];
        ids.insert(FieldOf(messages[i], "Message-ID:"));
        EXPECT_TRUE(EveryLineEndsWithCrLf(messages[i]));
        EXPECT_EQ(BodyOf(messages[i]), BodyOf(sample));
        EXPECT_EQ(FieldOf(messages[i], "From:"), FieldOf(sample, "From:"));
        // Copies beyond the samples append their 1-based position, so the message at index 12 gets
        // " #13".
        if (i >= samples.size()) {
            EXPECT_EQ(FieldOf(messages[i], "Subject:"),
                      FieldOf(sample, "Subject:") + " #" + std::to_string(i + 1));
        }
    }
    // Every Message-ID must be distinct. In the check that follows, index 22 is a copy of sample
    // index 10, the eleventh sample.
    EXPECT_EQ(ids.size(), messages.size());
    // Sample 11 folds its Subject over three lines: the number ends the last one.
    EXPECT_TRUE(FieldOf(messages[22], "Subject:")
                    .ends_with("?=\r\n =?ISO-2022-JP?B?GyRCSHchSxsoQg==?= #23"));
}

} // namespace
