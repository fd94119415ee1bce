#include "mime/background_write.h"
#include "mime/memory_stream.h"
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Takes a given number of bytes, then fails as a full disk would; remembers the thread it
// was written from.
class FillingStream : public TMemoryStream {
public:
    explicit FillingStream(std::size_t room)
        : room_(room) {}
    void Write(const void* buffer, std::size_t count) override {
        writer = std::this_thread::get_id();
        if (Size() + static_cast<std::int64_t>(count) > static_cast<std::int64_t>(room_))
            throw Exception("Cannot write file \"part\": No space left on device");
        TMemoryStream::Write(buffer, count);
    }
    using TMemoryStream::Write;
    std::thread::id writer;

private:
    std::size_t room_;
};

std::string Joined(const std::vector<std::string_view>& runs) {
    std::string all;
    for (const std::string_view run : runs)
        all += run;
    return all;
}

TEST(BackgroundWrite, StoresEveryRunInOrderAndRaisesAFailureWhereItBelongs) {
    const std::string small = "a line\r\n";
    const std::string big(TBackgroundWrite::kBackgroundFrom, 'x');
    const std::string tail = "last\r\n";
    const struct {
        const char* name;
        std::vector<std::string_view> runs;
        bool inBackground;
    } cases[] = {
        {"a small part is written at once", {small, tail}, false},
        {"a large part is written by a thread of its own", {small, big, tail}, true},
    };
    for (const auto& c : cases) {
        const std::string expected = Joined(c.runs);

        FillingStream roomy(expected.size());
        TBackgroundWrite stored(roomy, c.runs);
        stored.Finish();
        EXPECT_EQ(roomy.Bytes(), expected) << c.name;
        EXPECT_EQ(roomy.writer != std::this_thread::get_id(), c.inBackground) << c.name;

        // One byte short: the failure reaches the caller, from the constructor when nothing
        // else can happen first, else from Finish, once.
        FillingStream cramped(expected.size() - 1);
        std::string raised;
        try {
            TBackgroundWrite failing(cramped, c.runs);
            EXPECT_TRUE(c.inBackground) << c.name << ": a small write raises at once";
            try {
                failing.Finish();
            } catch (const Exception& error) {
                raised = error.Message;
            }
            EXPECT_NO_THROW(failing.Finish()) << c.name << ": the failure is raised once";
        } catch (const Exception& error) {
            EXPECT_FALSE(c.inBackground) << c.name;
            raised = error.Message;
        }
        EXPECT_EQ(raised, "Cannot write file \"part\": No space left on device") << c.name;
    }
}

TEST(BackgroundWrite, LeavingWithoutFinishWaitsForTheThread) {
    const std::string big(2 * TBackgroundWrite::kBackgroundFrom, 'y');
    const std::vector<std::string_view> runs = {big};
    FillingStream stream(big.size());
    {
        TBackgroundWrite stored(stream, runs);
    } // as when decoding the part fails: the stream must be left alone before it is closed
    EXPECT_EQ(stream.Size(), static_cast<std::int64_t>(big.size()));
}

} // namespace
