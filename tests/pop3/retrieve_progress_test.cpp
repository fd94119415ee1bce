// The byte progress of RETR: what a progress bar needs of FetchMessage, and no more reports
// than a window can use.

#include "tests/pop3/pop3_script.h"
#include "tests/support/pump.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// `count` lines of 62 characters and CR LF.
PeerScript BodyLines(int count) {
    PeerScript script;
    for (int i = 0; i < count; ++i)
        script.push_back(S(std::string(62, 'a' + i % 26)));
    return script;
}

struct ProgressRun {
    std::vector<std::int64_t> reports;
    std::string failure;
    std::vector<std::string> body;
};

ProgressRun Retrieve(const PeerScript& response) {
    FakePeer peer(LoggedIn() + PeerScript{C("RETR 1"), S("+OK")} + response + Quit());
    RecordingPOP3 pop(peer.Port());
    ProgressRun run;
    pop.OnRetrieveProgress = [&](TObject* sender, std::int64_t bytes) {
        EXPECT_EQ(sender, &pop);
        run.reports.push_back(bytes);
    };
    pop.Connect();
    run.failure = FailureOf([&] { pop.FetchMessage(1); });
    for (const std::string_view line : pop.CurrentMessage().Body)
        run.body.emplace_back(line);
    pop.Disconnect();
    EXPECT_TRUE(peer.ScriptUsed()) << peer.Failure();
    return run;
}

TEST(RetrieveProgress, CountsTheBytesAsReceivedAndEndsWithTheWholeResponse) {
    // Every line with its CR LF, the stuffed line with its extra dot; the closing "." is not
    // part of the message.
    const ProgressRun run = Retrieve({S("X: 1"), S(""), S("..dot"), S("body"), S(".")});
    EXPECT_EQ(run.failure, "");
    ASSERT_FALSE(run.reports.empty());
    EXPECT_EQ(run.reports.back(), 6 + 2 + 7 + 6) << "the size LIST would give, stuffing aside";
    EXPECT_EQ(run.body, (std::vector<std::string>{".dot", "body"}));
}

TEST(RetrieveProgress, ReportsASlowResponseAsItArrivesButAFastOneOnlyAtItsEnd) {
    // Three bursts of 20 lines 300 ms apart: each burst after a pause is reported.
    PeerScript slow = {S("X: 1"), S("")};
    for (int burst = 0; burst < 3; ++burst)
        slow = slow + PeerScript{Pause(300)} + BodyLines(20);
    const ProgressRun paced = Retrieve(slow + PeerScript{S(".")});
    EXPECT_EQ(paced.failure, "");
    ASSERT_GE(paced.reports.size(), 3u) << "the pauses give the clock time to pass";
    EXPECT_LE(paced.reports.size(), 5u);
    for (std::size_t i = 1; i < paced.reports.size(); ++i)
        EXPECT_LT(paced.reports[i - 1], paced.reports[i]) << "report " << i;
    EXPECT_EQ(paced.reports.back(), 6 + 2 + 60 * 64);

    // 20000 lines at once are read in far less than a report interval each: the report is not
    // per line (a loaded machine may take a few intervals).
    const ProgressRun fast =
        Retrieve(PeerScript{S("X: 1"), S("")} + BodyLines(20000) + PeerScript{S(".")});
    EXPECT_EQ(fast.failure, "");
    EXPECT_EQ(fast.body.size(), 20000u);
    ASSERT_FALSE(fast.reports.empty());
    EXPECT_LT(fast.reports.size(), 50u);
    EXPECT_EQ(fast.reports.back(), 6 + 2 + 20000 * 64);
}

} // namespace
