// Both simulators on real pseudo-terminals, opened by name through the port map and driven through
// the serial layer as the programs drive their ports.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/CommandFrame.h"
#include "protocol/SCommands.h"
#include "protocol/SFrame.h"
#include "serial/SerialPort.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimKelvastT.h"
#include "simulator/SimPort.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

// The program's end of the line.
class ProgramPort {
 public:
  // The port must exist before its speed can be set. False covers either step failing; when only
  // the speed fails, m_port still holds the open port.
  bool Open(const std::string& name, uint32_t baud) {
    if (plat::SerialPort::Open(name, false, m_port) != 0) return false;
    return SetBaud(baud);
  }
  // Reads the current settings first, so fields not named here keep their values. Eight data bits,
  // no parity and one stop bit make 10 bits per byte with the start bit. Needs an open port, since
  // m_port is used unchecked.
  bool SetBaud(uint32_t baud) {
    plat::Dcb dcb;
    if (m_port->GetCommState(dcb) != 0) return false;
    dcb.BaudRate = baud;
    dcb.ByteSize = 8;
    dcb.Parity = plat::NOPARITY;
    dcb.StopBits = plat::ONESTOPBIT;
    return m_port->SetCommState(dcb) == 0;
  }
  void Close() { m_port.reset(); }
  bool Write(const Bytes& bytes) {
    uint32_t done = 0;
    // The port's calls return 0 for success. A short write counts as a failure too, so a true
    // result means the port took the whole frame.
    return m_port->WriteFile(bytes.data(), uint32_t(bytes.size()), &done, nullptr) == 0 &&
           done == bytes.size();
  }
  // Up to `count` bytes, returning when they are all there or after `timeoutMs`.
  Bytes Read(size_t count, uint32_t timeoutMs, uint32_t* error = nullptr) {
    // Set anew for each read, so one call's time-out does not carry over to the next.
    plat::CommTimeouts t;
    t.ReadTotalTimeoutConstant = timeoutMs;
    m_port->SetCommTimeouts(t);
    Bytes buffer(count);
    uint32_t done = 0;
    uint32_t rc = m_port->ReadFile(buffer.data(), uint32_t(count), &done, nullptr);
    if (error) *error = rc;
    // A failed read gives an empty result, just as a time-out without data does; only `error`
    // tells the two apart.
    buffer.resize(rc == 0 ? done : 0);
    return buffer;
  }

 private:
  std::unique_ptr<plat::SerialPort> m_port;
};

Bytes Frame(const CommandFrame& f) { return {f.bytes.begin(), f.bytes.end()}; }
Bytes Frame(const SFrame& f) { return {f.bytes.begin(), f.bytes.end()}; }
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives each test its own directory as the port map, so COM1 here cannot clash with a COM1 of
// another test process.
class SimPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/kelvast-sim-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    setenv("KELVAST_PORTS", m_dir.c_str(), 1);
  }
  void TearDown() override {
    // The ports go first, while the directory that holds their links still exists. A test's
    // ProgramPort is a local, so it is already closed by now.
    m_ports.clear();
    std::filesystem::remove_all(m_dir);
    unsetenv("KELVAST_PORTS");
  }
  // Starts a port for the device as COMn.
  sim::SimPort& Attach(std::shared_ptr<sim::SimDevice> device, int n) {
    // The port shares the device with the test, which can go on inspecting it. Holding ports by
    // pointer keeps the returned reference valid when m_ports grows.
    m_ports.push_back(std::make_unique<sim::SimPort>(std::move(device)));
    sim::SimPort& port = *m_ports.back();
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
    EXPECT_TRUE(port.Start());
    EXPECT_TRUE(port.LinkAt(m_dir + "/COM" + std::to_string(n)));
    return port;
  }

  std::string m_dir;
  std::vector<std::unique_ptr<sim::SimPort>> m_ports;
};

// The Kelvast(D) reply a request gets from a fresh device of the same kind.
Bytes ExpectedReply(const CommandFrame& f, const sim::SimKelvastD& model) {
  // Feeds a copy that has the model's memory and temperature, so working out the expectation does
  // not send the attached device another request. The echo is left out; callers put the request in
  // front themselves.
  sim::SimKelvastD copy;
  copy.SetMemory(model.Memory());
  copy.SetTemperature(model.Temperature());
  std::vector<sim::SimAnswer> answers;
  copy.Feed(f.bytes.data(), f.bytes.size(), answers);
  return answers.empty() ? Bytes{} : answers[0].reply;
}

TEST_F(SimPortTest, KelvastDEchoesRepliesAndKeepsItsMemory) {
  auto device = std::make_shared<sim::SimKelvastD>(FAMILY_RESISTIVE);
  Attach(device, 1);
  ProgramPort program;
  ASSERT_TRUE(program.Open("COM1", 9600));

  CommandFrame read58 = *CommandFrame::Read(EE_SENSOR_TYPE);
  ASSERT_TRUE(program.Write(Frame(read58)));
  EXPECT_EQ(program.Read(8, 2000), Cat(Frame(read58), Bytes{0xFB, 0x00, 0x00, 0x04}));

  CommandFrame channel = *CommandFrame::Make(CMD_READ_CH1, 0);
  ASSERT_TRUE(program.Write(Frame(channel)));
  EXPECT_EQ(program.Read(8, 2000), Cat(Frame(channel), ExpectedReply(channel, *device)));

  // A write persists across the program closing and reopening its port.
  CommandFrame write = *CommandFrame::Write(EE_LOT, g_valueCodec.Encode16(321));
  ASSERT_TRUE(program.Write(Frame(write)));
  EXPECT_EQ(program.Read(8, 2000).size(), 8u);
  program.Close();
  ASSERT_TRUE(program.Open("COM1", 9600));
  CommandFrame readLot = *CommandFrame::Read(EE_LOT);
  ASSERT_TRUE(program.Write(Frame(readLot)));
  Bytes reply = program.Read(8, 2000);
  ASSERT_EQ(reply.size(), 8u);
  // The echo fills bytes 0 to 3 and the reply starts at 4, so 5 and 6 are its data bytes, weighted
  // by 128: 2 * 128 + 65 = 321.
  EXPECT_EQ(reply[5] * 128 + reply[6], 321);
  EXPECT_EQ(device->Word(EE_LOT), 321);
}

TEST_F(SimPortTest, KelvastTAnswersStatusReadAndWrite) {
  auto device = std::make_shared<sim::SimKelvastT>(true);
  device->SetTemperature(25.3);
  Attach(device, 2);
  ProgramPort program;
  ASSERT_TRUE(program.Open("COM2", 19200));

  SFrame status = SFrame::Status();
  ASSERT_TRUE(program.Write(Frame(status)));
  Bytes reply = program.Read(13, 2000);
  ASSERT_EQ(reply.size(), 13u);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 7), Frame(status));
  // The reply starts after the 7 echoed bytes, so 9 and 10 are its third and fourth bytes, high
  // byte first. 25.3 degrees travels as 253 tenths.
  EXPECT_EQ(reply[9] * 256 + reply[10], 253);

  // Only the low byte is written (0x64 = 100). The word reads back as 100 because the high byte is
  // 0 on this fresh device.
  ASSERT_TRUE(program.Write(Frame(*SFrame::Write(SADDR_THRESHOLD_MIN + 1, 0x64))));
  EXPECT_EQ(program.Read(14, 2000).size(), 14u);
  ASSERT_TRUE(program.Write(Frame(*SFrame::Read(SADDR_THRESHOLD_MIN, 2))));
  reply = program.Read(12, 2000);
  ASSERT_EQ(reply.size(), 12u);
  EXPECT_EQ(reply[9] * 256 + reply[10], 100);
}

// Each simulator hears only its own line speed, so a probe at the other speed finds nothing.
TEST_F(SimPortTest, IgnoresRequestsAtAnotherLineSpeed) {
  auto d = std::make_shared<sim::SimKelvastD>();
  sim::SimPort& port = Attach(d, 1);
  ProgramPort program;
  ASSERT_TRUE(program.Open("COM1", 19200));
  ASSERT_TRUE(program.Write(Frame(SFrame::Status())));
  ASSERT_TRUE(program.Write(Frame(*CommandFrame::Read(EE_SENSOR_TYPE))));
  // The 300 ms wait also gives the port time to take in both frames before its counters are
  // checked.
  EXPECT_TRUE(program.Read(8, 300).empty());
  EXPECT_EQ(port.Requests(), 0);
  EXPECT_GT(port.IgnoredBytes(), 0u);
  EXPECT_EQ(port.ProgramBaud(), 19200u);

  // The speed changes on the open port. The full answer shows that the bytes ignored before do not
  // spoil the next frame.
  ASSERT_TRUE(program.SetBaud(9600));
  ASSERT_TRUE(program.Write(Frame(*CommandFrame::Read(EE_SENSOR_TYPE))));
  EXPECT_EQ(program.Read(8, 2000).size(), 8u);
}

TEST_F(SimPortTest, FaultsShapeTheAnswers) {
  CommandFrame read58 = *CommandFrame::Read(EE_SENSOR_TYPE);
  const Bytes echo = Frame(read58), reply = {0xFB, 0x00, 0x00, 0x04};
  // Each case starts from default faults and changes only what it names. In "flipped", reply byte
  // 0 has all its bits inverted: 0xFB becomes 0x04.
  const struct {
    const char* name;
    sim::SimFaults faults;
    Bytes expected;
  } cases[] = {
      {"silent", [] { sim::SimFaults f; f.silent = true; return f; }(), {}},
      {"echo only", [] { sim::SimFaults f; f.echoOnly = true; return f; }(), echo},
      {"partial", [] { sim::SimFaults f; f.partialReply = 2; return f; }(), Cat(echo, {0xFB, 0x00})},
      {"garbage", [] { sim::SimFaults f; f.garbageBeforeEcho = {0x11}; f.garbageBeforeReply = {0x22, 0x33};
                       f.garbageAfterReply = {0x44}; return f; }(),
       Cat(Cat(Cat(Bytes{0x11}, echo), Cat(Bytes{0x22, 0x33}, reply)), Bytes{0x44})},
      {"chunks", [] { sim::SimFaults f; f.chunkSize = 1; f.chunkGapMs = 5; return f; }(), Cat(echo, reply)},
      {"flipped", [] { sim::SimFaults f; f.flipReplyByte = 0; return f; }(), Cat(echo, {0x04, 0x00, 0x00, 0x04})},
  };
  auto device = std::make_shared<sim::SimKelvastD>();
  sim::SimPort& port = Attach(device, 1);
  ProgramPort program;
  ASSERT_TRUE(program.Open("COM1", 9600));
  for (const auto& c : cases) {
    port.SetFaults(c.faults);
    // The count runs on across cases, so it is taken before the write and the wait is for one
    // more. Silent requests have to count as well, or that case would time out here.
    int before = port.Requests();
    ASSERT_TRUE(program.Write(Frame(read58)));
    ASSERT_TRUE(port.WaitForRequests(before + 1, 2000ms)) << c.name;
    // Ask for one byte more than expected: the read ends by its time-out, so nothing extra hides.
    EXPECT_EQ(program.Read(c.expected.size() + 1, 400), c.expected) << c.name;
  }
}

TEST_F(SimPortTest, DelaysChunkGapsAndDroppedRequests) {
  CommandFrame read58 = *CommandFrame::Read(EE_SENSOR_TYPE);
  auto device = std::make_shared<sim::SimKelvastD>();
  sim::SimPort& port = Attach(device, 1);
  ProgramPort program;
  ASSERT_TRUE(program.Open("COM1", 9600));

  sim::SimFaults f;
  f.answerDelayMs = 600;
  port.SetFaults(f);
  ASSERT_TRUE(program.Write(Frame(read58)));
  // Returns once the request is counted, which must happen before the 600 ms delay is over;
  // otherwise the short read below would already find the answer.
  ASSERT_TRUE(port.WaitForRequests(1, 2000ms));
  EXPECT_TRUE(program.Read(8, 100).empty());
  EXPECT_EQ(program.Read(8, 3000).size(), 8u);

  // Replies in two pieces far apart: the first read sees the echo and the first piece only.
  f = {};
  f.chunkSize = 2;
  f.chunkGapMs = 800;
  port.SetFaults(f);
  ASSERT_TRUE(program.Write(Frame(read58)));
  // 4 echo bytes and the first 2 reply bytes; the other 2 follow after the 800 ms gap, so the echo
  // itself is not cut into pieces.
  EXPECT_EQ(program.Read(8, 300).size(), 6u);
  EXPECT_EQ(program.Read(2, 3000).size(), 2u);

  // The first two requests get nothing at all; the third is answered.
  f = {};
  // dropFirst is compared with the port's running total, not counted from SetFaults. Two requests
  // came before, so it is 4 here: the third and fourth are dropped and the fifth is answered.
  f.dropFirst = port.Requests() + 2;
  port.SetFaults(f);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(program.Write(Frame(read58)));
    EXPECT_TRUE(program.Read(1, 200).empty()) << i;
  }
  ASSERT_TRUE(program.Write(Frame(read58)));
  EXPECT_EQ(program.Read(8, 2000).size(), 8u);
}

TEST_F(SimPortTest, LineTimeHoldsEachByteForItsTimeOnTheLine) {
  CommandFrame read58 = *CommandFrame::Read(EE_SENSOR_TYPE);
  sim::SimPort& port = Attach(std::make_shared<sim::SimKelvastD>(), 1);
  ProgramPort program;
  ASSERT_TRUE(program.Open("COM1", 9600));
  sim::SimFaults f;
  f.lineTime = true;
  port.SetFaults(f);

  // Request in, echo and reply out: 12 bytes of 10 bits at 9600 baud, 12.5 ms at the least.
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(program.Write(Frame(read58)));
  EXPECT_EQ(program.Read(8, 3000).size(), 8u);
  // Measured from before the write to the port's own last send. Being a lower bound only, it
  // cannot fail because the machine is slow.
  EXPECT_GE(port.LastSent() - sent, std::chrono::microseconds(12500));
}

TEST_F(SimPortTest, DisconnectEndsTheLine) {
  auto device = std::make_shared<sim::SimKelvastT>();
  sim::SimPort& port = Attach(device, 3);
  ProgramPort program;
  ASSERT_TRUE(program.Open("COM3", 19200));
  port.Disconnect();
  EXPECT_FALSE(port.IsConnected());
  // The result is ignored, as a write to an ended line may fail or not; what matters is how the
  // read ends.
  program.Write(Frame(SFrame::Status()));
  auto start = std::chrono::steady_clock::now();
  uint32_t error = 0;
  EXPECT_TRUE(program.Read(13, 1000, &error).empty());
  // Well above the read's 1000 ms time-out, to leave room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // ends, never hangs
}

}  // namespace
