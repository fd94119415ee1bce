// The POP3 component against a private Dovecot on loopback, beside curl fetching the same
// messages from the same server in the same run:
// - a 50 MB message (a text part and a base64 attachment) with RETR, parsed, decoded and its
//   attachment written, against curl's RETR to /dev/null;
// - 1,000 summaries in a row (TOP n 0 and LIST n each) in one session, against one curl
//   session sending TOP n 0 for each message;
// - the peak memory growth of one such fetch, in a fresh process of this program.
// Needs root for Dovecot. Run from build/release/bin: ./pop3_bench

#include "bench/numbered_messages.h"
#include "pop3/kest_pop3.h"
#include "tests/support/dovecot_server.h"

#include <QByteArray>
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kBigUser = "big";
constexpr const char* kManyUser = "many";
constexpr const char* kPassword = "secret";
constexpr int kSummaries = 1000;

struct Setup {
    std::uint16_t port = 0;
    std::size_t bigSize = 0; // octets on the wire
    std::string attachment;  // the decoded bytes the fetch must write
    std::filesystem::path folder;
} setup;

// About 50,000,000 octets: a text part and 36.5 MB of random bytes in base64 lines of 76.
std::string BigMessage(std::string& attachment) {
    std::mt19937_64 random(42);
    attachment.resize(36'500'000);
    for (std::size_t i = 0; i + 8 <= attachment.size(); i += 8) {
        const std::uint64_t value = random();
        std::memcpy(attachment.data() + i, &value, 8);
    }
    const QByteArray encoded =
        QByteArray::fromRawData(attachment.data(), static_cast<qsizetype>(attachment.size()))
            .toBase64();
    std::string message = "From: bench@example.com\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"=_bench\"\r\n\r\n"
                          "--=_bench\r\nContent-Type: text/plain\r\n\r\n";
    for (int i = 0; i < 100; ++i)
        message += "A line of the text part, number " + std::to_string(i) + ".\r\n";
    message += "--=_bench\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
               "Content-Transfer-Encoding: base64\r\n\r\n";
    message.reserve(message.size() + encoded.size() + encoded.size() / 38 + 64);
    for (qsizetype at = 0; at < encoded.size(); at += 76) {
        message.append(encoded.constData() + at,
                       static_cast<std::size_t>(std::min<qsizetype>(76, encoded.size() - at)));
        message += "\r\n";
    }
    message += "--=_bench--\r\n";
    return message;
}

void Configure(TKestPOP3& pop, const char* user, std::uint16_t port,
               const std::filesystem::path& folder) {
    pop.Host = "127.0.0.1";
    pop.Port = port;
    pop.TimeOut = 60000;
    pop.UserID = user;
    pop.Password = kPassword;
    pop.SetAttachFilePath((folder / "").string());
}

// Runs a program and waits for it; its output goes to /dev/null unless captured.
int Run(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output) {
        if (::pipe(pipeFds) != 0)
            return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        ::close(pipeFds[1]);
        char buffer[4096];
        ssize_t n;
        while (spawned == 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            output->append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
    }
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RemoveFiles(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove(entry.path());
}

void ComponentFetchMessage(benchmark::State& state) {
    for (auto _ : state) {
        // What the user waits for: from login to logout. The component keeps the message until
        // the next fetch, so giving its memory back is not part of this one.
        state.PauseTiming();
        auto pop = std::make_unique<TKestPOP3>(nullptr);
        Configure(*pop, kBigUser, setup.port, setup.folder);
        state.ResumeTiming();
        pop->Connect();
        pop->FetchMessage(1);
        pop->Disconnect();
        state.PauseTiming();
        if (pop->CurrentMessage().Attachments.size() != 1 ||
            std::filesystem::file_size(setup.folder / pop->CurrentMessage().Attachments[0]) !=
                setup.attachment.size())
            state.SkipWithError("the attachment was not written whole");
        pop.reset();
        RemoveFiles(setup.folder);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(setup.bigSize));
}

void CurlFetchMessage(benchmark::State& state) {
    const std::string url = "pop3://127.0.0.1:" + std::to_string(setup.port) + "/1";
    const std::string login = std::string(kBigUser) + ":" + kPassword;
    for (auto _ : state)
        if (Run({"curl", "-s", url, "-u", login, "-o", "/dev/null"}) != 0)
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(setup.bigSize));
}

void ComponentFetchSummaries(benchmark::State& state) {
    for (auto _ : state) {
        TKestPOP3 pop(nullptr);
        Configure(pop, kManyUser, setup.port, setup.folder);
        pop.Connect();
        for (int n = 1; n <= kSummaries; ++n)
            pop.FetchSummary(n);
        pop.Disconnect();
        if (pop.Summary().Subject != " message " + std::to_string(kSummaries))
            state.SkipWithError("the last summary is wrong");
    }
    state.SetItemsProcessed(state.iterations() * kSummaries);
}

// One curl process, one login: the URLs after --next reuse the connection.
void CurlTopRequests(benchmark::State& state) {
    const std::string url = "pop3://127.0.0.1:" + std::to_string(setup.port) + "/";
    const std::string login = std::string(kManyUser) + ":" + kPassword;
    std::vector<std::string> arguments = {"curl", "-s"};
    for (int n = 1; n <= kSummaries; ++n) {
        if (n > 1)
            arguments.push_back("--next");
        arguments.insert(arguments.end(),
                         {"-s", url, "-u", login, "-X", "TOP " + std::to_string(n) + " 0"});
    }
    for (auto _ : state) {
        std::string output;
        if (Run(arguments, &output) != 0)
            state.SkipWithError("curl failed");
        if (output.find("Subject: message " + std::to_string(kSummaries)) == std::string::npos)
            state.SkipWithError("curl did not give the last header");
    }
    state.SetItemsProcessed(state.iterations() * kSummaries);
}

// VmHWM of this process in kB.
long PeakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return -1;
}

// User and system time of this process so far.
double CpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) {
        return t.tv_sec * 1000.0 + t.tv_usec / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// In a fresh process, so that nothing of the set-up counts: the peak before and after.
int FetchOnce(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TKestPOP3 pop(nullptr);
    Configure(pop, kBigUser, static_cast<std::uint16_t>(std::stoi(argv[2])), argv[3]);
    pop.Connect();
    const long before = PeakResidentKb();
    const double cpuBefore = CpuMs();
    const auto start = std::chrono::steady_clock::now();
    pop.FetchMessage(1);
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuMs() - cpuBefore;
    const long after = PeakResidentKb();
    pop.Disconnect();
    std::cout << before << " " << after << " " << cpu << " " << wall << "\n";
    return 0;
}

void ComponentPeakMemory(benchmark::State& state) {
    long before = 0;
    long after = 0;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        std::string output;
        if (Run({"/proc/self/exe", "--fetch-once", std::to_string(setup.port),
                 setup.folder.string()},
                &output) != 0)
            state.SkipWithError("the fetching process failed");
        std::istringstream(output) >> before >> after >> cpu >> wall;
        RemoveFiles(setup.folder);
    }
    // Where the time of one fetch goes: the component's own processor time beside the wall clock.
    state.counters["fetch_cpu_ms"] = cpu;
    state.counters["fetch_wall_ms"] = wall;
    state.counters["growth_MB"] = static_cast<double>(after - before) / 1024.0;
    state.counters["growth_per_message_size"] =
        static_cast<double>(after - before) * 1024.0 / static_cast<double>(setup.bigSize);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--fetch-once")
        return FetchOnce(argc, argv);

    const std::string reason = DovecotServer::UnavailableReason();
    if (!reason.empty()) {
        std::cerr << "pop3_bench cannot run: " << reason << "\n";
        return 1;
    }
    QCoreApplication app(argc, argv);
    DovecotServer server;
    server.AddUser(kBigUser, kPassword);
    server.AddUser(kManyUser, kPassword);
    {
        const std::string big = BigMessage(setup.attachment);
        setup.bigSize = big.size();
        server.PutMessages(kBigUser, {big});
    }
    server.PutMessages(kManyUser, NumberedMessages(kSummaries));
    server.Start();
    setup.port = server.Port();
    char folder[] = "/tmp/pop3-bench-XXXXXX";
    if (!::mkdtemp(folder))
        return 1;
    setup.folder = folder;
    std::cout << "message of " << setup.bigSize << " octets, attachment of "
              << setup.attachment.size() << " bytes\n";

    const auto add = [](const char* name, void (*run)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(name, run)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
    };
    add("FetchMessage50MB/component", ComponentFetchMessage, 5);
    add("FetchMessage50MB/curl", CurlFetchMessage, 5);
    add("FetchMessage50MB/component_peak_memory", ComponentPeakMemory, 1);
    add("Summaries1000/component", ComponentFetchSummaries, 5);
    add("Summaries1000/curl_one_session", CurlTopRequests, 5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(setup.folder);
    return 0;
}
