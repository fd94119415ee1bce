// The socket layer's line reading against a plain block reader over the same loopback transfer,
// and the processor time a ReadLn spends waiting on a silent peer.

#include "bench/loopback_writer.h"
#include "net/corlink.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Bytes per transfer, sent in the writer's 65,520-byte blocks.
constexpr std::uint64_t kTransfer = 100'000'000;

// Rates in bytes per second, set by the two throughput benchmarks and compared in main. A rate
// stays 0 if its benchmark is not run, and then no ratio is printed.
double readLnRate = 0;
double plainRate = 0;

// User plus system time of the whole process, the writer's thread included.
double CpuSeconds() {
    rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// As the main window sets the component up.
void Configure(TCorlink& component, std::uint16_t port, int timeOut) {
    component.Host = "127.0.0.1";
    component.Port = port;
    component.TimeOut = timeOut;
    component.ReportLevel = 2;
    component.OnStatus = [](TObject*, const std::string&) {
    };
}

// Reads lines until ReadLn returns an empty string. The writer never sends an empty line, so the
// loop ends only with the transfer. The timed span includes Connect.
void BM_ReadLnLines(benchmark::State& state) {
    std::uint64_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        // A new writer for each iteration, because each writer serves only one connection.
        LoopbackWriter writer(kTransfer);
        TCorlink component(nullptr);
        Configure(component, writer.Port(), 60000);
        const auto start = std::chrono::steady_clock::now();
        component.Connect();
        for (std::string line; !(line = component.ReadLn()).empty();)
            bytes += line.size();
        seconds += Since(start);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    readLnRate = double(bytes) / seconds;
}

void BM_PlainBlockReader(benchmark::State& state) {
    std::uint64_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        LoopbackWriter writer(kTransfer);
        const auto start = std::chrono::steady_clock::now();
        bytes += ReadAllPlain(writer.Port());
        seconds += Since(start);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    plainRate = double(bytes) / seconds;
}

// A ReadLn that waits 2 s for a line that never comes, ended by its time-out.
void BM_ReadLnSilentWait(benchmark::State& state) {
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        // Sends nothing and holds the connection for 2.5 s, longer than the 2 s time-out, so the
        // ReadLn ends by its time-out and not by the peer closing.
        LoopbackWriter writer(0, 2500);
        TCorlink component(nullptr);
        Configure(component, writer.Port(), 2000);
        component.Connect();
        const double cpuBefore = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        // The time-out is expected to end ReadLn with an EAbortError, which is caught here. Any
        // other exception leaves the benchmark.
        try {
            component.ReadLn();
        } catch (const EAbortError&) {
        }
        wall += Since(start);
        cpu += CpuSeconds() - cpuBefore;
    }
    // For example, 0.02 s of processor time over 2 s of waiting gives 0.01, which is 1% of one
    // core.
    state.counters["cpu_share_of_one_core"] = cpu / wall;
}

BENCHMARK(BM_ReadLnLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainBlockReader)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLnSilentWait)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A ratio below 1 means ReadLn is slower: 1.2 GB/s against 2.4 GB/s prints 0.50.
    if (readLnRate > 0 && plainRate > 0)
        std::printf("ReadLn %.2f GB/s, plain block reader %.2f GB/s, ratio %.2f\n",
                    readLnRate / 1e9, plainRate / 1e9, readLnRate / plainRate);
    return 0;
}
