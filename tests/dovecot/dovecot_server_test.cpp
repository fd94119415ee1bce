// Proves the private Dovecot that the POP3 and window tests rely on, by speaking raw POP3 to
// it: the numbering the tests set up, and that only QUIT deletes what DELE marked.

#include "tests/support/dovecot_test.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Just enough of a POP3 client to drive the server by hand.
class LineClient {
public:
    explicit LineClient(std::uint16_t port)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        timeval timeout{5, 0}; // a server that stops answering fails the test, not hangs it
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error(std::string("connect: ") + std::strerror(errno));
        greeting_ = ReadLine();
    }
    ~LineClient() { Drop(); }

    const std::string& Greeting() const { return greeting_; }

    std::string Command(const std::string& line) {
        const std::string bytes = line + "\r\n";
        if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
            throw std::runtime_error("send failed");
        return ReadLine();
    }

    // The lines of a multi-line reply up to the final ".", dot-stuffing removed.
    std::vector<std::string> ReadBody() {
        std::vector<std::string> lines;
        for (std::string line = ReadLine(); line != "."; line = ReadLine())
            lines.push_back(line.rfind("..", 0) == 0 ? line.substr(1) : line);
        return lines;
    }

    // Closes the connection without QUIT, as a crash or a pulled cable would.
    void Drop() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    std::string ReadLine() {
        std::string line;
        char c;
        while (!line.ends_with("\r\n")) {
            if (::recv(fd_, &c, 1, 0) != 1)
                throw std::runtime_error("connection closed or silent after '" + line + "'");
            line += c;
        }
        line.resize(line.size() - 2);
        return line;
    }

    int fd_;
    std::string greeting_;
};

std::string IdOf(int n) {
    std::string id = "<"; // appended: GCC 12 warns falsely on "<" + std::string&&
    id += std::to_string(n);
    id += "@pelmora.test>";
    return id;
}

std::string MessageNumber(int n, const std::string& lineEnd = "\n") {
    const std::string number = std::to_string(n);
    return "Message-ID: " + IdOf(n) + lineEnd + "Subject: message " + number + lineEnd + lineEnd +
           "Body of message " + number + "." + lineEnd;
}

// POP3 counts octets with CR LF line ends, however the maildir stores them.
std::size_t SizeOnTheWire(const std::string& message) {
    std::size_t size = message.size();
    for (std::size_t i = 0; i < message.size(); ++i)
        if (message[i] == '\n' && (i == 0 || message[i - 1] != '\r'))
            ++size;
    return size;
}

class DovecotServerTest : public DovecotTest {
protected:
    std::unique_ptr<LineClient> LogIn(const std::string& user, const std::string& password) {
        auto client = std::make_unique<LineClient>(Server().Port());
        EXPECT_EQ(client->Greeting(), "+OK " + Server().Greeting());
        EXPECT_EQ(client->Command("USER " + user), "+OK");
        EXPECT_EQ(client->Command("PASS " + password), "+OK Logged in.");
        return client;
    }
};

TEST_F(DovecotServerTest, StatCountsEachUsersOwnMessages) {
    const std::vector<std::string> demo = {MessageNumber(1), MessageNumber(2), MessageNumber(3)};
    const std::vector<std::string> other = {MessageNumber(9, "\r\n")};
    Server().AddUser("demo", "secret");
    Server().AddUser("other", "hidden");
    Server().PutMessages("demo", demo);
    Server().PutMessages("other", other);

    std::size_t demoSize = 0;
    for (const auto& message : demo)
        demoSize += SizeOnTheWire(message);
    EXPECT_EQ(LogIn("demo", "secret")->Command("STAT"), "+OK 3 " + std::to_string(demoSize));
    EXPECT_EQ(LogIn("other", "hidden")->Command("STAT"),
              "+OK 1 " + std::to_string(other[0].size()));
}

TEST_F(DovecotServerTest, TopAndListNumberMessagesInDeliveryOrder) {
    Server().AddUser("demo", "secret");
    // Mixed line ends, and a second delivery that must number after the first.
    const std::vector<std::string> first = {MessageNumber(1), MessageNumber(2, "\r\n"),
                                            MessageNumber(3)};
    const std::vector<std::string> second = {MessageNumber(4, "\r\n"), MessageNumber(5)};
    Server().PutMessages("demo", first);
    Server().PutMessages("demo", second);
    std::vector<std::string> all = first;
    all.insert(all.end(), second.begin(), second.end());

    auto client = LogIn("demo", "secret");
    for (int n = 1; n <= 5; ++n) {
        const std::string number = std::to_string(n);
        EXPECT_EQ(client->Command("LIST " + number),
                  "+OK " + number + " " + std::to_string(SizeOnTheWire(all[n - 1])));
        ASSERT_EQ(client->Command("TOP " + number + " 0"), "+OK");
        EXPECT_EQ(client->ReadBody(), (std::vector<std::string>{"Message-ID: " + IdOf(n),
                                                                "Subject: message " + number, ""}));
    }
}

TEST_F(DovecotServerTest, DeleteAndQuitRemoveExactlyTheMarkedMessage) {
    Server().AddUser("demo", "secret");
    Server().PutMessages("demo", {MessageNumber(1), MessageNumber(2), MessageNumber(3)});

    auto client = LogIn("demo", "secret");
    EXPECT_EQ(client->Command("DELE 2"), "+OK Marked to be deleted.");
    EXPECT_EQ(client->Command("QUIT"), "+OK Logging out, messages deleted.");

    // The reply to QUIT comes after the commit, so the maildir is final already.
    EXPECT_EQ(Server().MessageIds("demo"), (std::vector<std::string>{IdOf(1), IdOf(3)}));
}

TEST_F(DovecotServerTest, SessionsWithoutCommitDeleteNothing) {
    struct Case {
        const char* user; // one mailbox per case, so a fault in one cannot hide in another
        std::vector<std::string> commands;
        bool quit;
    };
    const Case cases[] = {
        {"reset-withdraws-marks", {"DELE 1", "DELE 3", "RSET"}, true},
        {"dropped-connection-commits-nothing", {"DELE 1", "DELE 2"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        Server().AddUser(c.user, "secret");
        Server().PutMessages(c.user, {MessageNumber(1), MessageNumber(2), MessageNumber(3)});

        auto client = LogIn(c.user, "secret");
        for (const std::string& command : c.commands)
            EXPECT_EQ(client->Command(command).substr(0, 3), "+OK") << command;
        if (c.quit) {
            EXPECT_EQ(client->Command("QUIT"), "+OK Logging out.");
        }
        client->Drop();
        Server().WaitUntilSessionsEnd();

        EXPECT_EQ(Server().MessageIds(c.user),
                  (std::vector<std::string>{IdOf(1), IdOf(2), IdOf(3)}));
    }
}

TEST_F(DovecotServerTest, WrongPasswordOrUnknownUserIsRefused) {
    Server().AddUser("demo", "secret");
    struct Case {
        const char* name;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"password differs in case", "demo", "Secret"},
        {"user nobody added", "stranger", "secret"},
    };
    for (const Case& c : cases) {
        LineClient client(Server().Port());
        EXPECT_EQ(client.Command(std::string("USER ") + c.user), "+OK") << c.name;
        EXPECT_EQ(client.Command(std::string("PASS ") + c.password),
                  "-ERR [AUTH] Authentication failed.")
            << c.name;
    }
    // The refusals leave no penalty that would slow the next login down.
    EXPECT_EQ(LogIn("demo", "secret")->Command("STAT"), "+OK 0 0");
}

} // namespace
