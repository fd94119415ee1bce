#pragma once
// Base of tests that talk to a real POP3 server: each test gets its own running Dovecot,
// stopped after the test whether it passed or not. Where none can run, the test is skipped
// with the reason.

#include "tests/support/dovecot_server.h"

#include <gtest/gtest.h>
#include <optional>

class DovecotTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string reason = DovecotServer::UnavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        server_.emplace();
        server_->Start();
    }
    void TearDown() override { server_.reset(); }

    DovecotServer& Server() { return *server_; }

private:
    std::optional<DovecotServer> server_;
};
