// DELE, RSET, re-entry while an operation runs, operations without a connection and a peer that
// stalls, against the scripted peer: every line the client sends is checked, and whether QUIT
// is sent on each way out.

#include "net/sock_errors.h"
#include "tests/pop3/pop3_script.h"
#include "tests/support/pump.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::string>;

// Each case logs in to a three-message maildrop, sends DELE 2 and gets the case's reply line. Only
// a first word equal to "-ERR" refuses. A bare "-ERR" arrives as "-ERR\r\n", so its first word
// still holds the line end and does not match, and the mark is taken as accepted. A refusal raises
// the whole reply line with its CR LF.
TEST(KestPOP3Commands, DeleIsRefusedOnlyByMinusErrFollowedByText) {
    const struct {
        const char* name;
        std::string reply;
        std::string failure;
        Events events;
    } cases[] = {
        {"accepted", "+OK message 2 deleted", "", {"success"}},
        {"-ERR alone keeps its line end in the first word: accepted", "-ERR", "", {"success"}},
        {"-ERR with text refuses, raising the whole line",
         "-ERR no such message",
         "-ERR no such message\r\n",
         {"failure"}},
        {"other first words are not judged", "+NO", "", {"success"}},
    };
    for (const auto& c : cases) {
        // The script ends with Quit(), so the Disconnect below must send QUIT for ExpectScriptUsed
        // to pass. That holds even after a refusal.
        FakePeer peer(LoggedIn(3) + PeerScript{C("DELE 2"), S(c.reply)} + Quit());
        RecordingPOP3 pop(peer.Port());
        pop.Connect();
        // Cleared so that events raised by the login do not count against the case's expected
        // events.
        pop.Events.clear();
        // Starts true, so the check below also fails if OnSuccess never ran at all.
        bool busyInSuccess = true;
        pop.OnSuccess = [&](TObject*) {
            busyInSuccess = pop.Busy();
            pop.Events.push_back("success");
        };
        // FailureOf gives the raised message, compared with "" where nothing may be raised.
        EXPECT_EQ(FailureOf([&] { pop.MarkDeleted(2); }), c.failure) << c.name;
        EXPECT_EQ(pop.Events, c.events) << c.name;
        EXPECT_FALSE(pop.Busy()) << c.name;
        if (c.failure.empty()) {
            EXPECT_FALSE(busyInSuccess) << c.name << ": OnSuccess comes after Busy is cleared";
        }
        // A refused DELE leaves the session open. The client goes on and ends it with the scripted
        // QUIT.
        EXPECT_TRUE(pop.IsConnected()) << c.name;
        pop.Disconnect();
        ExpectScriptUsed(peer, c.name);
    }
}

// RSET raises nothing, even for a "-ERR" reply. With ReportLevel set to 1, the reply line reaches
// OnStatus exactly as it came, line end included, and a "reset" event is recorded.
TEST(KestPOP3Commands, ResetMarksSendsRsetAndReportsWhateverTheReply) {
    // Each literal becomes a std::string so that `reply + "\r\n"` below concatenates.
    for (const std::string reply : {"+OK maildrop has 3 messages", "-ERR not supported"}) {
        FakePeer peer(LoggedIn(3) + PeerScript{C("RSET"), S(reply)} + Quit());
        RecordingPOP3 pop(peer.Port());
        pop.Connect();
        pop.Events.clear();
        std::vector<std::string> statuses;
        pop.ReportLevel = 1;
        pop.OnStatus = [&](TObject*, const std::string& status) {
            statuses.push_back(status);
        };
        EXPECT_EQ(FailureOf([&] { pop.ResetMarks(); }), "") << reply;
        EXPECT_EQ(pop.Events, Events{"reset"}) << reply;
        EXPECT_EQ(statuses, std::vector<std::string>{reply + "\r\n"}) << reply;
        pop.Disconnect();
        ExpectScriptUsed(peer, reply);
    }
}

// A handler that runs inside an operation must not start another: nothing is sent, nothing is
// raised, and the running operation goes on undisturbed.
TEST(KestPOP3Commands, OperationsCalledInsideARunningOneReturnAtOnce) {
    // Runs while an operation is in progress. The peer's script holds no lines for these three
    // calls, so any line they sent would fail ExpectScriptUsed. Busy must stay true throughout.
    const auto reenter = [](RecordingPOP3& pop) {
        EXPECT_TRUE(pop.Busy());
        pop.MarkDeleted(1);
        pop.FetchSummary(1);
        pop.FetchMessage(1);
        EXPECT_TRUE(pop.Busy());
    };
    {
        FakePeer peer(LoggedIn(1) + Retr(1, {"Subject: s", "", "body"}) + Quit());
        RecordingPOP3 pop(peer.Port());
        pop.Connect();
        int calls = 0;
        // The counter shows the nested FetchMessage did not start a second retrieve, which would
        // have fired OnRetrieveStart again.
        pop.OnRetrieveStart = [&](TObject*) {
            ++calls;
            reenter(pop);
        };
        pop.FetchMessage(1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(pop.CurrentMessage().Body, TExStringList{"body"});
        EXPECT_FALSE(pop.Busy());
        pop.Disconnect();
        ExpectScriptUsed(peer, "from OnRetrieveStart of FetchMessage");
    }
    {
        // A timer that fires while the client waits for the rest of the response: the window's
        // handlers run inside the wait in the same way.
        FakePeer peer(LoggedIn(1) +
                      PeerScript{C("RETR 1"), S("+OK"), S("Subject: s"), S(""), Pause(300),
                                 S("body"), S(".")} +
                      Quit());
        RecordingPOP3 pop(peer.Port());
        pop.Connect();
        bool ran = false;
        pop.OnRetrieveStart = [&](TObject*) {
            // The peer pauses 300 ms after the blank line. A 100 ms timer therefore fires while
            // FetchMessage is still waiting for "body", so the nested calls happen inside that
            // wait.
            QTimer::singleShot(100, [&] {
                ran = true;
                reenter(pop);
            });
        };
        pop.FetchMessage(1);
        // Nothing pumps events between FetchMessage's return and this check, so ran can only be
        // true if the timer fired during the wait.
        EXPECT_TRUE(ran) << "the timer did not fire inside the wait";
        EXPECT_EQ(pop.CurrentMessage().Body, TExStringList{"body"});
        pop.Disconnect();
        ExpectScriptUsed(peer, "from a timer during FetchMessage's wait");
    }
    {
        // FetchSummary sends TOP 1 0 and then LIST 1. The Bytes value of 30 comes from the LIST
        // reply "+OK 1 30".
        FakePeer peer(LoggedIn(1) + Top(1, {"Subject: s", ""}) + List(1, "+OK 1 30") + Quit());
        RecordingPOP3 pop(peer.Port());
        pop.Connect();
        pop.OnRetrieveStart = [&](TObject*) {
            reenter(pop);
        };
        pop.FetchSummary(1);
        EXPECT_EQ(pop.Summary().Bytes, 30);
        pop.Disconnect();
        ExpectScriptUsed(peer, "from OnRetrieveStart of FetchSummary");
    }
}

// For each operation, with no connection and no handler, the result is "Not Connected". The same
// result follows when an OnConnectionRequired handler sets handled but never connects.
TEST(KestPOP3Commands, OperationsWithoutAConnectionFailWithNotConnected) {
    const struct {
        const char* name;
        void (*operation)(TKestPOP3&);
    } operations[] = {
        {"MarkDeleted",
         [](TKestPOP3& pop) {
             pop.MarkDeleted(1);
         }},
        {"ResetMarks",
         [](TKestPOP3& pop) {
             pop.ResetMarks();
         }},
        {"FetchSummary",
         [](TKestPOP3& pop) {
             pop.FetchSummary(1);
         }},
        {"FetchMessage",
         [](TKestPOP3& pop) {
             pop.FetchMessage(1);
         }},
    };
    for (const auto& o : operations) {
        // The empty script means the peer expects nothing. Its Connected() staying false at the
        // end shows no connection was attempted.
        FakePeer peer({});
        RecordingPOP3 pop(peer.Port());
        EXPECT_EQ(FailureOf([&] { o.operation(pop); }), "Not Connected") << o.name;

        // The handler gets one chance; one that claims to have connected but did not is not
        // asked again.
        int calls = 0;
        // This handler claims success without connecting. calls == 1 shows the operation checks
        // once more and then fails, rather than asking again.
        pop.OnConnectionRequired = [&](bool& handled) {
            ++calls;
            handled = true;
        };
        EXPECT_EQ(FailureOf([&] { o.operation(pop); }), "Not Connected") << o.name;
        EXPECT_EQ(calls, 1) << o.name;
        EXPECT_TRUE(pop.Events.empty()) << o.name << ": no retrieve events without connection";
        EXPECT_FALSE(pop.Busy()) << o.name;
        // Gives any stray connection attempt 20 ms to reach the peer before the check below.
        PumpFor(20);
        EXPECT_FALSE(peer.Connected()) << o.name;
    }
}

// The handler logs in by calling Connect from inside the operation. The operation then carries on
// as if it had been connected all along, and the script sees the login before its own command.
TEST(KestPOP3Commands, AConnectionRequiredHandlerMayLogIn) {
    const struct {
        const char* name;
        void (*operation)(TKestPOP3&);
        PeerScript commands;
    } cases[] = {
        {"MarkDeleted", [](TKestPOP3& pop) { pop.MarkDeleted(1); },
         PeerScript{C("DELE 1"), S("+OK")}},
        {"FetchMessage", [](TKestPOP3& pop) { pop.FetchMessage(1); }, Retr(1, {"", "b"})},
    };
    for (const auto& c : cases) {
        FakePeer peer(LoggedIn(1) + c.commands + Quit());
        RecordingPOP3 pop(peer.Port());
        pop.OnConnectionRequired = [&](bool& handled) {
            pop.Connect();
            handled = true;
        };
        EXPECT_EQ(FailureOf([&] { c.operation(pop); }), "") << c.name;
        // Busy is read after the operation returns. The login nested inside the operation must not
        // leave it set.
        EXPECT_FALSE(pop.Busy()) << c.name << ": the login inside keeps the operation's Busy";
        pop.Disconnect();
        ExpectScriptUsed(peer, c.name);
    }
}

// The server hangs up instead of answering or in the middle of a response: the operation fails
// at once saying so, rather than reading on or waiting for the time-out, and this side is
// closed too, so that no QUIT goes to a peer that is gone. A DELE without reply is neither
// success nor refusal.
TEST(KestPOP3Commands, AServerThatHangsUpEndsTheOperationAtOnce) {
    // Two texts: one for a hang-up after part of a multi-line response, one for a hang-up before
    // any reply line.
    const std::string midResponse =
        "Connection closed by the server before the end of the response";
    const std::string noReply = "Connection closed by the server";
    const struct {
        const char* name;
        bool deleteOnRead;
        void (*operation)(TKestPOP3&);
        PeerScript cut;
        std::string failure;
        Events events;
    } cases[] = {
        {"TOP response cut",
         false,
         [](TKestPOP3& pop) { pop.FetchSummary(1); },
         PeerScript{C("TOP 1 0"), S("+OK"), S("Subject: s"), CloseConnection()},
         midResponse,
         {"retrieve start", "disconnect"}},
        {"no LIST reply",
         false,
         [](TKestPOP3& pop) { pop.FetchSummary(1); },
         Top(1, {"Subject: s", ""}) + PeerScript{C("LIST 1"), CloseConnection()},
         noReply,
         {"retrieve start", "disconnect"}},
        {"RETR response cut in the header",
         false,
         [](TKestPOP3& pop) { pop.FetchMessage(1); },
         PeerScript{C("RETR 1"), S("+OK"), S("Subject: s"), CloseConnection()},
         midResponse,
         {"retrieve start", "disconnect", "retrieve end"}},
        {"RETR response cut in the body, in a line",
         false,
         [](TKestPOP3& pop) { pop.FetchMessage(1); },
         PeerScript{C("RETR 1"), S("+OK"), S("Subject: s"), S(""), S("line"), SBytes("unfinished"),
                    CloseConnection()},
         midResponse,
         {"retrieve start", "disconnect", "retrieve end"}},
        {"no reply to DELE after RETR",
         true,
         [](TKestPOP3& pop) { pop.FetchMessage(1); },
         Retr(1, {"", "body"}) + PeerScript{C("DELE 1"), CloseConnection()},
         noReply,
         {"retrieve start", "disconnect", "retrieve end"}},
        {"no reply to DELE",
         false,
         [](TKestPOP3& pop) { pop.MarkDeleted(1); },
         PeerScript{C("DELE 1"), CloseConnection()},
         noReply,
         {"disconnect"}},
    };
    for (const auto& c : cases) {
        // The script ends at the cut, with no QUIT. A QUIT sent after the hang-up would therefore
        // fail ExpectScriptUsed.
        FakePeer peer(LoggedIn(1) + c.cut);
        RecordingPOP3 pop(peer.Port());
        // Only the "no reply to DELE after RETR" case sets this. There the client sends DELE 1
        // right after the RETR response, and the hang-up comes in place of its reply.
        pop.DeleteOnRead = c.deleteOnRead;
        pop.Connect();
        pop.Events.clear();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(FailureOf([&] { c.operation(pop); }), c.failure) << c.name;
        // The failure must arrive within 1000 ms, so it is the hang-up that ended the wait.
        EXPECT_LT(clock.elapsed(), 1000) << c.name << ": waited for the time-out";
        // FetchMessage cases also record "retrieve end" after "disconnect". FetchSummary cases and
        // MarkDeleted do not.
        EXPECT_EQ(pop.Events, c.events) << c.name;
        EXPECT_FALSE(pop.IsConnected()) << c.name;
        EXPECT_FALSE(pop.Busy()) << c.name;
        // Disconnect on a connection that is already closed raises nothing and sends nothing.
        EXPECT_EQ(FailureOf([&] { pop.Disconnect(); }), "") << c.name;
        PumpFor(50);
        // 50 ms of pumping lets the socket's own close notice arrive. The event list must not grow
        // from it.
        EXPECT_EQ(pop.Events, c.events) << c.name << ": the late close notification is no event";
        ExpectScriptUsed(peer, c.name);
    }
}

// A peer that stops in the middle of a response: the time-out ends the wait, the connection is
// dropped without QUIT (which would carry out marks), and the wait's failure reaches the caller.
// The rest of a line too long to be read whole would be taken for the next reply: the client is
// out of step, so it drops the connection without QUIT (no mark of the login is carried out).
TEST(KestPOP3Commands, ALineTooLongDropsTheConnectionWithoutQuit) {
    // 70000 characters plus CR LF, far past what the client reads as one line. The expected
    // failure is "Range check error".
    const std::string tooLong = std::string(70000, 'x') + "\r\n";
    const struct {
        const char* name;
        PeerScript script;
        std::function<void(TKestPOP3&)> act;
    } cases[] = {
        {"inside a summary", PeerScript{C("TOP 1 0"), S("+OK"), S("Subject: a"), SBytes(tooLong)},
         [](TKestPOP3& pop) {
             pop.FetchSummary(1);
         }},
        {"inside a whole message",
         PeerScript{C("RETR 1"), S("+OK"), S("Subject: a"), S(""), SBytes(tooLong)},
         [](TKestPOP3& pop) {
             pop.FetchMessage(1);
         }},
        {"as the reply to a mark, after another mark",
         PeerScript{C("DELE 1"), S("+OK marked"), C("DELE 2"), SBytes("+OK " + tooLong)},
         [](TKestPOP3& pop) {
             pop.MarkDeleted(1);
             pop.MarkDeleted(2);
         }},
    };
    for (const auto& c : cases) {
        FakePeer peer(LoggedIn(2) + c.script);
        RecordingPOP3 pop(peer.Port());
        pop.Connect();
        EXPECT_EQ(FailureOf([&] { c.act(pop); }), "Range check error") << c.name;
        EXPECT_FALSE(pop.IsConnected()) << c.name;
        // Exactly one "disconnect" event, however the drop came about.
        EXPECT_EQ(std::count(pop.Events.begin(), pop.Events.end(), "disconnect"), 1) << c.name;
        // The connection is already gone, so RSET is never sent and ResetMarks fails at once.
        EXPECT_EQ(FailureOf([&] { pop.ResetMarks(); }), "Not Connected") << c.name;
        pop.Disconnect(); // nothing to end: no QUIT
        ExpectScriptUsed(peer, c.name);
    }
}

// With TimeOut at 400 ms, a peer that stops mid-response makes the fetch raise EAbortError "Socket
// readln aborted" after about that long. No QUIT is sent, because it would carry out the DELE made
// first.
TEST(KestPOP3Commands, APeerThatStallsDuringAFetchTimesOutWithoutQuit) {
    const int timeOut = 400;
    const struct {
        const char* name;
        void (*operation)(TKestPOP3&);
        PeerScript stalled;
        Events events;
    } cases[] = {
        {"FetchSummary",
         [](TKestPOP3& pop) { pop.FetchSummary(1); },
         PeerScript{C("TOP 1 0"), S("+OK"), S("Subject: s")},
         {"retrieve start", "disconnect"}},
        {"FetchMessage",
         [](TKestPOP3& pop) { pop.FetchMessage(1); },
         PeerScript{C("RETR 1"), S("+OK"), S("Subject: s"), S(""), S("half of the")},
         {"retrieve start", "disconnect", "retrieve end"}},
    };
    for (const auto& c : cases) {
        // DELE 1 is marked before the stall, so a QUIT sent at the drop would delete a message.
        // The script ends at the stall, with no QUIT.
        FakePeer peer(LoggedIn(1) + PeerScript{C("DELE 1"), S("+OK")} + c.stalled);
        RecordingPOP3 pop(peer.Port());
        pop.TimeOut = timeOut;
        pop.Connect();
        pop.MarkDeleted(1);
        // Clears events from the login and the mark, leaving only those of the stalled fetch.
        pop.Events.clear();
        QElapsedTimer clock;
        clock.start();
        std::string failure;
        try {
            c.operation(pop);
            // Reached only if the operation returned normally, which counts as a failure of the
            // test.
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const EAbortError& error) {
            failure = error.Message;
        }
        const qint64 spent = clock.elapsed();
        EXPECT_EQ(failure, "Socket readln aborted") << c.name;
        // With TimeOut 400, spent must fall between 350 and 899 ms. The 50 ms below is slack for
        // timer granularity.
        EXPECT_GE(spent, timeOut - 50) << c.name;
        EXPECT_LT(spent, timeOut + 500) << c.name;
        EXPECT_FALSE(pop.IsConnected()) << c.name;
        EXPECT_FALSE(pop.Busy()) << c.name;
        EXPECT_EQ(pop.Events, c.events) << c.name;
        pop.Disconnect(); // closed now: sends nothing
        // Pumps events for up to 2000 ms until the peer notices the client's side has closed.
        PumpUntil([&] { return !peer.Connected(); }, 2000);
        EXPECT_FALSE(peer.Connected()) << c.name << ": the connection was not dropped";
        ExpectScriptUsed(peer,
                         std::string(c.name) + ": nothing after the stall, QUIT least of all");
    }
}

} // namespace
