// Serial I/O through the real comm functions under Wine, against the simulated modem on COM7.
#include "serial/SerialPort.h"

#include <gtest/gtest.h>
#include <string>

#include "support/SimulatedModem.h"
#include "support/WineApp.h"

using testsupport::SimulatedModem;

namespace {

// The usage worker's settings: 115200 bit/s, 2000-byte buffers, reads end 500 ms after they
// start, writes give up after 100 ms.
void ConfigureAsTheWorker(SerialPort& port) { port.Configure(115200, 2000, 2000, 0, 500, 0, 0, 100); }

class SerialPortIo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(modem.Start(123456789ull, 987654321ull));
        port.Initialize();
        port.SetPath(SimulatedModem::PortPath());
        ConfigureAsTheWorker(port);
    }

    // Writes the command and gathers what arrives in up to `reads` reads of 100 bytes.
    std::string Exchange(const char* command, int reads = 1)
    {
        EXPECT_EQ(1, port.Write(command, static_cast<DWORD>(strlen(command))));
        std::string reply;
        for (int i = 0; i < reads; ++i) {
            char buffer[101];
            DWORD count = 0;
            EXPECT_EQ(1, port.Read(buffer, 100, &count));
            reply.append(buffer, count);
        }
        return reply;
    }

    SimulatedModem modem;
    SerialPort port;
};

TEST_F(SerialPortIo, OpenWithoutPathFails)
{
    SerialPort unset;
    unset.Initialize();
    EXPECT_EQ(0, unset.Open());
    EXPECT_EQ(0, unset.IsOpen());
    EXPECT_EQ(0, unset.Close()) << "nothing was open";
}

// Configure takes the read constant before the read multiplier; COMMTIMEOUTS stores the
// multiplier first. Distinct values in every slot show any mix-up.
TEST_F(SerialPortIo, OpenAppliesTheLineAndTheTimeoutsInTheirPlaces)
{
    struct Case
    {
        DWORD baud, interval, readConstant, readMultiplier, writeMultiplier, writeConstant;
    };
    const Case cases[] = {
        {115200, 0, 500, 0, 0, 100},
        {57600, 7, 300, 3, 2, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        port.Configure(c.baud, 2000, 2000, c.interval, c.readConstant, c.readMultiplier, c.writeMultiplier,
                       c.writeConstant);
        ASSERT_EQ(1, port.Open());
        DCB dcb = {};
        dcb.DCBlength = sizeof(dcb);
        ASSERT_TRUE(GetCommState(port.Handle(), &dcb));
        EXPECT_EQ(c.baud, dcb.BaudRate);
        EXPECT_EQ(8, dcb.ByteSize);
        EXPECT_EQ(NOPARITY, dcb.Parity);
        EXPECT_EQ(ONESTOPBIT, dcb.StopBits);
        COMMTIMEOUTS timeouts = {};
        ASSERT_TRUE(GetCommTimeouts(port.Handle(), &timeouts));
        EXPECT_EQ(c.interval, timeouts.ReadIntervalTimeout);
        EXPECT_EQ(c.readMultiplier, timeouts.ReadTotalTimeoutMultiplier);
        EXPECT_EQ(c.readConstant, timeouts.ReadTotalTimeoutConstant);
        EXPECT_EQ(c.writeMultiplier, timeouts.WriteTotalTimeoutMultiplier);
        EXPECT_EQ(c.writeConstant, timeouts.WriteTotalTimeoutConstant);
        EXPECT_EQ(1, port.Close());
        EXPECT_EQ(0, port.IsOpen());
    }
    // Wine reads the modem lines back from the pseudo-terminal, which has none (it reports them
    // on): the control block the port is given says what Windows gets.
    DCB given = {};
    given.fDtrControl = DTR_CONTROL_ENABLE;
    given.fRtsControl = RTS_CONTROL_HANDSHAKE;
    given.fOutxCtsFlow = TRUE;
    port.FillLineSettings(given);
    EXPECT_EQ(static_cast<DWORD>(DTR_CONTROL_DISABLE), given.fDtrControl);
    EXPECT_EQ(static_cast<DWORD>(RTS_CONTROL_DISABLE), given.fRtsControl);
    EXPECT_EQ(1u, given.fOutxCtsFlow) << "flow control stays as the driver reported it";
}

TEST_F(SerialPortIo, CounterQueryReturnsTheModemsCountersAfterTheReadTimeout)
{
    ASSERT_EQ(1, port.Open());
    DWORD start = GetTickCount();
    std::string reply = Exchange("AT+QGDCNT?\r");
    DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ("AT+QGDCNT?\r\r\n+QGDCNT: 123456789,987654321\r\n\r\nOK\r\n", reply) << "echo, reply, result code";
    EXPECT_GE(elapsed, 400u) << "fewer bytes than asked for come back when the read time-out ends";
    EXPECT_LT(elapsed, 2000u);

    ASSERT_TRUE(modem.SetCounters(5, 6));
    EXPECT_EQ("ATE0\r\r\nOK\r\n", Exchange("ATE0\r"));
    EXPECT_EQ("\r\n+QGDCNT: 5,6\r\n\r\nOK\r\n", Exchange("AT+QGDCNT?\r")) << "no echo after ATE0";
    EXPECT_EQ(1, port.Close());

    ASSERT_TRUE(modem.WaitForCommands(3));
    std::vector<std::string> commands = modem.Commands();
    ASSERT_EQ(3u, commands.size());
    EXPECT_EQ("AT+QGDCNT?", commands[0]);
    EXPECT_EQ("ATE0", commands[1]);
}

// The data-counter commands as the simulated modem answers them, which the usage worker relies on.
TEST_F(SerialPortIo, CounterCommandsAndTheSavePeriod)
{
    struct Case
    {
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {"AT+QAUGDCNT=31\r", "\r\nOK\r\n"},       {"AT+QAUGDCNT?\r", "\r\n+QAUGDCNT: 31\r\n\r\nOK\r\n"},
        {"AT+QAUGDCNT=0\r", "\r\nOK\r\n"},        {"AT+QAUGDCNT=29\r", "\r\nERROR\r\n"},
        {"AT+QAUGDCNT=65536\r", "\r\nERROR\r\n"}, {"AT+QAUGDCNT=65535\r", "\r\nOK\r\n"},
        {"AT+QGDCNT=0\r", "\r\nOK\r\n"},          {"AT+QGDCNT?\r", "\r\n+QGDCNT: 0,0\r\n\r\nOK\r\n"},
        {"AT+QNOSUCH\r", "\r\nERROR\r\n"},
    };
    ASSERT_EQ(1, port.Open());
    ASSERT_TRUE(modem.Control(L"Echo=0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(c.reply, Exchange(c.command));
    }
    EXPECT_EQ(L"65535", modem.State(L"SavePeriod"));

    // A transfer makes the counters grow while it runs.
    ASSERT_TRUE(modem.SetTransfer(1000, 50000));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return modem.Sent() >= 900u && modem.Received() >= 45000u; }, 10000))
        << modem.Sent() << " " << modem.Received();
    ASSERT_TRUE(modem.SetTransfer(0, 0));
    unsigned long long sent = modem.Sent();
    unsigned long long received = modem.Received();
    EXPECT_GE(sent, 900u);
    EXPECT_GE(received, 45000u);
    EXPECT_EQ("\r\n+QGDCNT: " + std::to_string(sent) + "," + std::to_string(received) + "\r\n\r\nOK\r\n",
              Exchange("AT+QGDCNT?\r"));
}

TEST_F(SerialPortIo, ClosedPortIsOpenedForOneCallOnly)
{
    ASSERT_EQ(0, port.IsOpen());
    EXPECT_EQ(1, port.Write("AT\r", 3));
    EXPECT_EQ(0, port.IsOpen());
    ASSERT_TRUE(modem.WaitForCommands(1));
    EXPECT_EQ("AT", modem.Commands()[0]);

    char buffer[100];
    DWORD count = 99;
    EXPECT_EQ(1, port.Read(buffer, sizeof(buffer), &count));
    EXPECT_EQ(0, port.IsOpen());

    port.SetPath(L"\\\\.\\COM99");
    EXPECT_EQ(0, port.Write("AT\r", 3)) << "an absent port";
    EXPECT_EQ(0, port.Read(buffer, sizeof(buffer), &count));
    EXPECT_EQ(0u, count);
}

TEST_F(SerialPortIo, SilentModemGivesAnEmptyReadWithinTheBound)
{
    ASSERT_TRUE(modem.SetFault(L"silent"));
    ASSERT_EQ(1, port.Open());
    ASSERT_EQ(1, port.Write("AT+QGDCNT?\r", 11));
    char buffer[100];
    DWORD count = 99;
    DWORD start = GetTickCount();
    EXPECT_EQ(1, port.Read(buffer, sizeof(buffer), &count));
    DWORD elapsed = GetTickCount() - start;
    EXPECT_EQ(0u, count);
    EXPECT_GE(elapsed, 400u);
    EXPECT_LT(elapsed, 2000u);
}

// What a modem that misbehaves sends, as the reads of one exchange receive it.
TEST_F(SerialPortIo, FaultModesShapeTheReply)
{
    struct Case
    {
        const wchar_t* fault;
        int reads;
        const char* expected;   // the whole reply, or where `firstRead` is set, the end of it
        const char* firstRead;  // what the first read alone holds, when the reply is spread
    };
    const Case cases[] = {
        {L"nocolon", 1, "AT+QGDCNT?\r\r\n+QGDCNT 123456789,987654321\r\n\r\nOK\r\n", nullptr},
        {L"onenumber", 1, "AT+QGDCNT?\r\r\n+QGDCNT: 123456789\r\n\r\nOK\r\n", nullptr},
        {L"huge", 1, "AT+QGDCNT?\r\r\n+QGDCNT: 36893488147419103232,18446744073709551616\r\n\r\nOK\r\n", nullptr},
        {L"split", 2, "AT+QGDCNT?\r\r\n+QGDCNT: 123456789,987654321\r\n\r\nOK\r\n",
         "AT+QGDCNT?\r\r\n+QGDCNT: 12345678"},
        {L"slow", 1, "AT+QGDCNT?\r", nullptr},
    };
    ASSERT_EQ(1, port.Open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_TRUE(modem.SetFault(c.fault));
        long commandsBefore = wcstol(modem.State(L"Commands").c_str(), nullptr, 10);
        ASSERT_EQ(1, port.Write("AT+QGDCNT?\r", 11));
        char buffer[101];
        DWORD count = 0;
        ASSERT_EQ(1, port.Read(buffer, 100, &count));
        std::string reply(buffer, count);
        if (c.firstRead) {
            EXPECT_EQ(c.firstRead, reply);
            for (int i = 1; i < c.reads; ++i) {
                ASSERT_EQ(1, port.Read(buffer, 100, &count));
                reply.append(buffer, count);
            }
        }
        EXPECT_EQ(c.expected, reply);
        // A late reply must not spill into the next case: the modem has sent what it held back
        // for this command (its state tells both in one write), and what was not read goes.
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
                return wcstol(modem.State(L"Commands").c_str(), nullptr, 10) > commandsBefore &&
                       modem.State(L"Pending") == L"0";
            },
            10000));
        PurgeComm(port.Handle(), PURGE_RXCLEAR);
    }

    ASSERT_TRUE(modem.SetFault(L"garbage"));
    std::string garbage = Exchange("AT+QGDCNT?\r");
    EXPECT_GT(garbage.size(), 12u);
    EXPECT_NE(std::string::npos, garbage.find('\0')) << "binary bytes, NUL included";
}

TEST_F(SerialPortIo, UnpluggedModemFailsTheRemainingCallsAndCloseReleasesThePort)
{
    ASSERT_TRUE(modem.SetFault(L"unplug"));
    ASSERT_EQ(1, port.Open());
    EXPECT_EQ(1, port.Write("AT+QGDCNT?\r", 11)) << "the modem leaves while it handles this command";
    ASSERT_TRUE(testsupport::WaitUntil([&] { return modem.State(L"Plugged") == L"0"; }, 5000));

    EXPECT_EQ(0, port.Write("AT+QGDCNT?\r", 11));
    char buffer[100];
    DWORD count = 99;
    port.Read(buffer, sizeof(buffer), &count);  // Wine reports success with nothing; Windows fails
    EXPECT_EQ(0u, count);
    EXPECT_EQ(1, port.Close());
    EXPECT_EQ(0, port.IsOpen());
    EXPECT_EQ(0, port.Open()) << "the port has gone";

    ASSERT_TRUE(modem.Plug());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return port.Open() == 1; }, 5000)) << "the modem came back";
    EXPECT_EQ("AT\r\r\nOK\r\n", Exchange("AT\r"));
}

TEST_F(SerialPortIo, PortHeldByAnotherProgramFailsOpenCleanly)
{
    ASSERT_TRUE(modem.SetFault(L"busy"));
    SetLastError(0);
    EXPECT_EQ(0, port.Open());
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError()) << "as Windows refuses a port in use";
    EXPECT_EQ(0, port.IsOpen());
    EXPECT_EQ(0, port.Write("AT\r", 3));

    ASSERT_TRUE(modem.Plug());
    EXPECT_EQ(1, port.Open());
}

}  // namespace
