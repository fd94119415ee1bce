/*
 * Checks line reads, writes and reply parsing on a connected TCorlink against a scripted peer. The
 * LineIo fixture builds a FakePeer from a script, points a fresh component at its port and
 * connects, so each test starts with a live link and a peer that checks what arrives. The tests
 * cover how ReadLn joins segments and keeps line ends, what it gives when the peer closes, the
 * 65,536-byte line cap, read and send timeouts and aborts, the range of GetReplyNumber, Write
 * stopping at a NUL and its length limit, and status handlers that throw.
 */
#include "tests/net/corlink_fixture.h"
#include "tests/support/fake_peer.h"
#include "tests/support/pump.h"

#include <QElapsedTimer>

namespace {

class LineIo : public ::testing::Test {
protected:
    // A timeOut of 0 leaves only Abort to end a wait, which the abort test relies on.
    void Start(PeerScript script, int timeOut = 5000) {
        peer = std::make_unique<FakePeer>(std::move(script));
        component = std::make_unique<TestCorlink>();
        component->Host = "127.0.0.1";
        component->Port = peer->Port();
        component->TimeOut = timeOut;
        component->Connect();
    }

    // Both are held in unique_ptr so that a test can destroy either one at a point it chooses.
    std::unique_ptr<FakePeer> peer;
    std::unique_ptr<TestCorlink> component;
};

TEST_F(LineIo, LinesComeOutOneByOneWithTheirLineEnds) {
    // The pause splits the first line across two segments, and the second send delivers the rest
    // of that line and two more lines at once.
    Start({SBytes("+OK par"), Pause(30), SBytes("tial\r\nsecond\nthird\r\n")});
    EXPECT_EQ(component->ReadLn(), "+OK partial\r\n") << "segments join up to the LF";
    EXPECT_EQ(component->ReadLn(), "second\n") << "a bare LF ends a line";
    EXPECT_TRUE(component->DataAvailable()) << "what follows a line stays readable";
    EXPECT_EQ(component->ReadLn(), "third\r\n");
    EXPECT_FALSE(component->DataAvailable());
    EXPECT_TRUE(peer->ScriptUsed()) << peer->Failure();
}

// Bytes with no line end are dropped when the peer closes, and ReadLn gives "" then and on every
// later call.
TEST_F(LineIo, PeerClosingMidLineGivesTheEmptyString) {
    Start({SBytes("no line end"), CloseConnection()});
    EXPECT_EQ(component->ReadLn(), "");
    EXPECT_EQ(component->ReadLn(), "");
}

// The close arrives while two whole lines are still buffered. The component stays connected and
// fires no OnDisconnect while they are read, and the read after them gives "".
TEST_F(LineIo, DataPendingAtTheCloseStaysReadable) {
    Start({S("one"), S("two"), S("three"), CloseConnection()});
    int disconnects = 0;
    component->OnDisconnect = [&](TObject*) {
        ++disconnects;
    };
    EXPECT_EQ(component->ReadLn(), "one\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !peer->Connected(); }));
    PumpFor(50); // the close notification arrives while two lines wait
    EXPECT_TRUE(component->IsConnected());
    EXPECT_EQ(component->ReadLn(), "two\r\n");
    EXPECT_EQ(component->ReadLn(), "three\r\n");
    EXPECT_EQ(component->ReadLn(), "");
    EXPECT_EQ(disconnects, 0);
}

// With nothing unread, the close disconnects at once and fires OnDisconnect exactly once. The
// component then holds a new socket that is not connected, so ReadLn gives "".
TEST_F(LineIo, ServerCloseWithNothingUnreadDisconnects) {
    Start({S("bye"), CloseConnection()});
    int disconnects = 0;
    component->OnDisconnect = [&](TObject*) {
        ++disconnects;
    };
    EXPECT_EQ(component->ReadLn(), "bye\r\n");
    ASSERT_TRUE(PumpUntil([&] { return !component->IsConnected(); }));
    PumpFor(30);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(component->ReadLn(), "") << "the fresh socket is not connected";
}

// The cap is 65,536 bytes counting the LF. 65,535 x plus the LF fits. With 65,535 x followed by
// "yz", the y is byte 65,536 before any LF, so ReadLn raises, drops those bytes and leaves "z\r\n"
// for the next read.
TEST_F(LineIo, LineLengthIsCappedAt65536Bytes) {
    const std::string longest(65535, 'x');
    Start({S("start"), SBytes(longest + "\n"), SBytes(longest + "yz\r\n"), S("next")});
    EXPECT_EQ(component->ReadLn(), "start\r\n");
    EXPECT_EQ(component->ReadLn(), longest + "\n") << "65,536 bytes with the LF fit";
    EXPECT_THROW(component->ReadLn(), ERangeError) << "65,536 bytes before the LF do not";
    EXPECT_EQ(component->ReadLn(), "z\r\n") << "the taken bytes are lost, the rest stays";
    EXPECT_EQ(component->ReadLn(), "next\r\n");
}

TEST_F(LineIo, ReadLnOnASilentPeerTimesOut) {
    Start({}, 300);
    // The level is raised only after Start, so the compared trace holds just this read. The
    // timer's abort clears the cancel flag once the read has thrown.
    component->ReportLevel = 8;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(MessageOf<EAbortError>([&] { component->ReadLn(); }), "Socket readln aborted");
    EXPECT_GE(clock.elapsed(), 290);
    EXPECT_LT(clock.elapsed(), 300 + 2000);
    EXPECT_FALSE(component->IsCanceled()) << "the abort is consumed by the read it ended";
    EXPECT_EQ(component->Reported,
              (std::vector<std::string>{"ReadLn", "Timer On", "Timer Triggered", "Timer Off",
                                        "Abort", "Canceling", "Timer Off"}));
}

TEST_F(LineIo, AbortFromAHandlerEndsTheWaitAndDestructionLeavesNothing) {
    // Descriptors are counted before Start, so both the component's socket and the peer's must be
    // given back. The window handles are copied before destruction; a failed post to each one
    // afterwards shows the window is gone.
    const int before = OpenDescriptors();
    Start({S("+OK")}, 0);
    EXPECT_EQ(component->ReadLn(), "+OK\r\n");
    QTimer::singleShot(50, [&] { component->Abort(); });
    EXPECT_EQ(MessageOf<EAbortError>([&] { component->ReadLn(); }), "Socket readln aborted");
    const win::HWND notifyWindow = component->GetNotifyWindow();
    const win::HWND timerWindow = component->GetTimer()->WindowHandle();
    component.reset();
    peer.reset();
    PumpFor(20);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_FALSE(win::PostMessage(notifyWindow, 1125, 0, 0));
    EXPECT_FALSE(win::PostMessage(timerWindow, win::WM_TIMER, 1, 0));
}

TEST_F(LineIo, ReplyNumberTakesTheLeadingDigits) {
    const struct {
        const char* name;
        const char* reply;
        std::int16_t number;
        bool rangeError;
    } rows[] = {
        {"three digits", "250 ok", 250, false},
        {"POP3 reply has none", "+OK 3 120", 0, false},
        {"largest signed 16-bit", "32767", 32767, false},
        {"above signed 16-bit", "40000 x", 0, true},
        {"beyond 32 bits reads as 0", "99999999999", 0, false},
    };
    // Every command and reply is scripted up front, one pair per row, in row order. "250 ok" gives
    // 250, and "+OK" has no leading digit, so 0. 40000 is above 32767, so Transaction raises
    // ERangeError. Eleven digits, beyond 32 bits, read as 0 without raising.
    PeerScript script;
    for (const auto& row : rows)
        script = script + PeerScript{C("CMD"), S(row.reply)};
    Start(script);
    for (const auto& row : rows) {
        if (row.rangeError) {
            EXPECT_THROW(component->Transaction("CMD"), ERangeError) << row.name;
            continue;
        }
        EXPECT_EQ(component->Transaction("CMD"), std::string(row.reply) + "\r\n") << row.name;
        EXPECT_EQ(component->GetReplyNumber(), row.number) << row.name;
    }
    EXPECT_TRUE(peer->ScriptUsed()) << peer->Failure();
}

TEST_F(LineIo, WriteSendsUpToTheFirstNulAndRefusesOverlongText) {
    // The peer expects an empty command line, nothing for the empty Write, then exactly "ab",
    // because Write stops at the NUL. Neither refused text reaches the peer, since the next thing
    // it expects is "end". Writeln refuses 65,534 bytes, so the line end it adds counts toward the
    // limit.
    Start({C(""), SBytes(""), {PeerStep::Expect, "ab"}, C("end")});
    component->Writeln("");
    component->Write(std::string("ab\0cd", 5));
    EXPECT_THROW(component->Write(std::string(65536, 'x')), ERangeError);
    EXPECT_THROW(component->Writeln(std::string(65534, 'x')), ERangeError);
    component->Writeln("end");
    ASSERT_TRUE(PumpUntil([&] { return peer->ScriptUsed() || !peer->Failure().empty(); }));
    EXPECT_TRUE(peer->ScriptUsed()) << peer->Failure();
}

// Once the peer stops reading, the buffers on both sides fill. 60,000-byte writes repeat until one
// blocks past the 300 ms TimeOut, and only that last write is timed.
TEST_F(LineIo, SendToAPeerThatStopsReadingTimesOut) {
    Start({}, 300);
    ASSERT_TRUE(PumpUntil([&] { return peer->Connected(); }));
    peer->StopReading();
    const std::string block(60000, 'x');
    QElapsedTimer clock;
    clock.start();
    std::string failure;
    for (int i = 0; i < 1000 && failure.empty(); ++i) {
        clock.restart();
        failure = MessageOf<EAbortError>([&] { component->Write(block); });
    }
    EXPECT_EQ(failure, "Socket send aborted");
    EXPECT_LT(clock.elapsed(), 300 + 2000);
}

// Every status report throws from its handler, yet Connect, the read and the transaction all
// finish. More than ten calls shows reporting went on after each throw, and GetLastStatus still
// holds the reply.
TEST_F(LineIo, AStatusHandlerThatRaisesDisturbsNothing) {
    peer = std::make_unique<FakePeer>(PeerScript{S("+OK"), C("NOOP"), S("+OK fine")});
    component = std::make_unique<TestCorlink>();
    component->ReportLevel = 8;
    int calls = 0;
    component->OnStatus = [&](TObject*, const std::string&) {
        ++calls;
        throw Exception("status display broke");
    };
    component->Host = "127.0.0.1";
    component->Port = peer->Port();
    component->Connect();
    EXPECT_EQ(component->ReadLn(), "+OK\r\n");
    EXPECT_EQ(component->Transaction("NOOP"), "+OK fine\r\n");
    EXPECT_GT(calls, 10);
    EXPECT_EQ(component->GetLastStatus(), "+OK fine\r\n");
}

} // namespace
