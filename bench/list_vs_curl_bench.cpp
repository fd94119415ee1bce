// The message list against its peer on loopback: a private Dovecot of 1,000 messages, listed by
// TKestPOP3 (LIST, UIDL and TOP n 0 each, pipelined as Dovecot offers PIPELINING) and by curl
// fetching the same TOPs in one session (one invocation, the connection reused from URL to URL).
// Each side logs in, lists and ends its session inside the timing. Prints both and the ratio.
// Needs root for Dovecot and curl on the path. Run from build/release/bin: ./list_vs_curl_bench

#include "bench/numbered_messages.h"
#include "pop3/kest_pop3.h"
#include "tests/support/dovecot_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kUser = "many";
constexpr const char* kPassword = "secret";
constexpr int kMessages = 1000;

std::uint16_t port = 0;
std::map<std::string, double> seconds;

void Pelmora(benchmark::State& state) {
    double total = 0;
    double listOnly = 0; // the list alone, without login and QUIT
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TKestPOP3 pop(nullptr);
        pop.Host = "127.0.0.1";
        pop.Port = port;
        pop.TimeOut = 600000;
        pop.UserID = kUser;
        pop.Password = kPassword;
        int listed = 0;
        pop.OnListedMessage = [&](TObject*, const TListedMessage&) {
            ++listed;
        };
        pop.Connect();
        const auto listStart = std::chrono::steady_clock::now();
        pop.FetchSummaries();
        const auto listEnd = std::chrono::steady_clock::now();
        pop.Disconnect();
        const auto end = std::chrono::steady_clock::now();
        total += std::chrono::duration<double>(end - start).count();
        listOnly += std::chrono::duration<double>(listEnd - listStart).count();
        if (listed != kMessages)
            state.SkipWithError("the list is not whole");
    }
    seconds["pelmora"] = total / double(state.iterations());
    seconds["pelmora list only"] = listOnly / double(state.iterations());
}

// One curl invocation: the config gives each TOP its own URL, separated by "next", and curl
// keeps the connection from one to the next.
void Curl(benchmark::State& state) {
    QTemporaryFile config;
    if (!config.open()) {
        state.SkipWithError("no config file");
        return;
    }
    std::string text;
    const std::string url = "pop3://127.0.0.1:" + std::to_string(port) + "/";
    for (int n = 1; n <= kMessages; ++n) {
        if (n > 1)
            text += "next\n";
        text += "url = \"" + url + "\"\nuser = \"" + std::string(kUser) + ":" + kPassword +
                "\"\nrequest = \"TOP " + std::to_string(n) + " 0\"\noutput = \"/dev/null\"\n";
    }
    config.write(text.data(), qint64(text.size()));
    config.flush();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess curl;
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("-K"), config.fileName()});
        curl.waitForFinished(600000);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
            state.SkipWithError(
                ("curl failed: " + curl.readAllStandardError().toStdString()).c_str());
    }
    seconds["curl"] = total / double(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    const std::string reason = DovecotServer::UnavailableReason();
    if (!reason.empty()) {
        std::cerr << "list_vs_curl_bench cannot run: " << reason << "\n";
        return 1;
    }
    QCoreApplication app(argc, argv);
    DovecotServer server;
    server.AddUser(kUser, kPassword);
    server.PutMessages(kUser, NumberedMessages(kMessages));
    server.Start();
    port = server.Port();

    benchmark::RegisterBenchmark("List1000/pelmora", Pelmora)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(10);
    benchmark::RegisterBenchmark("List1000/curl_one_session", Curl)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (seconds.count("pelmora") && seconds.count("curl"))
        std::cout << "1,000 summaries on loopback: pelmora " << seconds["pelmora"] << " s, curl "
                  << seconds["curl"] << " s, curl / pelmora "
                  << seconds["curl"] / seconds["pelmora"] << "\n  of which pelmora's list alone "
                  << "(no login, no QUIT) " << seconds["pelmora list only"] << " s\n";
    return 0;
}
