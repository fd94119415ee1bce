// The batch operations against the scripted peer: the message list (LIST, UIDL, TOP n 0 each)
// and the batch mark (DELE each), one command per reply without PIPELINING and in one burst
// with it, and every reply that does not fit its command ending the batch without QUIT.

#include "tests/pop3/pop3_script.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Numbers = std::vector<std::int32_t>;

// The login of a component that reads CAPA (any TLS mode on a server without STLS).
PeerScript CapaLogin(const std::vector<std::string>& capabilities, int count = 3) {
    PeerScript script = Greeting() + PeerScript{C("CAPA"), S("+OK")};
    for (const std::string& line : capabilities)
        script.push_back(S(line));
    script.push_back(S("."));
    return script + Login() + Stat(count);
}

PeerScript ListAll(const std::vector<std::string>& scans) {
    return MultiLine("LIST", scans);
}

// The peer waits a little before each reply and fails when the client has sent anything more
// by then: the client waits for each reply before its next command.
PeerScript OneAtATime(const PeerScript& script) {
    PeerScript strict;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (i > 0 && script[i].kind == PeerStep::Send && script[i - 1].kind == PeerStep::Expect)
            strict = strict + PeerScript{Pause(30), Quiet()};
        strict.push_back(script[i]);
    }
    return strict;
}

class BatchPOP3 : public RecordingPOP3 {
public:
    explicit BatchPOP3(quint16 port)
        : RecordingPOP3(port) {
        TLSMode = tmWhenOffered;
        OnListedMessage = [this](TObject*, const TListedMessage& message) {
            Listed.push_back(message);
        };
        OnBatchProgress = [this](TObject*, std::int32_t done, std::int32_t total) {
            Progress.push_back(std::to_string(done) + "/" + std::to_string(total));
        };
    }
    std::vector<TListedMessage> Listed;
    std::vector<std::string> Progress;
};

// The numbers a broken batch left unknown, or the failure of one that raised something else.
struct Broken {
    std::string failure;
    Numbers unknown;
};
template <class Operation> Broken BrokenBy(Operation operation) {
    try {
        operation();
    } catch (const EBatchBroken& error) {
        return {error.Message, error.Unknown};
    } catch (const Exception& error) {
        return {"not a broken batch: " + error.Message, {}};
    }
    return {};
}

TEST(KestPOP3Batch, CapabilitiesAreReadInTlsModesAndKept) {
    const struct {
        const char* name;
        TTlsMode mode;
        PeerScript login;
        TCapabilities expected;
    } cases[] = {
        {"never: no CAPA, so nothing is known", tmNever, LoggedIn(3), {}},
        {"pipelining and unique ids, in any case",
         tmWhenOffered,
         CapaLogin({"TOP", "pipelining", "UIDL", "USER"}),
         {false, true, true}},
        {"a server without CAPA offers nothing",
         tmWhenOffered,
         Greeting() + PeerScript{C("CAPA"), S("-ERR unknown command")} + Login() + Stat(3),
         {}},
    };
    for (const auto& c : cases) {
        FakePeer peer(c.login + Quit());
        RecordingPOP3 pop(peer.Port());
        pop.TLSMode = c.mode;
        pop.Connect();
        EXPECT_EQ(pop.Capabilities(), c.expected) << c.name;
        pop.Disconnect();
        ExpectScriptUsed(peer, c.name);
    }
}

// Without PIPELINING the batch is what a careful client would type: one command, its reply,
// the next command.
TEST(KestPOP3Batch, WithoutPipeliningEachCommandWaitsForThePreviousReply) {
    const PeerScript batches =
        ListAll({"1 120", "3 4500"}) + MultiLine("UIDL", {"1 aaa", "3 ccc"}) +
        Top(1, {"From: Taro <taro@example.jp>", "Subject: first",
                "Date: Mon, 1 Jan 2024 09:00:00 +0900"}) +
        Top(3, {"Subject: third"}) +
        PeerScript{C("DELE 1"), S("+OK"), C("DELE 3"), S("-ERR locked"), C("DELE 1"), S("+OK")};
    FakePeer peer(OneAtATime(CapaLogin({"UIDL"}) + batches) + Quit());
    BatchPOP3 pop(peer.Port());
    pop.Connect();
    pop.FetchSummaries();
    ASSERT_EQ(pop.Listed.size(), 2u);
    const TListedMessage& first = pop.Listed[0];
    EXPECT_EQ(first.Number, 1);
    EXPECT_EQ(first.Bytes, 120);
    EXPECT_EQ(first.UniqueId, "aaa");
    EXPECT_EQ(first.Summary.From, " Taro <taro@example.jp>");
    EXPECT_EQ(first.Summary.Subject, " first");
    EXPECT_EQ(first.Summary.Date, " Mon, 1 Jan 2024 09:00:00 +0900");
    EXPECT_EQ(first.Summary.Bytes, 120);
    EXPECT_EQ(pop.Listed[1].Number, 3);
    EXPECT_EQ(pop.Listed[1].Bytes, 4500);
    EXPECT_EQ(pop.Listed[1].UniqueId, "ccc");
    EXPECT_EQ(pop.Listed[1].Summary.Subject, " third");
    EXPECT_EQ(pop.Progress, (std::vector<std::string>{"0/2", "1/2", "2/2"}));
    const std::vector<TMarkResult> marks = pop.MarkDeletedBatch({1, 3, 1});
    EXPECT_EQ(marks, (std::vector<TMarkResult>{{1, TMarkOutcome::Marked, "+OK"},
                                               {3, TMarkOutcome::Refused, "-ERR locked"},
                                               {1, TMarkOutcome::Marked, "+OK"}}));
    EXPECT_FALSE(pop.Busy());
    pop.Disconnect();
    ExpectScriptUsed(peer);
}

// With PIPELINING the peer gets every command before it answers the first: a client that
// waited for a reply would never get one.
TEST(KestPOP3Batch, WithPipeliningTheCommandsGoOutBeforeTheReplies) {
    const PeerScript batches =
        ListAll({"1 10", "2 20", "3 30"}) + PeerScript{C("UIDL"),
                                                       C("TOP 1 0"),
                                                       C("TOP 2 0"),
                                                       C("TOP 3 0"),
                                                       S("+OK"),
                                                       S("1 a"),
                                                       S("2 b"),
                                                       S("3 c"),
                                                       S("."),
                                                       S("+OK"),
                                                       S("Subject: one"),
                                                       S("."),
                                                       S("-ERR message 2 is locked"),
                                                       S("+OK"),
                                                       S("Subject: three"),
                                                       S(".")};
    FakePeer peer(CapaLogin({"PIPELINING", "UIDL"}) + batches + Quit());
    BatchPOP3 pop(peer.Port());
    pop.Connect();
    pop.FetchSummaries();
    ASSERT_EQ(pop.Listed.size(), 3u);
    EXPECT_EQ(pop.Listed[0].Summary.Subject, " one");
    EXPECT_EQ(pop.Listed[0].UniqueId, "a");
    EXPECT_EQ(pop.Listed[1].Refusal, "-ERR message 2 is locked") << "a refused TOP goes on";
    EXPECT_EQ(pop.Listed[1].UniqueId, "b");
    EXPECT_EQ(pop.Listed[1].Bytes, 20);
    EXPECT_EQ(pop.Listed[2].Summary.Subject, " three");
    EXPECT_EQ(pop.Listed[2].Refusal, "");
    pop.Disconnect();
    ExpectScriptUsed(peer);
}

// A login that sent no CAPA (no TLS, USER and PASS chosen) leaves the first batch to ask: the
// list and the marks then pipeline as the server allows, and CAPA is not asked twice.
TEST(KestPOP3Batch, ABatchAfterALoginWithoutCapaAsksForItOnce) {
    const PeerScript batches =
        PeerScript{C("CAPA"), S("+OK"), S("PIPELINING"), S(".")} + ListAll({"1 10", "2 20"}) +
        PeerScript{C("TOP 1 0"), C("TOP 2 0"), S("+OK"),          S("Subject: one"),
                   S("."),       S("+OK"),     S("Subject: two"), S(".")} +
        PeerScript{C("DELE 1"), C("DELE 2"), S("+OK"), S("+OK")};
    FakePeer peer(LoggedIn(2) + batches + Quit());
    BatchPOP3 pop(peer.Port());
    pop.TLSMode = tmNever;
    pop.Connect();
    EXPECT_EQ(pop.Capabilities(), TCapabilities{});
    pop.FetchSummaries();
    ASSERT_EQ(pop.Listed.size(), 2u);
    EXPECT_EQ(pop.Listed[1].Summary.Subject, " two");
    EXPECT_EQ(pop.MarkDeletedBatch({1, 2}).size(), 2u);
    EXPECT_TRUE(pop.Capabilities().Pipelining);
    pop.Disconnect();
    ExpectScriptUsed(peer);
}

// A server that stops answering must not make the client write without end: the commands in
// flight stay within a few KiB, which any socket buffer holds, so neither side blocks.
TEST(KestPOP3Batch, UnansweredCommandsStayWithinABoundedWindow) {
    constexpr int kCount = 3000;
    std::vector<std::string> scans;
    for (int n = 1; n <= kCount; ++n)
        scans.push_back(std::to_string(n) + " 100");
    FakePeer peer(CapaLogin({"PIPELINING"}, kCount) + ListAll(scans) +
                  PeerScript{Pause(300), CloseConnection()});
    BatchPOP3 pop(peer.Port());
    pop.Connect();
    const Broken broken = BrokenBy([&] { pop.FetchSummaries(); });
    EXPECT_EQ(broken.unknown.size(), static_cast<std::size_t>(kCount));
    const std::string& sent = peer.Unmatched();
    EXPECT_TRUE(sent.starts_with("TOP 1 0\r\nTOP 2 0\r\n")) << sent.substr(0, 40);
    EXPECT_GT(sent.size(), 1000u) << "pipelined";
    EXPECT_LE(sent.size(), 4096u) << "bounded";
}

TEST(KestPOP3Batch, PipelinedMarksMatchRepliesInOrderAndABadCountDropsWithoutQuit) {
    const PeerScript deles = {C("DELE 4"), C("DELE 5"), C("DELE 6")};
    const struct {
        const char* name;
        PeerScript replies;
        std::vector<TMarkResult> results; // when the batch ends
        Broken broken;                    // when it breaks
    } cases[] = {
        {"a refused DELE in the middle leaves only that one unmarked",
         {S("+OK"), S("-ERR message 5 already deleted"), S("+OK")},
         {{4, TMarkOutcome::Marked, "+OK"},
          {5, TMarkOutcome::Refused, "-ERR message 5 already deleted"},
          {6, TMarkOutcome::Marked, "+OK"}},
         {}},
        {"too few replies, then the connection closes",
         {S("+OK"), CloseConnection()},
         {},
         {"Connection closed by the server before the end of the batch", {5, 6}}},
        {"garbage where a reply is due",
         {S("+OK"), S("* 5 EXPUNGE")},
         {},
         {"The server's reply fits no command", {5, 6}}},
        {"more replies than commands: no reply can be trusted",
         {SBytes("+OK\r\n+OK\r\n+OK\r\n+OK\r\n")},
         {},
         {"More replies than commands", {4, 5, 6}}},
        {"a reply line without end",
         {S("+OK"), SBytes(std::string(70000, 'x'))},
         {},
         {"Range check error", {5, 6}}},
    };
    for (const auto& c : cases) {
        const bool breaks = !c.broken.failure.empty();
        FakePeer peer(CapaLogin({"PIPELINING"}, 6) + deles + c.replies +
                      (breaks ? PeerScript{} : Quit()));
        BatchPOP3 pop(peer.Port());
        std::vector<TMarkResult> reported;
        pop.OnMarkResult = [&](TObject*, const TMarkResult& result) {
            reported.push_back(result);
        };
        pop.Connect();
        std::vector<TMarkResult> results;
        const Broken broken = BrokenBy([&] { results = pop.MarkDeletedBatch({4, 5, 6}); });
        EXPECT_EQ(broken.failure, c.broken.failure) << c.name;
        EXPECT_EQ(broken.unknown, c.broken.unknown) << c.name;
        EXPECT_EQ(results, c.results) << c.name;
        if (!breaks) {
            EXPECT_EQ(reported, c.results) << c.name;
        }
        EXPECT_EQ(pop.IsConnected(), !breaks) << c.name;
        EXPECT_FALSE(pop.Busy()) << c.name;
        pop.Disconnect(); // sends nothing once the batch has dropped the connection
        ExpectScriptUsed(peer, c.name);
    }
}

TEST(KestPOP3Batch, AListThatCannotEndDropsTheConnectionAndNamesTheMissingMessages) {
    const PeerScript list = ListAll({"1 10", "2 20", "3 30"});
    const PeerScript tops = {C("TOP 1 0"), C("TOP 2 0"),      C("TOP 3 0"),
                             S("+OK"),     S("Subject: one"), S(".")};
    const struct {
        const char* name;
        PeerScript script;
        std::string failure;
        Numbers unknown;
    } cases[] = {
        {"a TOP response that never ends",
         tops + PeerScript{S("+OK"), S("Subject: two"), CloseConnection()},
         "Connection closed by the server before the end of the response",
         {2, 3}},
        {"garbage in place of a TOP reply",
         tops + PeerScript{S("Subject: two")},
         "The server's reply fits no command",
         {2, 3}},
        {"a scan listing that is no listing",
         {C("LIST"), S("+OK"), S("1 10"), S("one 20"), S(".")},
         "Malformed scan listing",
         {}},
        {"numbers that do not rise",
         {C("LIST"), S("+OK"), S("2 10"), S("1 20"), S(".")},
         "Malformed scan listing",
         {}},
    };
    for (const auto& c : cases) {
        const bool listed = c.script.front() == tops.front();
        FakePeer peer(CapaLogin({"PIPELINING"}) + (listed ? list : PeerScript{}) + c.script);
        BatchPOP3 pop(peer.Port());
        pop.Connect();
        const Broken broken = BrokenBy([&] { pop.FetchSummaries(); });
        EXPECT_EQ(broken.failure, c.failure) << c.name;
        EXPECT_EQ(broken.unknown, c.unknown) << c.name;
        EXPECT_FALSE(pop.IsConnected()) << c.name;
        pop.Disconnect();
        ExpectScriptUsed(peer, c.name);
    }
}

// Cancel from the window while the list fills: what has not arrived is unknown, and the
// connection goes without QUIT.
TEST(KestPOP3Batch, AbortFromAHandlerEndsTheListWithoutQuit) {
    FakePeer peer(CapaLogin({}) + ListAll({"1 10", "2 20", "3 30"}) + Top(1, {"Subject: one"}));
    BatchPOP3 pop(peer.Port());
    pop.Connect();
    pop.OnListedMessage = [&](TObject*, const TListedMessage&) {
        pop.Abort();
    };
    const Broken broken = BrokenBy([&] { pop.FetchSummaries(); });
    EXPECT_EQ(broken.failure, "Batch aborted");
    EXPECT_EQ(broken.unknown, (Numbers{2, 3}));
    EXPECT_FALSE(pop.IsConnected());
    EXPECT_FALSE(pop.Busy());
    ExpectScriptUsed(peer);
}

TEST(KestPOP3Batch, ARefusedListIsAnErrorThatKeepsTheConnection) {
    FakePeer peer(CapaLogin({"PIPELINING"}) + PeerScript{C("LIST"), S("-ERR not now")} + Quit());
    BatchPOP3 pop(peer.Port());
    pop.Connect();
    EXPECT_EQ(FailureOf([&] { pop.FetchSummaries(); }), "-ERR not now");
    EXPECT_TRUE(pop.IsConnected());
    pop.Disconnect();
    ExpectScriptUsed(peer);
}

} // namespace
