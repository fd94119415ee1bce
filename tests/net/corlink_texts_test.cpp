/*
 * Checks three text helpers. LookupErrorText turns a WinSock error number into "number:text", or
 * "Unknown Error No. n" when the table has no entry, including gaps and zero. CheckSocketError
 * raises ESockError with that text after a failed call unless the error is the number passed in.
 * DelimitedField gives the nth field, counting from 1.
 */
#include "net/delimited_field.h"
#include "tests/net/corlink_fixture.h"

#include <cstdint>

namespace {

TEST(LookupErrorText, NumberColonTextOrUnknown) {
    TestCorlink component;
    const struct {
        const char* name;
        std::uint16_t number;
        const char* text;
    } rows[] = {
        {"refused", 10061, "10061:Connection refused"},
        {"reset", 10054, "10054:Connection reset by peer"},
        {"first entry", 10004, "10004:Interrupted system call"},
        {"longest text", 10047, "10047:Address family not supported by protocol family"},
        {"resolver", 11001, "11001:Host not found"},
        {"last entry", 11004, "11004:Valid name, no data record of requested type"},
        {"gap in the table", 10072, "Unknown Error No. 10072"},
        {"system call failure", 10107, "Unknown Error No. 10107"},
        {"zero", 0, "Unknown Error No. 0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(component.LookupErrorText(row.number), row.text) << row.name;
}

TEST(CheckSocketError, RaisesOnlyRealWinsockErrors) {
    TestCorlink component;
    char byte;
    // A recv on the fresh, unconnected socket fails with WSAENOTCONN.
    win::recv(component.GetSocketHandle(), &byte, 1, 0);
    EXPECT_EQ(MessageOf<ESockError>([&] { component.CheckSocketError(win::WSAEWOULDBLOCK); }),
              "10057:Socket is not connected");
    EXPECT_EQ(component.GetLastErrorNo(), 10057);
    win::recv(component.GetSocketHandle(), &byte, 1, 0);
    EXPECT_EQ(component.CheckSocketError(win::WSAENOTCONN), "") << "the tolerated number";
}

TEST(DelimitedField, PicksTheNthField) {
    const struct {
        const char* name;
        const char* text;
        char delimiter;
        int n;
        const char* field;
    } rows[] = {
        {"first word", "+OK 2 320", ' ', 1, "+OK"},
        {"second word", "+OK 2 320", ' ', 2, "2"},
        {"last word", "+OK 2 320", ' ', 3, "320"},
        {"past the end", "+OK 2 320", ' ', 4, ""},
        {"zero", "+OK 2 320", ' ', 0, ""},
        {"negative", "+OK 2 320", ' ', -1, ""},
        {"smallest int does not overflow", "+OK 2 320", ' ', INT32_MIN, ""},
        {"empty text", "", ' ', 1, ""},
        {"two delimiters enclose an empty field", "+OK  3 9", ' ', 2, ""},
        {"field after the empty one", "+OK  3 9", ' ', 3, "3"},
        {"no delimiter: the whole text", "-ERR\r\n", ' ', 1, "-ERR\r\n"},
        {"line end stays with the last field", "+OK 3\r\n", ' ', 2, "3\r\n"},
        {"leading delimiter", " a", ' ', 1, ""},
        {"other delimiter", "a:b:c", ':', 2, "b"},
    };
    // Adjacent delimiters enclose an empty field that still counts. An n of zero or below gives
    // "", and INT32_MIN checks that the count does not wrap.
    for (const auto& row : rows)
        EXPECT_EQ(DelimitedField(row.text, row.delimiter, row.n), row.field) << row.name;
}

} // namespace
