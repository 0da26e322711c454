// The device link when a command has to be sent again: a scripted device on a pseudo-terminal
// answers each send of a command as the test says. Whatever the earlier sends got, the reply that
// is posted is the one that followed the last send's echo.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CDeviceLink.h"
#include "CSerial.h"
#include "LinkPeer.h"
#include "QueueTarget.h"

using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 5s;
constexpr unsigned int kCom = 5;

std::string Str(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Channel 1 reads 0x0510; channel 4 reads 0x0102.
const std::string kReply81 = Str({0x81, 0x05, 0x10, 0x69});
const std::string kReply84 = Str({0x84, 0x01, 0x02, 0x78});

class DeviceLinkResendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer.IsOpen());
    ASSERT_EQ(serial.AttivaComunicazione(kCom, 9600ul, 0, static_cast<unsigned char>(8),
                                         MODO_MESSAGGI, nullptr),
              SER_OK);
    link.SetSendTimeout(300);
    link.SetSendsPerCommand(4);
  }

  void TearDown() override {
    link.CancelPending();
    serial.DisattivaComunicazione();
  }

  bool Send(int command) {
    serial.InsON();
    const bool ok = link.SendCommand(command, target, 0, 0);
    serial.InsOFF();
    return ok;
  }

  // The channel 1 read goes out twice, the earlier answer being `firstAnswer`; then a read of
  // channel 4, answered at once, shows that nothing else was posted in between.
  void ReadChannel1AnsweredOnTheResend(const std::string& firstAnswer) {
    peer.SetScript([firstAnswer](int index, const std::string& message) -> std::string {
      if (index == 0) return firstAnswer;
      if (index == 1) return message + kReply81;
      return message + kReply84;
    });
    ASSERT_TRUE(Send(0x81));
    ASSERT_TRUE(target->WaitFor(1, kWait));
    ASSERT_TRUE(Send(0x84));
    ASSERT_TRUE(target->WaitFor(2, kWait));

    const auto messages = peer.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], messages[1]) << "the second send repeats the command";
    const auto replies = target->Replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].msg, WM_LINK_REPLY);
    EXPECT_EQ(replies[0].wParam, 0x81u);
    ASSERT_TRUE(replies[0].hasBlock);
    EXPECT_EQ(std::string(replies[0].block.begin(), replies[0].block.begin() + 4), kReply81);
    EXPECT_EQ(replies[1].wParam, 0x84u);
    ASSERT_TRUE(replies[1].hasBlock);
    EXPECT_EQ(std::string(replies[1].block.begin(), replies[1].block.begin() + 4), kReply84);
  }

  LinkPeer peer{kCom, 4};
  CSerial serial;  // closes before the peer goes
  CDeviceLink link{serial};
  std::shared_ptr<QueueTarget> target = std::make_shared<QueueTarget>();
};

TEST_F(DeviceLinkResendTest, AnEchoWithoutReplyIsNotTakenForTheReplyOfTheResend) {
  ReadChannel1AnsweredOnTheResend(Str({0x81, 0x00, 0x00, 0x7E}));
}

TEST_F(DeviceLinkResendTest, HalfAReplyDoesNotCarryIntoTheResend) {
  ReadChannel1AnsweredOnTheResend(Str({0x81, 0x00, 0x00, 0x7E, 0x81, 0x05}));
}

}  // namespace
