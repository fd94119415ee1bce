/*
 * Checks what a TCorlink leaves behind when it is built, disconnected and destroyed. A
 * process-wide count of WinSock users rises with each component and falls with each destruction,
 * and the last one releases WinSock, after which a raw socket call fails. Other tests check that
 * destroying a connected component sends nothing and frees every descriptor, that no status
 * handler runs from the destructor, that each component owns its own notify window, that Connect
 * works again after Disconnect, and that a socket that cannot be created leaves the user count
 * unchanged.
 */
#include "tests/net/corlink_fixture.h"
#include "tests/support/fake_peer.h"
#include "tests/support/pump.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

TEST(Lifecycle, DestructionSendsNothingAndLeavesNothing) {
    const int before = OpenDescriptors();
    {
        FakePeer peer({S("+OK")});
        auto first = std::make_unique<TestCorlink>();
        auto second = std::make_unique<TestCorlink>();
        EXPECT_EQ(TCorlink::WinsockUsers(), 2);
        first->Host = "127.0.0.1";
        first->Port = peer.Port();
        first->Connect();
        // Reporting is turned up just before destruction, so any status text would show up. The
        // peer's script only sends "+OK", so any byte from the component would fail it.
        first->ReportLevel = 8;
        first.reset();
        EXPECT_EQ(TCorlink::WinsockUsers(), 1);
        second.reset();
        EXPECT_EQ(TCorlink::WinsockUsers(), 0);
        PumpUntil([&] { return !peer.Connected(); });
        EXPECT_TRUE(peer.ScriptUsed()) << "nothing was sent: " << peer.Failure();
    }
    PumpFor(20);
    EXPECT_EQ(OpenDescriptors(), before);
    // With no component left WinSock is no longer started, so creating a raw socket fails.
    EXPECT_EQ(win::socket(win::AF_INET, win::SOCK_STREAM, 0), win::INVALID_SOCKET)
        << "WinSock was released with the last component";
}

TEST(Lifecycle, NoStatusHandlerRunsDuringDestruction) {
    auto component = std::make_unique<TestCorlink>();
    component->ReportLevel = 8;
    std::vector<std::string>* reported = &component->Reported;
    // The handler captures only the vector's address, not the component, so Reported holds exactly
    // the reports made before reset.
    component->OnStatus = [reported](TObject*, const std::string& s) {
        reported->push_back(s);
    };
    component->Cancel();
    EXPECT_EQ(component->Reported, (std::vector<std::string>{"Canceling"}));
    component.reset(); // a handler running now would touch a dying component
}

TEST(Lifecycle, EachComponentHasItsOwnWindowOfTheSharedClass) {
    TestCorlink first;
    TestCorlink second;
    EXPECT_NE(first.GetNotifyWindow(), second.GetNotifyWindow());
    // A lookup completion carrying an error, for the first component only.
    win::PostMessage(first.GetNotifyWindow(), win::WM_USER + 102, 0, 11001 << 16);
    // The error number rides in the upper 16 bits of the last parameter. Processing delivers it
    // only to the first component's window, which records an event without success, while the
    // second sees nothing.
    win::ProcessMessages();
    EXPECT_TRUE(first.HasEventArrived());
    EXPECT_FALSE(first.HasSucceeded());
    EXPECT_FALSE(second.HasEventArrived());
}

TEST(Lifecycle, DisconnectClosesAndLeavesAFreshSocketReady) {
    TestCorlink component;
    component.ReportLevel = 8;
    int disconnects = 0;
    component.OnDisconnect = [&](TObject*) {
        ++disconnects;
    };
    // Two rounds on one component show it can connect again after Disconnect. Each Disconnect
    // reports two texts and fires OnDisconnect once.
    for (int round = 0; round < 2; ++round) {
        FakePeer peer({S("+OK round")});
        component.Host = "127.0.0.1";
        component.Port = peer.Port();
        component.Connect();
        EXPECT_EQ(component.ReadLn(), "+OK round\r\n");
        component.Reported.clear();
        component.Disconnect();
        EXPECT_EQ(component.Reported,
                  (std::vector<std::string>{"Disconnecting", "Request Close Socket"}));
        EXPECT_FALSE(component.IsConnected());
        EXPECT_TRUE(PumpUntil([&] { return !peer.Connected(); }));
    }
    EXPECT_EQ(disconnects, 2);
}

TEST(Lifecycle, FailedSocketCreationEndsConstructionCleanly) {
    const int users = TCorlink::WinsockUsers();
    // UndefinedBehaviorSanitizer checks an object's dynamic type through a pipe the first time
    // it meets the type; with every descriptor taken that check fails. Let it meet the
    // component and the exceptions while descriptors are free.
    { TestCorlink first; }
    MessageOf<ESockError>([] { throw ESockError(ERangeError().Message); });
    rlimit saved;
    ::getrlimit(RLIMIT_NOFILE, &saved);
    // Take every descriptor below a new, low limit, so that the next socket cannot exist.
    rlimit low = saved;
    // The new limit is eight descriptors above those open now, and the loop opens /dev/null until
    // every one of them is taken.
    low.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 8);
    ::setrlimit(RLIMIT_NOFILE, &low);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    const std::string failure = MessageOf<ESockError>([] { TestCorlink component; });
    for (const int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    // Construction throws, and the failed constructor leaves the WinSock user count where it was.
    EXPECT_EQ(failure, "Initializaton of windows sockets failed");
    EXPECT_EQ(TCorlink::WinsockUsers(), users);
}

} // namespace
