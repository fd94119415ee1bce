// FetchMessage of one 50 MB message over TLS beside the same fetch in the clear, in one run, and
// the ratio of the two rates.

#include "bench/tls_bench_server.h"
#include "pop3/kest_pop3.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

constexpr std::size_t kMessageSize = 50'000'000;

double plainRate = 0;
double tlsRate = 0;
double cpuRatio = 0; // the client's processor time, plain over TLS

// A text message of 76-character lines, every hundredth beginning with a full stop, stuffed as
// RETR sends it.
const std::string& Response() {
    static const std::string response = [] {
        std::string text = "From: bench@example.com\r\nSubject: benchmark\r\n\r\n";
        text.reserve(kMessageSize + kMessageSize / 50);
        for (int n = 0; text.size() < kMessageSize; ++n) {
            char line[96];
            std::snprintf(line, sizeof line,
                          "%s%08d the quick brown fox jumps over the lazy dog, 0123456789 ABC\r\n",
                          n % 100 == 0 ? ".." : "", n);
            text += line;
        }
        return text + ".\r\n";
    }();
    return response;
}

// A logged-in component for the server.
void LogIn(TKestPOP3& pop, const TlsBenchServer& server, bool tls,
           const std::filesystem::path& folder) {
    pop.Host = "127.0.0.1";
    pop.Port = server.Port();
    pop.TimeOut = 60000;
    pop.ReportLevel = 2;
    pop.UserID = "bench";
    pop.Password = "bench";
    pop.TLSMode = tmWhenOffered;
    pop.ImplicitTlsPort = tls ? server.Port() : 995;
    pop.PinnedCertificate = server.Fingerprint();
    pop.SetAttachFilePath(folder.string());
    pop.Connect();
}

double ThreadCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Spent {
    double wall = 0;
    double cpu = 0; // of the client's thread alone
};

void Fetch(TKestPOP3& pop, Spent& spent) {
    const double cpu = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    pop.FetchMessage(1);
    spent.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    spent.cpu += ThreadCpuSeconds() - cpu;
}

// Each iteration fetches the message once in the clear and once over TLS, so that whatever
// else the machine does weighs on both alike.
void BM_FetchMessagePlainThenTls(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "pelmora-tls-bench";
    std::filesystem::create_directories(folder);
    TlsBenchServer plainServer(Response(), false);
    TlsBenchServer tlsServer(Response(), true);
    TKestPOP3 plain(nullptr);
    TKestPOP3 tls(nullptr);
    LogIn(plain, plainServer, false, folder);
    LogIn(tls, tlsServer, true, folder);
    if (plain.IsSecure() || !tls.IsSecure())
        state.SkipWithError("the connections are not what was asked for");
    Spent plainSpent;
    Spent tlsSpent;
    for (auto _ : state) {
        Fetch(plain, plainSpent);
        Fetch(tls, tlsSpent);
    }
    const double bytes = double(Response().size()) * double(state.iterations());
    plainRate = bytes / plainSpent.wall;
    tlsRate = bytes / tlsSpent.wall;
    cpuRatio = plainSpent.cpu / tlsSpent.cpu;
    state.counters["plain_MB_per_s"] = plainRate / 1e6;
    state.counters["tls_MB_per_s"] = tlsRate / 1e6;
    state.SetLabel(tls.SecurityDescription());
    plain.Disconnect();
    tls.Disconnect();
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_FetchMessagePlainThenTls)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (plainRate > 0 && tlsRate > 0)
        std::printf("FetchMessage of 50 MB: plain %.0f MB/s, TLS %.0f MB/s, ratio %.2f; "
                    "client processor time plain/TLS %.2f\n",
                    plainRate / 1e6, tlsRate / 1e6, tlsRate / plainRate, cpuRatio);
    return 0;
}
