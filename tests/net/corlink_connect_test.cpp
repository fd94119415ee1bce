/*
 * Drives a TCorlink through connection setup against a local scripted peer and checks what it
 * reports and raises. Each test sets Host, Port and TimeOut before Connect. The status texts that
 * TestCorlink gathers in Reported are compared with expected traces, filtered by ReportLevel, and
 * failures are read as exception messages through MessageOf. The cases cover report levels, name
 * lookup and OnHostResolved, a refused port, the OnInvalidHost retry rule, an all-zero address, a
 * connect timeout, and a cancel or abort during lookup or the wait, including a cancel that lasts
 * into the next read or write.
 */
#include "tests/net/corlink_fixture.h"
#include "tests/support/fake_peer.h"
#include "tests/support/full_backlog.h"
#include "tests/support/pump.h"

#include <QElapsedTimer>

namespace {

// Connect to a dotted address, read the greeting, one command and its reply, as a trace with
// every text's level.
const StatusTrace kConversation = {
    {8, "Connecting"},   {8, "Resolve Host"}, {8, "Timer On"},       {8, "Timer Off"},
    {8, "ReadLn"},       {8, "Timer On"},     {8, "Timer Off"},      {8, "Transaction"},
    {8, "Writeln"},      {8, "Write"},        {4, "Sending Buffer"}, {8, "Timer On"},
    {8, "Timer Off"},    {8, "ReadLn"},       {8, "Timer On"},       {8, "Timer Off"},
    {1, "+OK done\r\n"},
};

// Each level reruns the whole conversation with a fresh peer and component. Filtered keeps the
// entries at or below the level, so level 0 expects nothing, levels 1 and 2 only the reply line,
// level 4 also "Sending Buffer", and level 8 all seventeen entries.
TEST(Connect, ReportsEachTextAtItsLevelInOrder) {
    for (const int level : {0, 1, 2, 4, 8}) {
        FakePeer peer({S("+OK ready"), C("NOOP"), S("+OK done")});
        TestCorlink component;
        component.ReportLevel = level;
        component.Host = "127.0.0.1";
        component.Port = peer.Port();
        component.TimeOut = 5000;
        component.Connect();
        EXPECT_EQ(component.ReadLn(), "+OK ready\r\n");
        EXPECT_EQ(component.Transaction("NOOP"), "+OK done\r\n");
        EXPECT_EQ(component.Reported, Filtered(kConversation, level)) << "ReportLevel " << level;
        EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
    }
}

// A name instead of a dotted address goes through lookup and fires OnHostResolved once, with the
// component as sender. A second Connect while connected raises "Already connected" and leaves the
// link up.
TEST(Connect, NameIsLookedUpAndReported) {
    FakePeer peer({S("+OK")});
    TestCorlink component;
    int resolved = 0;
    component.OnHostResolved = [&](TObject* sender) {
        EXPECT_EQ(sender, &component);
        ++resolved;
    };
    component.Host = "localhost";
    component.Port = peer.Port();
    component.TimeOut = 10000;
    component.Connect();
    EXPECT_TRUE(component.IsConnected());
    EXPECT_EQ(resolved, 1);
    EXPECT_EQ(MessageOf<ESockError>([&] { component.Connect(); }), "Already connected");
    EXPECT_TRUE(component.IsConnected());
}

TEST(Connect, RefusedPortFiresConnectionFailedThenFails) {
    quint16 port;
    {
        // The server closes at the end of the block, so the port it was given is free again and a
        // connect to it is refused.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost);
        port = closed.serverPort();
    }
    TestCorlink component;
    std::vector<std::string> events;
    component.OnConnectionFailed = [&](TObject*) {
        events.push_back("OnConnectionFailed");
    };
    component.Host = "127.0.0.1";
    component.Port = port;
    component.TimeOut = 5000;
    try {
        component.Connect();
    } catch (const ESockError& error) {
        events.push_back(error.Message);
    }
    // The order matters: OnConnectionFailed runs before Connect raises "Connection Failed".
    EXPECT_EQ(events, (std::vector<std::string>{"OnConnectionFailed", "Connection Failed"}));
    EXPECT_FALSE(component.IsConnected());
}

// With no handler, or with Handled left false, the lookup runs once and Connect fails. With
// Handled set it looks up once more, which still fails for the unchanged host, and it connects
// when the handler has pointed Host at the peer. Lookups are counted by their "Resolve Host"
// status, which is why ReportLevel is 8.
TEST(Connect, UnresolvedHostRetriesOnlyWhenTheHandlerAsks) {
    enum Handler { None, LeavesFalse, SetsHandled, FixesHost };
    const struct {
        const char* name;
        Handler handler;
        int calls;
        int lookups;
        bool connects;
    } rows[] = {
        {"no handler", None, 0, 1, false},
        {"handler leaves Handled false", LeavesFalse, 1, 1, false},
        {"handler sets Handled, host unchanged: one more lookup", SetsHandled, 1, 2, false},
        {"handler corrects the host", FixesHost, 1, 2, true},
    };
    for (const auto& row : rows) {
        FakePeer peer({});
        TestCorlink component;
        component.ReportLevel = 8;
        component.Host = "no-such-host.invalid";
        component.Port = peer.Port();
        component.TimeOut = 20000;
        int calls = 0;
        if (row.handler != None)
            component.OnInvalidHost = [&](bool& handled) {
                ++calls;
                // Handled becomes true for both SetsHandled and FixesHost.
                handled = row.handler != LeavesFalse;
                if (row.handler == FixesHost)
                    component.Host = "127.0.0.1";
            };
        const std::string failure = MessageOf<ESockError>([&] { component.Connect(); });
        EXPECT_EQ(failure, row.connects ? "" : "Null Remote Address") << row.name;
        EXPECT_EQ(calls, row.calls) << row.name;
        EXPECT_EQ(std::count(component.Reported.begin(), component.Reported.end(), "Resolve Host"),
                  row.lookups)
            << row.name;
    }
}

TEST(Connect, AllZeroAddressCountsAsUnresolved) {
    TestCorlink component;
    bool resolved = false;
    component.OnHostResolved = [&](TObject*) {
        resolved = true;
    };
    component.Host = "0.0.0.0";
    component.Port = 110;
    EXPECT_EQ(MessageOf<ESockError>([&] { component.Connect(); }), "Null Remote Address");
    EXPECT_FALSE(resolved);
}

// FullBacklogListener never answers the connect, so only the 300 ms TimeOut can end it. The bounds
// allow 10 ms of timer slack below and 2 s above.
TEST(Connect, UnansweredConnectTimesOutThenIoFailsAtOnce) {
    FullBacklogListener listener;
    TestCorlink component;
    component.ReportLevel = 8;
    bool failedEvent = false;
    component.OnConnectionFailed = [&](TObject*) {
        failedEvent = true;
    };
    component.Host = "127.0.0.1";
    component.Port = listener.Port();
    component.TimeOut = 300;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(MessageOf<ESockError>([&] { component.Connect(); }), "Connection Timed out");
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 300 + 2000);
    EXPECT_TRUE(failedEvent);
    // The expiry steps must appear together, in this order, somewhere in the trace: the timer
    // fires, stops, aborts and cancels, then the wait stops the timer again.
    const std::vector<std::string> expired = {"Timer Triggered", "Timer Off", "Abort", "Canceling",
                                              "Timer Off"};
    EXPECT_TRUE(std::search(component.Reported.begin(), component.Reported.end(), expired.begin(),
                            expired.end()) != component.Reported.end());
    // The cancel stays until the next Connect: a read in between fails without waiting.
    clock.restart();
    EXPECT_EQ(MessageOf<EAbortError>([&] { component.ReadLn(); }), "Socket readln aborted");
    // Under 200 ms shows the read failed at once instead of waiting on the socket.
    EXPECT_LT(clock.elapsed(), 200);
}

// Cancel from the status handler at "Resolve Host" ends the lookup. The cancel flag outlives
// Connect and is spent by the next read, so a second Cancel is needed before Writeln fails too.
TEST(Connect, ACancelledLookupLeavesReadsAndWritesFailingAtOnce) {
    TestCorlink component;
    component.ReportLevel = 8;
    component.OnStatus = [&](TObject*, const std::string& status) {
        if (status == "Resolve Host")
            component.Cancel();
    };
    component.Host = "localhost";
    component.Port = 110;
    component.TimeOut = 5000;
    EXPECT_EQ(MessageOf<ESockError>([&] { component.Connect(); }), "Host Lookup Canceled");
    EXPECT_EQ(MessageOf<EAbortError>([&] { component.ReadLn(); }), "Socket readln aborted");
    EXPECT_FALSE(component.IsCanceled()) << "the read spent the cancel";
    component.Cancel();
    EXPECT_EQ(MessageOf<EAbortError>([&] { component.Writeln("NOOP"); }), "Socket send aborted");
}

TEST(Connect, AbortFromAHandlerEndsTheWait) {
    FullBacklogListener listener;
    TestCorlink component;
    component.Host = "127.0.0.1";
    component.Port = listener.Port();
    component.TimeOut = 0; // only the abort can end this wait
    // The abort comes from a queued timer, so it can only run if the connect wait keeps processing
    // events.
    QTimer::singleShot(50, [&] { component.Abort(); });
    EXPECT_EQ(MessageOf<ESockError>([&] { component.Connect(); }), "Connection Canceled");
}

} // namespace
