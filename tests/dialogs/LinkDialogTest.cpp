// The reply plumbing every device dialog shares: which handler a reply reaches, and who owns its
// block. Leaks and double frees of the blocks show in the address-sanitizer build.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CLinkDialog.h"
#include "LinkMessages.h"
#include "ui/WindowHandle.h"

namespace {

class RecordingDialog : public CLinkDialog {
 public:
  struct Call {
    std::string what;  // "reply" or "failed"
    plat::WPARAM command = 0;
    ReplyFrame frame;
  };
  std::vector<Call> calls;
  bool takesReplies = true;
  // Runs inside OnReply, after the call is recorded.
  std::function<void(RecordingDialog&)> duringReply;

  using CLinkDialog::TakeReplyBlock;

 protected:
  bool TakesReplies() const override { return takesReplies; }
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override {
    calls.push_back({"reply", command, frame});
    if (duringReply) duringReply(*this);
  }
  void OnLinkFailed() override { calls.push_back({"failed", 0, {}}); }
};

// A reply block as the link posts it: LINK_REPLY_BLOCK_SIZE bytes from malloc, numbered from first.
unsigned char* NewBlock(unsigned char first) {
  auto* block = static_cast<unsigned char*>(std::malloc(LINK_REPLY_BLOCK_SIZE));
  for (int i = 0; i < LINK_REPLY_BLOCK_SIZE; ++i) block[i] = static_cast<unsigned char>(first + i);
  return block;
}

void Post(RecordingDialog& dlg, uint32_t message, plat::WPARAM command, unsigned char* block) {
  ASSERT_TRUE(plat::PostMessage(dlg.Handle(), message, command, reinterpret_cast<plat::LPARAM>(block),
                                [](plat::LPARAM l) { std::free(reinterpret_cast<void*>(l)); }));
}

}  // namespace

TEST(LinkDialog, EachReplyReachesTheRightHandlerOnce) {
  constexpr uint32_t kOtherMessage = WM_LINK_REPLY + 1;
  struct Case {
    const char* name;
    uint32_t message;
    plat::WPARAM command;
    bool withBlock;
    bool takesReplies;
    const char* expected;  // "" for no call at all
  } cases[] = {
      {"reply", WM_LINK_REPLY, 0xC0, true, true, "reply"},
      {"failure with a block", WM_LINK_REPLY, LINK_REPLY_FAILED, true, true, "failed"},
      {"failure without a block", WM_LINK_REPLY, LINK_REPLY_FAILED, false, true, "failed"},
      {"success code without a block", WM_LINK_REPLY, 0xC0, false, true, ""},
      {"reply while ending", WM_LINK_REPLY, 0xC0, true, false, ""},
      {"failure while ending", WM_LINK_REPLY, LINK_REPLY_FAILED, true, false, ""},
      {"another message (its lParam is no reply block)", kOtherMessage, 0xC0, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDialog dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.takesReplies = c.takesReplies;
    Post(dlg, c.message, c.command, c.withBlock ? NewBlock(0xC1) : nullptr);
    dlg.PumpWaitingMessages();
    if (*c.expected == '\0') {
      EXPECT_TRUE(dlg.calls.empty());
    } else {
      ASSERT_EQ(dlg.calls.size(), 1u);
      EXPECT_EQ(dlg.calls[0].what, c.expected);
      if (dlg.calls[0].what == "reply") {
        EXPECT_EQ(dlg.calls[0].command, c.command);
        EXPECT_EQ(dlg.calls[0].frame.bytes, (std::array<uint8_t, 4>{0xC1, 0xC2, 0xC3, 0xC4}));
      }
    }
    dlg.DestroyWindow();
  }
}

// A dialog that keeps a reply gets the whole block once; a reply that comes in while another is
// being handled (a message box's loop) has its own block, and the outer one is still the outer's.
TEST(LinkDialog, KeptBlocksAreWholeAndBelongToTheirReply) {
  RecordingDialog dlg;
  ASSERT_TRUE(dlg.Create());
  std::vector<unsigned char*> kept;
  dlg.duringReply = [&](RecordingDialog& d) {
    if (d.calls.size() == 1) {
      Post(d, WM_LINK_REPLY, 0xC0, NewBlock(0x40));
      d.PumpWaitingMessages();
      kept.push_back(d.TakeReplyBlock());  // the outer reply's, after the inner one is done
    } else {
      kept.push_back(d.TakeReplyBlock());
      EXPECT_EQ(d.TakeReplyBlock(), nullptr);  // given away already
    }
  };
  Post(dlg, WM_LINK_REPLY, 0xC0, NewBlock(0x10));
  dlg.PumpWaitingMessages();
  ASSERT_EQ(dlg.calls.size(), 2u);
  ASSERT_EQ(kept.size(), 2u);
  const unsigned char* inner = kept[0];
  const unsigned char* outer = kept[1];
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(inner[0], 0x40);
  EXPECT_EQ(inner[LINK_REPLY_BLOCK_SIZE - 1], 0x40 + LINK_REPLY_BLOCK_SIZE - 1);
  EXPECT_EQ(outer[0], 0x10);
  EXPECT_EQ(outer[LINK_REPLY_BLOCK_SIZE - 1], 0x10 + LINK_REPLY_BLOCK_SIZE - 1);
  EXPECT_EQ(dlg.TakeReplyBlock(), nullptr);  // nothing lent outside a reply
  for (unsigned char* block : kept) std::free(block);
  dlg.DestroyWindow();
}
