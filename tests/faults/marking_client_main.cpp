// A POP3 session that marks messages one step at a time, prints the name of each step once it
// is done, and then waits to be killed. The test kills it after the step it chooses.
//   marking_client PORT FOLDER   (FOLDER receives whatever a retrieval extracts)

#include "platform/runtime.h"
#include "pop3/kest_pop3.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    TKestPOP3 client(nullptr);
    client.Host = "127.0.0.1";
    client.Port = std::atoi(argv[1]);
    client.TimeOut = 10000;
    client.UserID = "taro";
    client.Password = "pw";
    client.SetAttachFilePath(argv[2]);
    const auto done = [](const char* step) {
        std::printf("%s\n", step);
        std::fflush(stdout);
    };
    try {
        client.Connect();
        done("login");
        client.MarkDeleted(1);
        done("mark 1");
        client.FetchSummary(2);
        done("summary 2");
        client.MarkDeleted(2);
        done("mark 2");
        client.FetchMessage(3);
        done("message 3");
        client.MarkDeleted(3);
        done("mark 3");
    } catch (const Exception& error) {
        std::printf("failed: %s\n", error.Message.c_str());
        return 1;
    }
    for (;;)
        ::pause();
}
