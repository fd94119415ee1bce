// The batch operations over a long line: a private Dovecot behind a relay that holds every byte
// 25 ms each way (a 50 ms round trip), the message list of 1,000 and a mark of 100, each as a
// batch (pipelined, as Dovecot offers PIPELINING) and the way the window went before it had the
// list, one command at a time: a summary per message (TOP n 0, LIST n) as 表示 fetched it, and
// a mark per message as 一括削除 makes them. The login is not timed. Prints both and their ratio.
// Needs root for Dovecot. Run from build/release/bin: ./batch_bench

#include "bench/numbered_messages.h"
#include "pop3/kest_pop3.h"
#include "tests/support/delay_relay.h"
#include "tests/support/dovecot_server.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kUser = "many";
constexpr const char* kPassword = "secret";
constexpr int kMessages = 1000;
constexpr int kMarks = 100;

std::optional<DelayRelay> relay;
// The mean seconds of each benchmark, for the ratios printed at the end.
std::map<std::string, double> seconds;

std::unique_ptr<TKestPOP3> LoggedIn() {
    auto pop = std::make_unique<TKestPOP3>(nullptr);
    pop->Host = "127.0.0.1";
    pop->Port = relay->Port();
    pop->TimeOut = 600000;
    pop->UserID = kUser;
    pop->Password = kPassword;
    // CAPA at the login, as the window's default sign-in has it; a login without it leaves the
    // first batch one round trip more, to ask.
    pop->TLSMode = tmWhenOffered;
    pop->Connect();
    return pop;
}

void Record(const std::string& name, bool pipelined, benchmark::State& state, double total) {
    seconds[name + (pipelined ? "/pipelined" : "/one_at_a_time")] =
        total / static_cast<double>(state.iterations());
}

void ListMessages(benchmark::State& state, bool pipelined) {
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pop = LoggedIn();
        int listed = 0;
        pop->OnListedMessage = [&](TObject*, const TListedMessage&) {
            ++listed;
        };
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (pipelined) {
            pop->FetchSummaries();
        } else {
            for (int n = 1; n <= kMessages; ++n, ++listed)
                pop->FetchSummary(n);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (listed != kMessages)
            state.SkipWithError("the list is not whole");
        pop->Disconnect();
        state.ResumeTiming();
    }
    Record("List1000", pipelined, state, total);
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// The marks are withdrawn by dropping the connection without QUIT, so every pass marks the
// same messages.
void MarkMessages(benchmark::State& state, bool pipelined) {
    std::vector<std::int32_t> numbers;
    for (int n = 1; n <= kMarks; ++n)
        numbers.push_back(n * (kMessages / kMarks));
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pop = LoggedIn();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (pipelined) {
            for (const TMarkResult& result : pop->MarkDeletedBatch(numbers))
                if (result.Outcome != TMarkOutcome::Marked)
                    state.SkipWithError("a mark was refused");
        } else {
            // A refusal raises, as it ends 一括削除.
            for (const std::int32_t number : numbers)
                pop->MarkDeleted(number);
        }
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        pop->Abort();
        state.ResumeTiming();
    }
    Record("Mark100", pipelined, state, total);
    state.SetItemsProcessed(state.iterations() * kMarks);
}

std::optional<double> SecondsOf(const std::string& name) {
    const auto found = seconds.find(name);
    return found == seconds.end() ? std::nullopt : std::optional<double>(found->second);
}

void Ratio(const std::string& what, const std::string& name) {
    const std::optional<double> pipelined = SecondsOf(name + "/pipelined");
    const std::optional<double> single = SecondsOf(name + "/one_at_a_time");
    if (!pipelined || !single)
        return;
    std::cout << what << ": pipelined " << *pipelined << " s, one at a time " << *single
              << " s, one at a time / pipelined " << *single / *pipelined << "\n";
}

} // namespace

int main(int argc, char** argv) {
    const std::string reason = DovecotServer::UnavailableReason();
    if (!reason.empty()) {
        std::cerr << "batch_bench cannot run: " << reason << "\n";
        return 1;
    }
    QCoreApplication app(argc, argv);
    DovecotServer server;
    server.AddUser(kUser, kPassword);
    server.PutMessages(kUser, NumberedMessages(kMessages));
    server.Start();
    relay.emplace(server.Port(), std::chrono::milliseconds(25));

    const auto add = [](const char* name, void (*run)(benchmark::State&, bool), bool pipelined,
                        int iterations) {
        benchmark::RegisterBenchmark(name, run, pipelined)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
    };
    add("List1000/pipelined", ListMessages, true, 5);
    add("List1000/one_at_a_time", ListMessages, false, 1);
    add("Mark100/pipelined", MarkMessages, true, 5);
    add("Mark100/one_at_a_time", MarkMessages, false, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Ratio("List of 1,000 over a 50 ms round trip", "List1000");
    Ratio("Mark of 100 over a 50 ms round trip", "Mark100");
    relay.reset();
    return 0;
}
