// What the message list costs in memory: the real window, idle, then 10,000 listed messages
// delivered through the window's own handler of the list event (decoded, dated, shown, sorted
// by date and filtered once), and the growth of the process's resident memory in between.
// Run from build/release/bin: ./list_memory_bench (offscreen unless a platform is named)

#include "app/form_main.h"
#include "app/message_list_model.h"
#include "app/message_list_panel.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iostream>
#include <memory>
#include <vector>

namespace {

constexpr int kMessages = 10000;

// The resident set of this process, in bytes.
double ResidentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

TListedMessage Listed(int n) {
    TListedMessage message;
    message.Number = n;
    message.Bytes = 2000 + n;
    message.UniqueId = "uid" + std::to_string(n);
    const std::string no = std::to_string(n);
    // "会議の件" in ISO-2022-JP, as most Japanese mail writes its subject.
    for (const std::string& line : std::vector<std::string>{
             "Return-Path: <sender" + no + "@example.jp>",
             std::string("Received: from mail.example.jp by pop.example.jp; Mon, 1 Jan 2024 "
                         "00:00:00 +0900"),
             "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <sender" + no + "@example.jp>",
             "Subject: =?ISO-2022-JP?B?GyRCMnE1RCRON28bKEI=?= " + no,
             "Date: Mon, 1 Jan 2024 00:" + std::to_string(n % 60) + ":00 +0900",
             "Message-ID: <" + no + "@example.jp>"})
        TakeSummaryLine(message.Summary, line + "\r\n");
    return message;
}

void ListOfTenThousand(benchmark::State& state) {
    for (auto _ : state) {
        TFormMain form;
        form.show();
        QCoreApplication::processEvents();
        const double idle = ResidentBytes();
        for (int n = 1; n <= kMessages; ++n) {
            form.KestPOP3.OnListedMessage(&form.KestPOP3, Listed(n));
            if (n % 500 == 0)
                QCoreApplication::processEvents();
        }
        form.MessageList->Table->sortByColumn(TMessageListModel::colDate, Qt::DescendingOrder);
        form.MessageList->edtFilter->setText(QStringLiteral("会議"));
        form.MessageList->edtFilter->clear();
        QCoreApplication::processEvents();
        if (form.MessageList->Table->model()->rowCount() != kMessages)
            state.SkipWithError("the list is not whole");
        const double growth = ResidentBytes() - idle;
        state.counters["idle_MB"] = idle / 1e6;
        state.counters["growth_MB"] = growth / 1e6;
        std::cout << "10,000 listed messages: resident memory grew by " << growth / 1e6
                  << " MB over the idle window's " << idle / 1e6 << " MB\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window reads and may write its settings: a folder of its own, not the user's.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("List10000/memory", ListOfTenThousand)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
