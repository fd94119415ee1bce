// The batch operations against a real server that offers PIPELINING (a private Dovecot): a long
// list comes back whole and in order, the batch mark deletes exactly what it marked once the
// session is committed, and a connection broken in the middle of a batch deletes nothing.

#include "pop3/kest_pop3.h"
#include "tests/support/dovecot_test.h"
#include "tests/support/fault_relay.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::string IdOf(int n) {
    return "<" + std::to_string(n) + "@batch.test>";
}

// Sizes differ from message to message, so a size given to the wrong message shows.
std::string Numbered(int n) {
    return "From: sender" + std::to_string(n) + "@example.com\r\nSubject: message " +
           std::to_string(n) + "\r\nMessage-ID: " + IdOf(n) +
           "\r\nDate: Mon, 1 Jan 2024 09:00:00 +0900\r\n\r\n" + std::string(n % 97, 'x') + "\r\n";
}

class KestPOP3BatchDovecot : public DovecotTest {
protected:
    void Deliver(int count) {
        Server().AddUser("demo", "secret");
        std::vector<std::string> messages;
        for (int n = 1; n <= count; ++n)
            messages.push_back(Numbered(n));
        Server().PutMessages("demo", messages);
    }

    std::unique_ptr<TKestPOP3> LoggedIn(std::uint16_t port) {
        auto pop = std::make_unique<TKestPOP3>(nullptr);
        pop->Host = "127.0.0.1";
        pop->Port = port;
        pop->TimeOut = 10000;
        pop->UserID = "demo";
        pop->Password = "secret";
        pop->TLSMode = tmWhenOffered; // CAPA; this server has no TLS, so the login stays plain
        pop->Connect();
        return pop;
    }

    std::vector<std::string> IdsWithout(int count, std::set<int> removed) {
        std::vector<std::string> ids;
        for (int n = 1; n <= count; ++n)
            if (!removed.contains(n))
                ids.push_back(IdOf(n));
        return ids;
    }
};

TEST_F(KestPOP3BatchDovecot, FiveHundredMessagesAreListedWithTheirSizesIdsAndHeaders) {
    constexpr int kCount = 500;
    Deliver(kCount);
    auto pop = LoggedIn(Server().Port());
    EXPECT_TRUE(pop->Capabilities().Pipelining);
    EXPECT_TRUE(pop->Capabilities().Uidl);
    std::vector<TListedMessage> listed;
    pop->OnListedMessage = [&](TObject*, const TListedMessage& message) {
        listed.push_back(message);
    };
    pop->FetchSummaries();
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kCount));
    std::set<std::string> uniqueIds;
    for (int n = 1; n <= kCount; ++n) {
        const TListedMessage& message = listed[static_cast<std::size_t>(n - 1)];
        ASSERT_EQ(message.Number, n);
        EXPECT_EQ(message.Bytes, static_cast<std::int64_t>(Numbered(n).size())) << n;
        EXPECT_EQ(message.Summary.Subject, " message " + std::to_string(n));
        EXPECT_EQ(message.Summary.MessageId, IdOf(n));
        EXPECT_EQ(message.Summary.Date, " Mon, 1 Jan 2024 09:00:00 +0900");
        EXPECT_EQ(message.Refusal, "");
        uniqueIds.insert(message.UniqueId);
    }
    EXPECT_EQ(uniqueIds.size(), static_cast<std::size_t>(kCount));
    EXPECT_FALSE(uniqueIds.contains(""));
    pop->Disconnect();
}

TEST_F(KestPOP3BatchDovecot, ABatchMarkCommittedDeletesExactlyThoseMessages) {
    Deliver(10);
    auto pop = LoggedIn(Server().Port());
    const std::vector<TMarkResult> results = pop->MarkDeletedBatch({2, 5, 9, 5});
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0].Outcome, TMarkOutcome::Marked);
    EXPECT_EQ(results[1].Outcome, TMarkOutcome::Marked);
    EXPECT_EQ(results[2].Outcome, TMarkOutcome::Marked);
    EXPECT_EQ(results[3].Outcome, TMarkOutcome::Refused) << "a mark twice is refused";
    EXPECT_TRUE(results[3].Reply.starts_with("-ERR")) << results[3].Reply;
    pop->Disconnect();
    Server().WaitUntilSessionsEnd();
    EXPECT_EQ(Server().MessageIds("demo"), IdsWithout(10, {2, 5, 9}));
    // A new session sees the same.
    auto again = LoggedIn(Server().Port());
    EXPECT_EQ(again->MessageCount(), 7);
    again->Disconnect();
}

TEST_F(KestPOP3BatchDovecot, AConnectionBrokenInTheMiddleOfABatchDeletesNothing) {
    constexpr int kCount = 20;
    Deliver(kCount);
    // The server gets DELE 12 and answers it, but the client never hears that answer.
    FaultRelay relay(Server().Port(), {"DELE 12", true, ""}, FaultKind::Close);
    auto pop = LoggedIn(relay.Port());
    std::vector<std::int32_t> numbers;
    for (int n = 1; n <= kCount; ++n)
        numbers.push_back(n);
    std::vector<std::int32_t> unknown;
    try {
        pop->MarkDeletedBatch(numbers);
        ADD_FAILURE() << "the broken batch ended as if whole";
    } catch (const EBatchBroken& error) {
        unknown = error.Unknown;
    }
    EXPECT_TRUE(relay.Reached());
    EXPECT_FALSE(pop->IsConnected());
    ASSERT_FALSE(unknown.empty());
    EXPECT_EQ(unknown.back(), kCount);
    EXPECT_LE(unknown.front(), 12) << "the reply to DELE 12 never came";
    pop->Disconnect(); // no connection, nothing sent
    EXPECT_EQ(relay.SentAfterFault().find("QUIT"), std::string::npos) << relay.SentAfterFault();
    Server().WaitUntilSessionsEnd();
    EXPECT_EQ(Server().MessageIds("demo"), IdsWithout(kCount, {}));
}

} // namespace
