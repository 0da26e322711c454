// EnsureLibraryLink, which every device dialog calls before its first command.
#include <cstdlib>
#include <mutex>

#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "protocol/CommandCodes.h"

namespace {

// A reply window that keeps the codes of what arrives.
class ReplyCodes : public plat::MessageTarget {
 public:
  bool Post(uint32_t, uintptr_t wParam, intptr_t lParam, Dropper) override {
    std::free(reinterpret_cast<void*>(lParam));
    std::lock_guard lock(m_mutex);
    m_codes.push_back(wParam);
    return true;
  }
  std::vector<uintptr_t> Codes() const {
    std::lock_guard lock(m_mutex);
    return m_codes;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<uintptr_t> m_codes;
};

void ReadSensorType(const std::shared_ptr<ReplyCodes>& window) {
  g_serialLink.InsON();
  g_deviceLink.SendCommand(CMD_EE_READ, window, 58, 0);
  g_serialLink.InsOFF();
}

}  // namespace

TEST_F(LiveDisplayTest, EnsureLibraryLinkOpensAClosedLinkOnce) {
  StartKelvastD();
  const size_t raised = m_watch.RtsTimes().size();
  ASSERT_FALSE(g_serialLink.IsActive());
  EXPECT_TRUE(EnsureLibraryLink());
  EXPECT_TRUE(g_serialLink.IsActive());
  EXPECT_EQ(m_watch.RtsTimes().size(), raised + 1);

  auto window = std::make_shared<ReplyCodes>();
  ReadSensorType(window);
  ASSERT_TRUE(WaitFor([&] { return window->Codes().size() == 1; }));
  EXPECT_EQ(window->Codes()[0], CMD_EE_READ);

  // An open link is kept as it is.
  EXPECT_TRUE(EnsureLibraryLink());
  EXPECT_EQ(m_watch.RtsTimes().size(), raised + 1);
}

TEST_F(LiveDisplayTest, CommandsFailAtOnceWhenTheLinkCannotBeOpened) {
  g_deviceLink.SetSendTimeout(CDeviceLink::kDefaultSendTimeoutMs);  // four sends would take 12 s
  EXPECT_FALSE(EnsureLibraryLink());                                // nothing on COM1
  auto window = std::make_shared<ReplyCodes>();
  ReadSensorType(window);
  ASSERT_TRUE(WaitFor([&] { return !window->Codes().empty(); }, 1000));
  EXPECT_EQ(window->Codes()[0], LINK_REPLY_FAILED);
}

TEST_F(LiveDisplayTest, AfterAHangUpTheNextDialogReopensTheLinkAndIsAnswered) {
  StartKelvastD();
  ASSERT_TRUE(EnsureLibraryLink());
  auto first = std::make_shared<ReplyCodes>();
  ReadSensorType(first);
  ASSERT_TRUE(WaitFor([&] { return first->Codes().size() == 1; }));
  ASSERT_EQ(first->Codes()[0], CMD_EE_READ);

  // The device goes away and comes back on the same port.
  Port().Stop();
  ASSERT_TRUE(WaitFor([] { return g_serialLink.HasHungUp(); }));
  StartKelvastD();
  const size_t raised = m_watch.RtsTimes().size();

  EXPECT_TRUE(EnsureLibraryLink());
  EXPECT_EQ(m_watch.RtsTimes().size(), raised + 1);  // reopened, with the device's waits
  auto next = std::make_shared<ReplyCodes>();
  ReadSensorType(next);
  ASSERT_TRUE(WaitFor([&] { return next->Codes().size() == 1; }));
  EXPECT_EQ(next->Codes()[0], CMD_EE_READ);
}
