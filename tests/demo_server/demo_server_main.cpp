// pelmora-demo-server <mailbox folder>: serves the folder's messages over POP3 on a free
// 127.0.0.1 port until it is killed. Each start reads the folder afresh, so what a demo deletes is
// gone from this run only. The samples are copied until there are a couple of hundred messages,
// so the message list has something to show. Prints the port alone on the first line of its output,
// for run.sh.

#include "tests/demo_server/mailbox_folder.h"
#include "tests/demo_server/multiplied_mailbox.h"
#include "tests/demo_server/pop3_mailbox_server.h"

#include <QCoreApplication>
#include <exception>
#include <iostream>

namespace {

constexpr std::size_t kDemoMessages = 240;

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: pelmora-demo-server <mailbox folder>\n";
        return 2;
    }
    std::vector<std::string> messages;
    try {
        messages = Multiplied(LoadMailboxFolder(argv[1]), kDemoMessages);
    } catch (const std::exception& error) {
        std::cerr << "pelmora-demo-server: " << error.what() << "\n";
        return 1;
    }
    const std::size_t count = messages.size();
    Pop3MailboxServer server("demo", "demo", std::move(messages));
    if (!server.Listen()) {
        std::cerr << "pelmora-demo-server: cannot listen on 127.0.0.1\n";
        return 1;
    }
    std::cout << server.Port() << "\n"
              << "POP3 on 127.0.0.1 port " << server.Port()
              << ", user \"demo\", password \"demo\", " << count << " messages" << std::endl;
    return app.exec();
}
