// Removing the pending messages while a send waits for its answer, against a simulated Kelvast(D)
// whose line takes the real time of every byte at 9600 baud. The removal may not end the send
// before its answer or its time-out (a late answer would be taken for the next message's), but it
// must not wait any longer than that.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "CSerial.h"
#include "CallRecorder.h"
#include "protocol/CommandFrame.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReplyFrame.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimPort.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr unsigned kCom = 5;
constexpr uint8_t kRemovedWord = EE_SENSOR_TYPE;
constexpr uint8_t kNextWord = 60;
constexpr uint16_t kNextValue = 1234;

std::string Bytes(const std::array<uint8_t, 4>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class RemovalDuringASendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CallRecorder::Reset(8);  // the echo of the request, then the 4-byte reply
    m_board->SetWord(kNextWord, kNextValue);
    ASSERT_TRUE(m_port.Start());
    const char* folder = std::getenv("KELVAST_PORTS");
    ASSERT_NE(folder, nullptr);
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_port.LinkAt(std::string(folder) + "/COM" + std::to_string(kCom)));
    ASSERT_EQ(m_link.AttivaComunicazione(kCom, 9600ul, 0, static_cast<unsigned char>(8),
                                         MODO_MESSAGGI, nullptr),
              SER_OK);
  }

  void SetLine(sim::SimFaults faults) {
    faults.lineTime = true;
    m_port.SetFaults(faults);
  }

  void QueueRead(uint8_t word, unsigned long timeoutMs) {
    auto frame = CommandFrame::Read(word);
    ASSERT_TRUE(frame);
    ASSERT_EQ(m_link.InviaMessaggio(reinterpret_cast<char*>(frame->bytes.data()), 4, timeoutMs, 4,
                                    CallRecorder::Callback),
              SER_OK);
  }

  // The next message, queued once the removal is over, gets exactly its own echo and reply.
  void ExpectTheNextReadAnsweredWithItsOwnReply() {
    CallRecorder::Reset(8);
    QueueRead(kNextWord, 3000);
    ASSERT_TRUE(CallRecorder::WaitForFinals(1, 5s));
    const std::string expected = Bytes(CommandFrame::Read(kNextWord)->bytes) +
                                 Bytes(ReplyFrame::Make(0xC1 + kNextWord, kNextValue).bytes);
    EXPECT_EQ(CallRecorder::Received(), expected);
  }

  std::shared_ptr<sim::SimKelvastD> m_board = std::make_shared<sim::SimKelvastD>(FAMILY_TC_J);
  sim::SimPort m_port{m_board};
  CSerial m_link;  // declared last: closes before the device goes
};

// The device takes its time before it answers: the removal comes while the send waits.
TEST_F(RemovalDuringASendTest, EndsOnTheAnswerAndTheNextMessageGetsItsOwn) {
  sim::SimFaults faults;
  faults.answerDelayMs = 600;
  SetLine(faults);
  QueueRead(kRemovedWord, 3000);
  ASSERT_TRUE(m_port.WaitForRequests(1, 5s));
  const Clock::time_point asked = Clock::now();
  EXPECT_EQ(m_link.EliminaMessaggiPendenti(), 0);
  const Clock::time_point returned = Clock::now();

  const Clock::time_point answered = m_port.LastSent();
  ASSERT_LT(asked, answered) << "the removal came after the answer: nothing was measured";
  EXPECT_GT(returned, answered) << "the send was ended before its answer";
  EXPECT_LT(returned - answered, 100ms) << "the removal waited on after the answer";
  EXPECT_TRUE(CallRecorder::Finals().empty());
  EXPECT_EQ(m_port.Requests(), 1) << "sent again during the removal";

  ExpectTheNextReadAnsweredWithItsOwnReply();
}

// A device that never answers: the removal still ends at the send's time-out, not before (a late
// answer could come until then) and not at the end of the message's other sends.
TEST_F(RemovalDuringASendTest, EndsAtTheTimeOutWhenTheDeviceNeverAnswers) {
  constexpr auto kTimeout = 400ms;
  sim::SimFaults faults;
  faults.silent = true;
  SetLine(faults);
  QueueRead(kRemovedWord, kTimeout.count());
  ASSERT_TRUE(m_port.WaitForRequests(1, 5s));
  EXPECT_EQ(m_link.EliminaMessaggiPendenti(), 0);
  const Clock::time_point returned = Clock::now();

  const auto starts = CallRecorder::Starts();
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_GE(returned - starts[0].at, kTimeout) << "the send was ended before its time-out";
  // Three more sends would take another 1.2 s.
  EXPECT_LT(returned - starts[0].at, kTimeout + 600ms) << "the removal waited beyond the send";
  EXPECT_TRUE(CallRecorder::Finals().empty());
  EXPECT_EQ(m_port.Requests(), 1);

  SetLine({});
  ExpectTheNextReadAnsweredWithItsOwnReply();
}

}  // namespace
