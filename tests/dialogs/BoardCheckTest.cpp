// The check that the board on the port is the board a dialog read, before a write goes out: what
// counts as the same board, and the base's confirmation read against the simulated board.
#include <gtest/gtest.h>

#include <vector>

#include "BoardCheck.h"
#include "CLinkDialog.h"
#include "CWriteBatch.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"

namespace {

ReplyFrame WordReply(uint8_t word, uint16_t value14) {
  return ReplyFrame::Make(static_cast<uint8_t>(CMD_EE_WRITE + word), value14);
}

// The board's words as a dialog recorded them: sensor type, lot, serial number, word 8.
BoardCheck Recorded() {
  BoardCheck check;
  check.Record(EE_SENSOR_TYPE, 0);
  check.Record(EE_LOT, 78);
  check.Record(EE_SERIAL, 12);
  check.Record(EE_ACTION, 1);
  return check;
}

}  // namespace

TEST(BoardCheck, OnlyTheBoardThatWasReadPasses) {
  CWriteBatch writesAction;
  ASSERT_TRUE(writesAction.Add(EE_ACTION, 0));
  struct Case {
    const char* name;
    std::vector<std::pair<uint8_t, uint16_t>> port;  // what the port answers, differing words only
    const CWriteBatch* pending;
    std::vector<uint8_t> differing;
  } cases[] = {
      {"the same board", {}, nullptr, {}},
      {"another serial number", {{EE_SERIAL, 13}}, nullptr, {EE_SERIAL}},
      {"another lot and sensor type", {{EE_LOT, 79}, {EE_SENSOR_TYPE, 1}}, nullptr, {EE_SENSOR_TYPE, EE_LOT}},
      {"an unnumbered board with another word 8", {{EE_ACTION, 0}}, nullptr, {EE_ACTION}},
      {"a cut write left its value in a word it writes", {{EE_ACTION, 0}}, &writesAction, {}},
      {"a value neither read nor written", {{EE_ACTION, 5}}, &writesAction, {EE_ACTION}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardCheck check = Recorded();
    const std::vector<LinkRequest> requests = check.Start(c.pending);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_TRUE(check.Running());
    for (const LinkRequest& r : requests) {
      EXPECT_EQ(r.command, CMD_EE_READ);
      uint16_t value = *check.Value(r.word);
      for (const auto& [word, v] : c.port)
        if (word == r.word) value = v;
      EXPECT_TRUE(check.TakeAnswer(WordReply(r.word, value)));
    }
    EXPECT_FALSE(check.Running());
    EXPECT_EQ(check.Differing(), c.differing);
  }
}

TEST(BoardCheck, AWholeWriteBecomesWhatTheBoardHolds) {
  BoardCheck check = Recorded();
  CWriteBatch batch;
  ASSERT_TRUE(batch.Add(EE_ACTION, 0));
  ASSERT_TRUE(batch.Add(EE_THRESHOLD_MAX, 6469));
  check.RecordWrites(batch);
  EXPECT_EQ(check.Value(EE_ACTION), 0);
  EXPECT_EQ(check.Value(EE_THRESHOLD_MAX), 6469);
  // A reply to a word the check does not hold is not its answer.
  check.Start();
  EXPECT_FALSE(check.TakeAnswer(WordReply(EE_FLAGS, 22)));
}

namespace {

// A dialog that read the board's identity and word 8 and now confirms it.
class ConfirmingDialog : public CLinkDialog {
 public:
  BoardCheck check;
  std::vector<uint8_t> differing;
  int confirmed = 0, other = 0, failed = 0, replies = 0;
  bool confirmOnFailure = false;  // a failure's Retry confirms the board again
  std::vector<uint8_t> replyWords;  // the words of the replies OnReply got

  void Confirm() { ConfirmBoard(check); }

 protected:
  void OnReply(plat::WPARAM, const ReplyFrame& frame) override {
    ++replies;
    replyWords.push_back(WordOfReply(frame));
  }
  void OnLinkFailed() override {
    ++failed;
    if (confirmOnFailure) Confirm();
  }
  void OnBoardConfirmed() override { ++confirmed; }
  void OnOtherBoard(const std::vector<uint8_t>& words) override {
    ++other;
    differing = words;
  }
};

}  // namespace

// Replies of reads queued before the confirmation (a poll on its way) never count as its answers;
// a board changed on the port shows as the words that differ.
TEST_F(LiveDisplayTest, ConfirmationReadsTheBoardOnThePortAgain) {
  sim::SimKelvastD& board = StartKelvastD();
  ASSERT_TRUE(EnsureLibraryLink());
  ConfirmingDialog dlg;
  ASSERT_TRUE(dlg.Create());
  for (const uint8_t word : {EE_SENSOR_TYPE, EE_LOT, EE_SERIAL, EE_ACTION}) dlg.check.Record(word, board.Word(word));

  dlg.Confirm();
  ASSERT_TRUE(WaitFor([&] {
    dlg.PumpWaitingMessages();
    return dlg.confirmed + dlg.other + dlg.failed > 0;
  }));
  EXPECT_EQ(dlg.confirmed, 1);
  EXPECT_EQ(dlg.replies, 0);

  // Another board: another serial number and word 8. A read of the first board's words queued
  // just before is dropped or handed on, never taken as the answer.
  {
    g_serialLink.InsON();
    for (const uint8_t word : {EE_SERIAL, EE_ACTION}) g_deviceLink.SendCommand(CMD_EE_READ, dlg.Handle(), word, 0);
    g_serialLink.InsOFF();
  }
  board.SetWord(EE_SERIAL, static_cast<uint16_t>(board.Word(EE_SERIAL) + 1));
  board.SetWord(EE_ACTION, static_cast<uint16_t>(board.Word(EE_ACTION) ^ 1));
  dlg.Confirm();
  ASSERT_TRUE(WaitFor([&] {
    dlg.PumpWaitingMessages();
    return dlg.confirmed + dlg.other + dlg.failed > 1;
  }));
  EXPECT_EQ(dlg.other, 1);
  EXPECT_EQ(dlg.differing, (std::vector<uint8_t>{EE_ACTION, EE_SERIAL}));
  EXPECT_EQ(dlg.failed, 0);
  dlg.DestroyWindow();
}

// A failure that was already waiting when a write asked for the confirmation is handed on first;
// when its Retry confirms the board itself, that is the one confirmation: the board is read once
// and confirmed once, and no read of it reaches the dialog as a reply.
TEST_F(LiveDisplayTest, AFailureHandedOnFirstWhoseRetryConfirmsLeavesOneConfirmation) {
  sim::SimKelvastD& board = StartKelvastD();
  ASSERT_TRUE(EnsureLibraryLink());
  ConfirmingDialog dlg;
  ASSERT_TRUE(dlg.Create());
  for (const uint8_t word : {EE_SENSOR_TYPE, EE_LOT, EE_SERIAL}) dlg.check.Record(word, board.Word(word));
  dlg.confirmOnFailure = true;
  ASSERT_TRUE(plat::PostMessage(dlg.Handle(), WM_LINK_REPLY, LINK_REPLY_FAILED, 0, [](plat::LPARAM) {}));
  dlg.Confirm();
  ASSERT_TRUE(WaitFor([&] {
    dlg.PumpWaitingMessages();
    return dlg.confirmed + dlg.other > 0;
  }));
  // A read of the dialog's own goes after anything still queued: its reply is the only reply.
  g_serialLink.InsON();
  g_deviceLink.SendCommand(CMD_EE_READ, dlg.Handle(), EE_ACTION, 0);
  g_serialLink.InsOFF();
  ASSERT_TRUE(WaitFor([&] {
    dlg.PumpWaitingMessages();
    return !dlg.replyWords.empty() && dlg.replyWords.back() == EE_ACTION;
  }));
  EXPECT_EQ(dlg.failed, 1);
  EXPECT_EQ(dlg.confirmed, 1);
  EXPECT_EQ(dlg.other, 0);
  EXPECT_EQ(dlg.replyWords, std::vector<uint8_t>{EE_ACTION});
  dlg.DestroyWindow();
}
