#pragma once
// A POP3 component set up for the TLS tests: it trusts the test CA instead of the system's,
// and records its events and every status text it reports.

#include "net/tls_errors.h"
#include "pop3/kest_pop3.h"
#include "tests/support/failure_of.h"
#include "tests/support/test_certificates.h"

#include <string>
#include <vector>

class TlsPOP3 : public TKestPOP3 {
public:
    TlsPOP3(const std::string& host, quint16 port, TTlsMode tlsMode = tmWhenOffered)
        : TKestPOP3(nullptr) {
        Host = host;
        Port = port;
        TimeOut = 5000;
        ReportLevel = 8;
        TLSMode = tlsMode;
        TrustedCAFile = Certificates().CAFile.string();
        UserID = "taro";
        Password = "pw";
        OnStatus = [this](TObject*, const std::string& status) {
            Statuses.push_back(status);
        };
        OnConnect = [this](TObject*) {
            Events.push_back("connect");
        };
        OnDisconnect = [this](TObject*) {
            Events.push_back("disconnect");
        };
    }

    bool Reported(const std::string& part) const {
        for (const std::string& status : Statuses)
            if (status.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> Statuses;
    std::vector<std::string> Events;
};
