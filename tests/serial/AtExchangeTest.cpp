// AT command exchanges: the final result code found in replies exactly as a modem sends them, and
// the exchange through the real comm functions under Wine against the simulated modem on COM7.
#include "serial/AtExchange.h"

#include <gtest/gtest.h>
#include <string>

#include "serial/SerialPort.h"
#include "support/SimulatedModem.h"
#include "support/WineApp.h"

using namespace std::string_literals;
using testsupport::SimulatedModem;

namespace {

const char* ResultName(AtFinalResult result)
{
    return result == AT_FINAL_OK ? "OK" : result == AT_FINAL_ERROR ? "ERROR" : "none";
}

TEST(AtFinalResult, FoundOnlyAsAWholeLineOfItsOwn)
{
    struct Case
    {
        std::string reply;
        AtFinalResult expected;
    };
    const Case cases[] = {
        {"", AT_FINAL_NONE},
        // Echo on, then off.
        {"AT+QGDCNT?\r", AT_FINAL_NONE},
        {"AT+QGDCNT?\r\r\n+QGDCNT: 1024,2097152\r\n\r\nOK\r\n", AT_FINAL_OK},
        {"\r\n+QGDCNT: 1024,2097152\r\n\r\nOK\r\n", AT_FINAL_OK},
        {"ATE0\r\r\nOK\r\n", AT_FINAL_OK},
        {"\r\nOK\r\n", AT_FINAL_OK},
        // Split: the front of a reply, an OK whose line has not ended, an LF still on its way.
        {"AT+QGDCNT?\r\r\n+QGDCNT: 1024,2097", AT_FINAL_NONE},
        {"AT+QGDCNT?\r\r\n+QGDCNT: 1024,2097152\r\n\r\nO", AT_FINAL_NONE},
        {"AT+QGDCNT?\r\r\n+QGDCNT: 1024,2097152\r\n\r\nOK", AT_FINAL_NONE},
        {"\r\nOK\r", AT_FINAL_OK},
        {"\r\n+QGDCNT: 1024,2097152\r\n", AT_FINAL_NONE},
        // At the start of what was read, with the echo read before.
        {"OK\r\n", AT_FINAL_OK},
        {"+CME ERROR: 3\r\n", AT_FINAL_ERROR},
        // Errors.
        {"AT+QNOSUCH\r\r\nERROR\r\n", AT_FINAL_ERROR},
        {"\r\nERROR\r\n", AT_FINAL_ERROR},
        {"AT+CPIN?\r\r\n+CME ERROR: 10\r\n", AT_FINAL_ERROR},
        {"\r\n+CME ERROR: 3\r\n", AT_FINAL_ERROR},
        {"\r\n+CME ERROR: SIM not inserted\r\n", AT_FINAL_ERROR},
        {"\r\n+CMS ERROR: 500\r\n", AT_FINAL_ERROR},
        {"\r\n+CME ERROR: 3", AT_FINAL_NONE},
        {"\r\n+CME ERROR:\r\n", AT_FINAL_NONE},
        // The first final result code counts.
        {"\r\nERROR\r\n\r\nOK\r\n", AT_FINAL_ERROR},
        {"\r\nRING\r\n\r\nOK\r\n", AT_FINAL_OK},
        // Not a line of its own, or not the code.
        {"\r\nOKAY\r\n", AT_FINAL_NONE},
        {"\r\n OK\r\n", AT_FINAL_NONE},
        {"\r\nOK \r\n", AT_FINAL_NONE},
        {"\r\nok\r\n", AT_FINAL_NONE},
        {"\r\n+QGDCNT: OK\r\n", AT_FINAL_NONE},
        {"\r\nNOT ERROR\r\n", AT_FINAL_NONE},
        // Noise and NUL bytes.
        {"\x00\xFF\x13\x7F\xFE\x80\x1B+Q\x00GD\xFF"
         "CNT::,,\r\r\n\n\x81"s,
         AT_FINAL_NONE},
        {"\r\nO\0K\r\n"s, AT_FINAL_NONE},
        {"\r\n\0OK\r\n"s, AT_FINAL_NONE},
        {"\r\nOK\0\r\n"s, AT_FINAL_NONE},
        {"\0\0\r\nOK\r\n"s, AT_FINAL_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.reply));
        EXPECT_STREQ(ResultName(c.expected), ResultName(FindAtFinalResult(c.reply.data(), c.reply.size())));
    }
    EXPECT_EQ(AT_FINAL_NONE, FindAtFinalResult("\r\nOK\r\n", 4)) << "only the bytes counted";
    EXPECT_EQ(AT_FINAL_NONE, FindAtFinalResult(nullptr, 6));
}

// The usage worker's port settings.
const DWORD READ_TOTAL_MS = 500;
const DWORD WRITE_TOTAL_MS = 100;

class AtExchange : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(modem.Start(123456789ull, 987654321ull));
        port.Initialize();
        port.SetPath(SimulatedModem::PortPath());
        port.Configure(115200, 2000, 2000, 0, READ_TOTAL_MS, 0, 0, WRITE_TOTAL_MS);
    }

    // The exchange into a 100-byte reply; its duration in milliseconds.
    AtReply Exchange(const char* command, DWORD boundMs, ULONGLONG* elapsed = nullptr)
    {
        ULONGLONG start = GetTickCount64();
        AtReply result = ExchangeAtCommand(port, command, reply, sizeof(reply), boundMs);
        if (elapsed)
            *elapsed = GetTickCount64() - start;
        return result;
    }

    SimulatedModem modem;
    SerialPort port;
    char reply[100];
};

// Each reply ends at its final result code. The configured reads here wait 4 s, and so would the
// exchange's if they did not return with the first bytes.
TEST_F(AtExchange, ReplyEndsAtItsFinalResultCode)
{
    const DWORD LONG_MS = 4000;
    port.Configure(115200, 2000, 2000, 0, LONG_MS, 0, 0, WRITE_TOTAL_MS);
    struct Case
    {
        const char* command;
        const char* reply;
        AtFinalResult final;
    };
    const Case cases[] = {
        {"AT+QGDCNT?\r", "AT+QGDCNT?\r\r\n+QGDCNT: 123456789,987654321\r\n\r\nOK\r\n", AT_FINAL_OK},
        {"AT+QNOSUCH\r", "AT+QNOSUCH\r\r\nERROR\r\n", AT_FINAL_ERROR},
        {"ATE0\r", "ATE0\r\r\nOK\r\n", AT_FINAL_OK},
        {"AT+QAUGDCNT=31\r", "\r\nOK\r\n", AT_FINAL_OK},
        {"AT+QAUGDCNT=29\r", "\r\nERROR\r\n", AT_FINAL_ERROR},
        {"AT+QGDCNT?\r", "\r\n+QGDCNT: 123456789,987654321\r\n\r\nOK\r\n", AT_FINAL_OK},
    };
    ASSERT_EQ(1, port.Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ULONGLONG elapsed = 0;
        AtReply result = Exchange(c.command, LONG_MS, &elapsed);
        EXPECT_EQ(c.reply, std::string(reply));
        EXPECT_EQ(strlen(c.reply), result.count);
        EXPECT_STREQ(ResultName(c.final), ResultName(result.final));
        EXPECT_LT(elapsed, LONG_MS / 2) << "the final result code ends the exchange";
    }
    COMMTIMEOUTS timeouts = {};
    ASSERT_TRUE(GetCommTimeouts(port.Handle(), &timeouts));
    EXPECT_EQ(0u, timeouts.ReadIntervalTimeout) << "the configured time-outs are back for other reads";
    EXPECT_EQ(0u, timeouts.ReadTotalTimeoutMultiplier);
    EXPECT_EQ(LONG_MS, timeouts.ReadTotalTimeoutConstant);
    EXPECT_EQ(WRITE_TOTAL_MS, timeouts.WriteTotalTimeoutConstant);
    EXPECT_EQ(1, port.Close());
    ASSERT_TRUE(modem.WaitForCommands(6));
    EXPECT_EQ("AT+QAUGDCNT=31", modem.Commands()[3]);
}

// What arrives within the bound, and no more: nothing from a silent modem, the first half of a
// split reply, the echo of a slow one.
TEST_F(AtExchange, IncompleteReplyEndsAtTheBound)
{
    struct Case
    {
        const wchar_t* fault;
        const char* reply;
    };
    const Case cases[] = {
        {L"silent", ""},
        {L"split", "AT+QGDCNT?\r\r\n+QGDCNT: 12345678"},
        {L"slow", "AT+QGDCNT?\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(modem.Start(123456789ull, 987654321ull)) << "no late reply of the case before";
        ASSERT_TRUE(modem.SetFault(c.fault));
        ASSERT_EQ(1, port.Open());
        ULONGLONG elapsed = 0;
        AtReply result = Exchange("AT+QGDCNT?\r", READ_TOTAL_MS, &elapsed);
        EXPECT_EQ(c.reply, std::string(reply));
        EXPECT_EQ(strlen(c.reply), result.count);
        EXPECT_EQ(AT_FINAL_NONE, result.final);
        EXPECT_GE(elapsed, READ_TOTAL_MS - 100);
        EXPECT_LT(elapsed, 4 * READ_TOTAL_MS);
        EXPECT_EQ(1, port.Close());
    }
}

// A reply that came after its exchange had ended is dropped before the next command, which gets
// its own reply.
TEST_F(AtExchange, LateReplyToAnEarlierCommandIsNotTakenForTheNext)
{
    ASSERT_TRUE(modem.Control(L"Echo=0\nFault=slow\nSlowDelayMs=300"));
    ASSERT_EQ(1, port.Open());
    AtReply late = Exchange("AT+QAUGDCNT=29\r", 100);
    EXPECT_EQ(0u, late.count);
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            DWORD errors = 0;
            COMSTAT status = {};
            return ClearCommError(port.Handle(), &errors, &status) && status.cbInQue >= strlen("\r\nERROR\r\n");
        },
        5000))
        << "the late ERROR has arrived";
    ASSERT_TRUE(modem.SetFault(L"none"));
    AtReply result = Exchange("AT+QGDCNT?\r", READ_TOTAL_MS);
    EXPECT_EQ("\r\n+QGDCNT: 123456789,987654321\r\n\r\nOK\r\n", std::string(reply));
    EXPECT_EQ(AT_FINAL_OK, result.final);
}

TEST_F(AtExchange, ReplyLongerThanTheBufferFillsIt)
{
    ASSERT_EQ(1, port.Open());
    char small[20];
    small[19] = 'x';
    AtReply result = ExchangeAtCommand(port, "AT+QGDCNT?\r", small, sizeof(small), READ_TOTAL_MS);
    EXPECT_EQ(19u, result.count);
    EXPECT_EQ('\0', small[19]) << "terminated in its last byte";
    EXPECT_EQ("AT+QGDCNT?\r\r\n+QGDCN", std::string(small));
    EXPECT_EQ(AT_FINAL_NONE, result.final);
    char none[1] = {'x'};
    EXPECT_EQ(0u, ExchangeAtCommand(port, "AT\r", none, sizeof(none), READ_TOTAL_MS).count);
    EXPECT_EQ('\0', none[0]);
}

// A modem that leaves mid-exchange, and the port it left: nothing comes, and the exchange ends
// within its bound (Wine's reads of the gone pseudo-terminal wait out their time-out and return
// nothing; Windows fails them).
TEST_F(AtExchange, UnpluggedModemEndsTheExchangeWithNothingWithinTheBound)
{
    ASSERT_TRUE(modem.SetFault(L"unplug"));
    ASSERT_EQ(1, port.Open());
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call == 0 ? "the modem leaves while it handles the command" : "the port has gone");
        ULONGLONG elapsed = 0;
        AtReply result = Exchange("AT+QGDCNT?\r", READ_TOTAL_MS, &elapsed);
        EXPECT_EQ(0u, result.count);
        EXPECT_EQ("", std::string(reply));
        EXPECT_LT(elapsed, 4 * READ_TOTAL_MS);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return modem.State(L"Plugged") == L"0"; }, 5000));
    }
}

}  // namespace
