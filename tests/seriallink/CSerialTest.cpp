// The serial link against a scripted device on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "CSerial.h"
#include "CallRecorder.h"
#include "LinkPeer.h"
#include "serial/SerialPort.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 5s;

std::string Numbered(char letter, int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%03d", letter, n);
  return text;
}

// Answers every message "Mnnn" or "Bnnn" with "Rnnn"; other messages get no answer.
std::string AnswerM(int, const std::string& message) {
  if (message[0] != 'M' && message[0] != 'B') return {};
  std::string reply = "R";
  reply += message.substr(1);
  return reply;
}

int Open(CSerial& link, unsigned int port, int mode = MODO_MESSAGGI, cb callback = nullptr) {
  return link.AttivaComunicazione(port, 9600ul, 0, static_cast<unsigned char>(8), mode, callback);
}

void Queue(CSerial& link, const std::string& message, unsigned long timeout, unsigned int sends) {
  std::string copy = message;
  ASSERT_EQ(link.InviaMessaggio(copy.data(), static_cast<unsigned>(copy.size()), timeout, sends,
                                CallRecorder::Callback),
            SER_OK);
}

class SerialLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CallRecorder::Reset(4);
    ASSERT_TRUE(peer1.IsOpen());
    ASSERT_TRUE(peer2.IsOpen());
    peer2.SetScript(AnswerM);
  }

  LinkPeer peer1{1, 4};  // silent unless a test gives it a script
  LinkPeer peer2{2, 4};  // answers M and B messages
  CSerial link;          // declared last: closes before the peers go
};

TEST_F(SerialLinkTest, ActivationFailsOnMissingOrBusyPortAndWorksElsewhere) {
  EXPECT_EQ(Open(link, 7), SER_ERR_APERTURA);
  EXPECT_FALSE(link.IsActive());
  EXPECT_EQ(link.retHandleCommDevice(), nullptr);

  CSerial other;
  ASSERT_EQ(Open(other, 1), SER_OK);
  EXPECT_EQ(Open(link, 1), SER_ERR_APERTURA);
  EXPECT_FALSE(link.IsActive());

  ASSERT_EQ(Open(link, 2), SER_OK);
  EXPECT_TRUE(link.IsActive());
  EXPECT_NE(link.retHandleCommDevice(), nullptr);
  EXPECT_EQ(Open(link, 2), SER_ERR_APERTURA) << "an active link is not opened twice";

  Queue(link, "M000", 2000, 4);
  EXPECT_TRUE(CallRecorder::WaitForFinals(1, kWait));
  EXPECT_EQ(CallRecorder::Received(), "R000");
  EXPECT_EQ(link.DisattivaComunicazione(), SER_OK);
  EXPECT_EQ(other.DisattivaComunicazione(), SER_OK);
}

TEST_F(SerialLinkTest, PortNumbersOfTwoDigitsOpen) {
  LinkPeer peer12(12, 4);
  ASSERT_EQ(Open(link, 12), SER_OK);
  EXPECT_EQ(link.DisattivaComunicazione(), SER_OK);
}

TEST_F(SerialLinkTest, LineSettingsAndTimeOutsFollowTheBaudRate) {
  struct Case {
    unsigned long baud;
    uint32_t writeMultiplier;
  };
  for (const Case c : {Case{9600, 2}, Case{19200, 1}, Case{38400, 0}}) {
    SCOPED_TRACE(c.baud);
    ASSERT_EQ(link.AttivaComunicazione(1u, c.baud, 2, static_cast<unsigned char>(7), MODO_MESSAGGI,
                                       nullptr),
              SER_OK);
    plat::SerialPort* port = link.retHandleCommDevice();
    ASSERT_NE(port, nullptr);
    plat::CommTimeouts t;
    ASSERT_EQ(port->GetCommTimeouts(t), 0u);
    EXPECT_EQ(t.ReadIntervalTimeout, plat::MAXDWORD);
    EXPECT_EQ(t.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 1000u);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, c.writeMultiplier);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 0u);
    plat::Dcb dcb;
    ASSERT_EQ(port->GetCommState(dcb), 0u);
    EXPECT_EQ(dcb.BaudRate, c.baud);
    EXPECT_EQ(dcb.ByteSize, 7);
    EXPECT_EQ(dcb.Parity, plat::EVENPARITY);
    EXPECT_FALSE(dcb.fOutX);
    EXPECT_FALSE(dcb.fInX);
    EXPECT_FALSE(dcb.fOutxCtsFlow);
    EXPECT_EQ(dcb.fRtsControl, plat::RTS_CONTROL_DISABLE);
    EXPECT_EQ(dcb.fDtrControl, plat::DTR_CONTROL_DISABLE);
    ASSERT_EQ(link.DisattivaComunicazione(), SER_OK);
  }

  link.ResettaInfo();
  ASSERT_EQ(link.AttivaComunicazione(MODO_MESSAGGI, nullptr), SER_OK);  // COM1 at 38400
  plat::Dcb dcb;
  ASSERT_EQ(link.retHandleCommDevice()->GetCommState(dcb), 0u);
  EXPECT_EQ(dcb.BaudRate, 38400u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, plat::NOPARITY);
  EXPECT_EQ(link.RecuperaVersione(), 0x00090009ul);
}

TEST_F(SerialLinkTest, TwelveQueuedMessagesGoOutInOrderEachAfterThePreviousReply) {
  ASSERT_EQ(Open(link, 2), SER_OK);
  link.InsON();
  for (int i = 0; i < 12; ++i) Queue(link, Numbered('M', i), 2000, 4);
  link.InsOFF();

  ASSERT_TRUE(CallRecorder::WaitForFinals(12, kWait));
  std::vector<std::string> expected;
  std::string replies;
  for (int i = 0; i < 12; ++i) {
    expected.push_back(Numbered('M', i));
    replies += Numbered('R', i);
  }
  EXPECT_EQ(peer2.Messages(), expected);
  EXPECT_EQ(CallRecorder::Received(), replies);

  const auto finals = CallRecorder::Finals();
  const auto arrivals = peer2.Arrivals();
  for (size_t i = 0; i + 1 < arrivals.size(); ++i)
    EXPECT_GT(arrivals[i + 1], finals[i].at) << "message " << i + 1 << " left before reply " << i;
  for (const auto& f : finals) {
    EXPECT_EQ(f.len, 0);
    EXPECT_TRUE(f.dataNull);
  }
}

// Batches queued while the writer works through earlier ones (each inside a pause, as the device
// dialogs queue them, so each lands while the writer is between two messages) go out in the order
// they were queued: a message never overtakes one queued before it, whichever slots of the send
// list the finished messages left free.
TEST_F(SerialLinkTest, BatchesQueuedWhileTheWriterWorksGoOutInTheirOrder) {
  ASSERT_EQ(Open(link, 2), SER_OK);
  const int sizes[] = {2, 1, 2, 6, 4, 1, 3, 5, 2, 2, 6, 1, 4, 3};
  int queued = 0;
  size_t sent = 0;
  for (int round = 0; round < 3; ++round) {
    for (const int size : sizes) {
      // Each batch comes one message on from the one before, while earlier batches are still
      // on their way.
      sent = std::min(sent + 1, static_cast<size_t>(queued));
      ASSERT_TRUE(peer2.WaitForMessages(sent, kWait));
      link.InsON();
      for (int i = 0; i < size; ++i) Queue(link, Numbered('M', queued++), 2000, 4);
      link.InsOFF();
    }
  }
  ASSERT_TRUE(CallRecorder::WaitForFinals(static_cast<size_t>(queued), 3 * kWait));
  std::vector<std::string> expected;
  for (int i = 0; i < queued; ++i) expected.push_back(Numbered('M', i));
  EXPECT_EQ(peer2.Messages(), expected);
}

TEST_F(SerialLinkTest, UnansweredMessageIsSentItsNumberOfTimesThenEndsWithOneFinalCall) {
  ASSERT_EQ(Open(link, 1), SER_OK);
  struct Case {
    unsigned int sends;
    size_t writes;
  };
  size_t total = 0;
  for (const Case c : {Case{4, 4}, Case{1, 1}, Case{0, 1}}) {
    SCOPED_TRACE(c.sends);
    CallRecorder::Reset(4);
    const auto start = std::chrono::steady_clock::now();
    Queue(link, "U000", 80, c.sends);
    ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));
    total += c.writes;
    ASSERT_TRUE(peer1.WaitForMessages(total, kWait));
    EXPECT_EQ(peer1.Messages().size(), total);
    EXPECT_EQ(CallRecorder::Finals().size(), 1u);
    EXPECT_TRUE(CallRecorder::Chunks().empty());
    EXPECT_GE(CallRecorder::Finals()[0].at - start, c.writes * 80ms);
  }
}

TEST_F(SerialLinkTest, ReplyCompleteOnTheFirstChunkEndsTheMessageAtOnce) {
  ASSERT_EQ(Open(link, 2), SER_OK);
  const auto start = std::chrono::steady_clock::now();
  Queue(link, "M000", 5000, 4);
  ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(peer2.Messages().size(), 1u);
  EXPECT_EQ(CallRecorder::Finals().size(), 1u);
}

TEST_F(SerialLinkTest, RemovingPendingMessagesDuringASendGivesNoFinalCallAndAnEmptyList) {
  ASSERT_EQ(Open(link, 2), SER_OK);
  Queue(link, "A000", 300, 4);  // never answered
  Queue(link, "A001", 300, 4);
  ASSERT_TRUE(peer2.WaitForMessages(1, kWait));
  EXPECT_EQ(link.EliminaMessaggiPendenti(), 0);
  EXPECT_TRUE(CallRecorder::Finals().empty());

  Queue(link, "B000", 2000, 4);
  ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));
  EXPECT_EQ(peer2.Messages(), (std::vector<std::string>{"A000", "B000"}));
  EXPECT_EQ(CallRecorder::Received(), "R000");
}

TEST_F(SerialLinkTest, RemovingWhilePausedDoesNotWaitForTheResume) {
  ASSERT_EQ(Open(link, 2), SER_OK);
  Queue(link, "M000", 2000, 4);
  ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));
  link.InsON();
  Queue(link, "A000", 2000, 4);  // held before its first send
  EXPECT_EQ(link.EliminaMessaggiPendenti(), 0);
  Queue(link, "B000", 2000, 4);
  link.InsOFF();
  ASSERT_TRUE(CallRecorder::WaitForFinals(2, kWait));
  EXPECT_EQ(peer2.Messages(), (std::vector<std::string>{"M000", "B000"}));
}

TEST_F(SerialLinkTest, LongRepliesArriveInChunksOfAtMost130Bytes) {
  std::string reply;
  for (int i = 0; i < 300; ++i) reply += static_cast<char>('a' + i % 26);
  peer2.SetScript([reply](int, const std::string&) { return reply; });
  CallRecorder::Reset(300);
  ASSERT_EQ(Open(link, 2), SER_OK);
  Queue(link, "M000", 2000, 1);
  ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));
  EXPECT_EQ(CallRecorder::Received(), reply);
  for (const auto& chunk : CallRecorder::Chunks()) EXPECT_LE(chunk.len, 130);
}

// The device answers with its reply and more bytes in one go. The reply completes within the
// first chunk; what follows is read while the message has yet to end, yet is no part of it.
TEST_F(SerialLinkTest, BytesAfterACompleteReplyNeverReachItsMessage) {
  const std::string answer = "R000" + std::string(200, 'x');
  peer2.SetScript([answer](int, const std::string&) { return answer; });
  ASSERT_EQ(Open(link, 2), SER_OK);
  Queue(link, "M000", 2000, 1);
  ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));
  const auto chunks = CallRecorder::Chunks();
  ASSERT_EQ(chunks.size(), 1u) << "a chunk reached the message after its reply was complete";
  EXPECT_EQ(chunks[0].bytes.substr(0, 4), "R000");
  EXPECT_EQ(CallRecorder::Calls().back().stateIn, STATO_FINE_INVIO);
}

TEST_F(SerialLinkTest, BytesReceivedWhilePausedAreDeliveredAfterInsOFF) {
  ASSERT_EQ(Open(link, 1), SER_OK);
  link.InsON();
  Queue(link, "M000", 2000, 1);
  peer1.Send("R000");
  EXPECT_FALSE(CallRecorder::WaitFor(0, 1, 200ms)) << "delivered while paused";
  EXPECT_TRUE(peer1.Messages().empty()) << "sent while paused";
  link.InsOFF();
  ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));
  EXPECT_EQ(CallRecorder::Received(), "R000");
  // The reply was waiting before the send, so the message can end before the peer has read it.
  ASSERT_TRUE(peer1.WaitForMessages(1, kWait));
  EXPECT_EQ(peer1.Messages(), std::vector<std::string>{"M000"});
}

TEST_F(SerialLinkTest, NextMessageStartsFromTheBeginningAfterAPartialReply) {
  peer2.SetScript([](int index, const std::string& message) -> std::string {
    if (index == 0) return "R0";  // the first reply breaks off
    std::string reply = "R";
    reply += message.substr(1);
    return reply;
  });
  ASSERT_EQ(Open(link, 2), SER_OK);
  Queue(link, "M000", 150, 1);
  Queue(link, "M001", 2000, 4);
  ASSERT_TRUE(CallRecorder::WaitForFinals(2, kWait));

  const auto calls = CallRecorder::Calls();
  size_t firstFinal = 0;
  while (calls[firstFinal].stateIn != STATO_FINE_INVIO) ++firstFinal;
  size_t nextChunk = firstFinal + 1;
  while (nextChunk < calls.size() && calls[nextChunk].len == 0) ++nextChunk;
  ASSERT_LT(nextChunk, calls.size());
  EXPECT_EQ(calls[nextChunk].stateIn, STATO_INIZIO) << "state carried over";
  EXPECT_EQ(CallRecorder::Received(), "R0R001");
  EXPECT_EQ(peer2.Messages().size(), 2u) << "the second message was answered at its first send";
}

TEST_F(SerialLinkTest, EverySendStartsWithAZeroLengthCallThatResetsTheState) {
  peer1.SetScript([](int index, const std::string& message) -> std::string {
    return index == 0 ? std::string("R0") : AnswerM(index, message);  // the first send gets half a reply
  });
  ASSERT_EQ(Open(link, 1), SER_OK);
  Queue(link, "M000", 300, 4);
  ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));

  const auto calls = CallRecorder::Calls();
  ASSERT_EQ(calls.size(), 5u);
  for (size_t i : {0u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].stateIn, STATO_INIZIO);
    EXPECT_EQ(calls[i].len, 0);
    EXPECT_TRUE(calls[i].dataNull);
  }
  EXPECT_EQ(calls[1].bytes, "R0");
  EXPECT_EQ(calls[3].bytes, "R000");
  EXPECT_EQ(calls[3].stateIn, STATO_INIZIO) << "the count of the first send carried over";
  EXPECT_EQ(calls[4].stateIn, STATO_FINE_INVIO);

  const auto arrivals = peer1.Arrivals();
  ASSERT_EQ(arrivals.size(), 2u);
  EXPECT_LT(calls[0].at, arrivals[0]);
  EXPECT_LT(calls[2].at, arrivals[1]);
  EXPECT_GT(calls[2].at, calls[1].at);
}

// A pause asked for during a send waits for that send; its reply, coming meanwhile, is delivered
// and ends the message, rather than being held until the send has timed out unanswered.
TEST_F(SerialLinkTest, PauseAskedDuringASendLetsThatSendBeAnswered) {
  ASSERT_EQ(Open(link, 1), SER_OK);
  Queue(link, "M000", 3000, 2);
  ASSERT_TRUE(peer1.WaitForMessages(1, kWait));
  const auto start = std::chrono::steady_clock::now();
  std::promise<void> pausing;
  std::thread pauser([&] {
    pausing.set_value();
    link.InsON();
  });
  pausing.get_future().wait();
  peer1.Send("R000");
  pauser.join();  // InsON returns once the message is over
  const auto paused = std::chrono::steady_clock::now();
  ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));
  link.InsOFF();
  EXPECT_LT(paused - start, 2s) << "the pause waited for the time-out";
  EXPECT_EQ(CallRecorder::Received(), "R000");
  EXPECT_EQ(peer1.Messages().size(), 1u);
}

// The reply to a send comes after its time-out, while a pause holds the writer before the next
// send. Whichever thread goes first when the pause ends, the reply must be the one the message
// ends with: no send may start after it (a start voids what the callback collected).
TEST_F(SerialLinkTest, ReplyArrivingWhilePausedBetweenSendsEndsTheMessage) {
  ASSERT_EQ(Open(link, 1), SER_OK);
  // Which thread takes the link first when the pause ends is up to the scheduler: several rounds.
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    CallRecorder::Reset(4);
    const size_t sent = peer1.Messages().size();
    Queue(link, Numbered('M', round), 80, 2);
    ASSERT_TRUE(peer1.WaitForMessages(sent + 1, kWait));
    // The pause begins as the reply is on its way: the reader takes it and holds it while the
    // first send times out, and InsON returns with the writer before the second send.
    peer1.Send(Numbered('R', round));
    link.InsON();
    link.InsOFF();
    ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));

    const auto calls = CallRecorder::Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.back().stateIn, STATO_FINE_INVIO);
    const RecordedCall& last = calls[calls.size() - 2];
    EXPECT_EQ(last.bytes, Numbered('R', round)) << "a send started after the reply had come";
    EXPECT_LE(peer1.Messages().size(), sent + 2);
  }
}

TEST_F(SerialLinkTest, OutsideTerminalModeInviaTerminaleQueuesNothing) {
  ASSERT_EQ(Open(link, 2), SER_OK);
  std::string bytes = "T000";
  EXPECT_EQ(link.InviaTerminale(bytes.data(), 4), SER_NO_TERMINALE);
  Queue(link, "M000", 2000, 4);
  ASSERT_TRUE(CallRecorder::WaitForFinals(1, kWait));
  EXPECT_EQ(peer2.Messages(), std::vector<std::string>{"M000"});
}

TEST_F(SerialLinkTest, TerminalModeSendsOnceWithoutFinalCallAndItsWaitIsBounded) {
  peer1.SetScript([](int index, const std::string&) { return index == 0 ? "R000" : ""; });
  ASSERT_EQ(Open(link, 1, MODO_TERMINALE, CallRecorder::Callback), SER_OK);
  std::string first = "T000", second = "T001", third = "T002";
  ASSERT_EQ(link.InviaTerminale(first.data(), 4), SER_OK);
  ASSERT_EQ(link.InviaTerminale(second.data(), 4), SER_OK);  // never answered
  ASSERT_EQ(link.InviaTerminale(third.data(), 4), SER_OK);
  ASSERT_TRUE(CallRecorder::WaitFor(0, 4, kWait));
  EXPECT_EQ(CallRecorder::Received(), "R000");

  // The unanswered message ends after its 10 s time-out and the next one goes out.
  ASSERT_TRUE(peer1.WaitForMessages(3, 15s));
  const auto arrivals = peer1.Arrivals();
  EXPECT_GE(arrivals[2] - arrivals[1], 9500ms);
  EXPECT_EQ(peer1.Messages().size(), 3u);

  // Closing ends the wait for the third at once.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(link.DisattivaComunicazione(), SER_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_TRUE(CallRecorder::Finals().empty());
}

TEST_F(SerialLinkTest, CloseDuringTheSecondSendThenQuickReactivationElsewhere) {
  ASSERT_EQ(Open(link, 1), SER_OK);
  Queue(link, "U000", 400, 4);
  ASSERT_TRUE(peer1.WaitForMessages(2, kWait));

  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(link.DisattivaComunicazione(), SER_OK);
  EXPECT_EQ(CallRecorder::Finals().size(), 1u) << "the message in flight ends on closing";
  EXPECT_FALSE(link.IsActive());
  EXPECT_EQ(LinkThreadsLeft(), 0);
  link.InsON();  // inactive: returns at once
  link.InsOFF();
  ASSERT_EQ(Open(link, 2), SER_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

  // A second writer or reader would send a message twice or hand a reply over twice.
  link.InsON();
  for (int i = 0; i < 3; ++i) Queue(link, Numbered('M', i), 2000, 4);
  link.InsOFF();
  ASSERT_TRUE(CallRecorder::WaitForFinals(4, kWait));
  EXPECT_EQ(peer2.Messages(), (std::vector<std::string>{"M000", "M001", "M002"}));
  EXPECT_EQ(CallRecorder::Received(), "R000R001R002");
  EXPECT_EQ(peer1.Messages().size(), 2u);
  EXPECT_EQ(CallRecorder::Finals().size(), 4u);
}

TEST_F(SerialLinkTest, DestroyingAnActiveLinkClosesItFirst) {
  {
    CSerial local;
    ASSERT_EQ(Open(local, 1), SER_OK);
    Queue(local, "U000", 5000, 4);
    ASSERT_TRUE(peer1.WaitForMessages(1, kWait));
  }
  EXPECT_EQ(CallRecorder::Finals().size(), 1u);
  EXPECT_EQ(LinkThreadsLeft(), 0);
  CSerial again;
  EXPECT_EQ(Open(again, 1), SER_OK) << "the port was released";
}

}  // namespace
