// The single-word dialog and the word read box against the simulated device.
#include <QLineEdit>
#include <QPointer>
#include <QtTest/QTest>

#include "CReadWordDlg.h"
#include "CSetValueDlg.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "MemoryToolsFixture.h"
#include "protocol/CValueCodec.h"

namespace {

class WordDialogsTest : public MemoryToolsFixture {};

// Calls `seen` when a dialog of type T is shown, before any reply can reach it: a box that the
// device answers at once may be gone before a polling timer would find it.
template <typename T>
class ShowSpy : public QObject {
 public:
  explicit ShowSpy(std::function<void(T*)> seen) : m_seen(std::move(seen)) {
    qApp->installEventFilter(this);
  }
  ~ShowSpy() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Show) {
      if (auto* dialog = qobject_cast<T*>(object)) m_seen(dialog);
    }
    return false;
  }

 private:
  std::function<void(T*)> m_seen;
};

TEST_F(WordDialogsTest, ReadWordBoxEndsWithTheWordOr239) {
  struct Case {
    int family;
    bool silent;
    int word;
    int expected;
  };
  for (const Case& c : {Case{FAMILY_TC_J, false, EE_SENSOR_TYPE, 2}, Case{FAMILY_RESISTIVE, false, EE_SENSOR_TYPE, 0},
                        Case{FAMILY_TC_K, true, EE_SENSOR_TYPE, 239}, Case{FAMILY_TC_K, false, 99, 239}}) {
    SCOPED_TRACE(c.expected);
    Device().SetWord(EE_SENSOR_TYPE, static_cast<uint16_t>(c.family));
    Silence(c.silent);
    QString text;
    ShowSpy<CReadWordDlg> shown([&](CReadWordDlg* d) { text = d->GetDlgItemText(CReadWordDlg::IDC_TEXT); });
    WhenModal<CReadWordDlg> keys([&](CReadWordDlg* d) {
      // Enter and Esc cannot end the box with a number that reads as a sensor type.
      QTest::keyClick(d, Qt::Key_Escape);
      QTest::keyClick(d, Qt::Key_Return);
    });
    CReadWordDlg box;
    box.m_wordNumber = c.word;
    EXPECT_EQ(box.DoModal(), c.expected);
    if (c.word == EE_SENSOR_TYPE) {
      EXPECT_EQ(text, "Lettura del tipo di sensore in corso...");
    }
  }
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WordDialogsTest, SetValueKeepsTheWordOnDisplayAndWritesIt) {
  Device().SetWord(EE_THRESHOLD_MIN, 14020);  // -20 as stored
  Device().SetWord(EE_SPARE_40, 77);
  int maxOutstanding = 0;
  WhenModal<CSetValueDlg> steps([&](CSetValueDlg* d) {
    using D = CSetValueDlg;
    EXPECT_TRUE(WaitFor([&] { return Caption(d, D::IDC_CURRENT) == "-20"; }));  // word 0, signed
    Type(d, D::IDC_ADDRESS, "40");  // "4" then "40": two reads, one refresh
    EXPECT_TRUE(WaitFor([&] { return Caption(d, D::IDC_CURRENT) == "77"; }));
    Type(d, D::IDC_NEW, "1234");
    Click(d, D::IDC_WRITE);
    EXPECT_TRUE(WaitFor([&] {
      maxOutstanding = std::max(maxOutstanding, d->ReadsOutstanding());
      return Caption(d, D::IDC_CURRENT) == "1234";
    }));
    // The refresh goes on, one read at a time (the replies need the event loop).
    const int before = Port().Requests();
    EXPECT_TRUE(WaitFor(
        [&] {
          maxOutstanding = std::max(maxOutstanding, d->ReadsOutstanding());
          return Port().Requests() >= before + 3;
        },
        std::chrono::seconds(5)));
    EXPECT_LE(d->ReadsOutstanding(), 1);
    Screenshot(d, "service-set-value.png");
    Click(d, D::IDC_EXIT);
  });
  CSetValueDlg dialog;
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(Device().Word(EE_SPARE_40), 1234);
  EXPECT_LE(maxOutstanding, 1);
  EXPECT_TRUE(m_boxes.empty());
}

// Filling the address field on opening reports a change; the refresh must still go on after the
// first reply, with never more than one read outstanding.
TEST_F(WordDialogsTest, SetValueRefreshGoesOnFromTheFirstReply) {
  Device().SetWord(EE_THRESHOLD_MIN, 14020);
  int maxOutstanding = 0;
  WhenModal<CSetValueDlg> steps([&](CSetValueDlg* d) {
    EXPECT_TRUE(WaitFor([&] { return Caption(d, CSetValueDlg::IDC_CURRENT) == "-20"; }));
    const int before = Port().Requests();
    EXPECT_TRUE(WaitFor(
        [&] {
          maxOutstanding = std::max(maxOutstanding, d->ReadsOutstanding());
          return Port().Requests() >= before + 4;
        },
        std::chrono::seconds(5)));
    Click(d, CSetValueDlg::IDC_EXIT);
  });
  CSetValueDlg dialog;
  EXPECT_EQ(dialog.DoModal(), 1);
  EXPECT_EQ(maxOutstanding, 1);
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(WordDialogsTest, SetValueRefusesOutOfRangeFieldsAndWritesNothing) {
  Device().SetWord(EE_SPARE_40, 77);
  WhenModal<CSetValueDlg> steps([&](CSetValueDlg* d) {
    using D = CSetValueDlg;
    Type(d, D::IDC_ADDRESS, "40");
    EXPECT_TRUE(WaitFor([&] { return Caption(d, D::IDC_CURRENT) == "77"; }));
    Type(d, D::IDC_ADDRESS, "60");  // words 0 to 58 only
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "Immettere un valore integer compreso tra 0 e 58.");
    Type(d, D::IDC_ADDRESS, "40");
    Type(d, D::IDC_NEW, "20000");
    Click(d, D::IDC_WRITE);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, "Immettere un valore integer compreso tra 0 e 16383.");
    QTest::keyClick(d, Qt::Key_Escape);
  });
  CSetValueDlg dialog;
  EXPECT_EQ(dialog.DoModal(), 2);
  EXPECT_EQ(Device().Word(EE_SPARE_40), 77);
}

TEST_F(WordDialogsTest, SetValueOffersRetryAndEndsWithZeroOnCancel) {
  Silence(true);
  int shown = 0;
  plat::SetMessageBoxHook([&](const plat::MessageBoxCall& call) {
    m_boxes.push_back(call);
    // The first failure is retried once the device answers again; the second is given up.
    if (++shown == 1) {
      Silence(false);
      return plat::IDRETRY;
    }
    return plat::IDCANCEL;
  });
  WhenModal<CSetValueDlg> steps([&](CSetValueDlg* d) {
    EXPECT_TRUE(WaitFor([&] { return !Caption(d, CSetValueDlg::IDC_CURRENT).isEmpty(); }));
    Silence(true);
  });
  CSetValueDlg dialog;
  EXPECT_EQ(dialog.DoModal(), 0);
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[0].style, plat::MB_RETRYCANCEL | plat::MB_ICONHAND);
  EXPECT_EQ(m_boxes[0].text, "Il dispositivo non risponde. Controllare il collegamento.");
}

}  // namespace
