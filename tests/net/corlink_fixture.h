#pragma once
// What the component tests share: a status trace that compares and prints, a component that
// shows its flags, and the count of open descriptors.

#include "net/corlink.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

struct Status {
    int level;
    std::string text;
    bool operator==(const Status&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Status& status) {
    return out << status.level << ":\"" << status.text << "\"";
}

using StatusTrace = std::vector<Status>;

// The part of an expected trace that a component at `reportLevel` reports.
inline std::vector<std::string> Filtered(const StatusTrace& trace, int reportLevel) {
    std::vector<std::string> texts;
    for (const auto& status : trace)
        if (status.level <= reportLevel)
            texts.push_back(status.text);
    return texts;
}

class TestCorlink : public TCorlink {
public:
    TestCorlink()
        : TCorlink(nullptr) {
        OnStatus = [this](TObject*, const std::string& status) {
            Reported.push_back(status);
        };
    }
    bool IsCanceled() const { return Canceled; }
    bool HasEventArrived() const { return EventArrived; }
    bool HasSucceeded() const { return Succeeded; }

    std::vector<std::string> Reported;
};

inline int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
    }
    return count;
}

// Runs `operation` and gives the message of the exception it raised ("" when none).
template <class Exception, class Operation> std::string MessageOf(Operation operation) {
    try {
        operation();
    } catch (const Exception& error) {
        return error.Message;
    }
    return "";
}
