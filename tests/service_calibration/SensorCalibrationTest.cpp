// The sensor calibration command: the dialog that fits the board's type, a type that changes while
// a dialog is open, an unknown type and a board that does not answer.
#include <QApplication>
#include <QTimer>

#include "CKtyCalDlg.h"
#include "CTcCalDlg.h"
#include "CalibrationFixture.h"
#include "SensorCalibration.h"
#include "protocol/MemoryMap.h"

namespace {

// Calls action on each modal dialog that opens while the command runs.
class ModalWatch {
 public:
  explicit ModalWatch(std::function<void(QWidget*)> action) : m_action(std::move(action)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      QWidget* w = QApplication::activeModalWidget();
      // Dialogs of the command may reuse one address: tell them apart by class.
      if (w && w->isVisible() && m_last != w->metaObject()->className()) {
        m_last = w->metaObject()->className();
        m_action(w);
      }
    });
    m_timer.start(20);
  }

 private:
  QTimer m_timer;
  std::string m_last;
  std::function<void(QWidget*)> m_action;
};

}  // namespace

TEST_F(CalibrationTest, SensorCalibrationFollowsATypeChangeToTheThermocoupleDialog) {
  StartBoard(FAMILY_RESISTIVE);
  std::vector<std::string> opened;
  ModalWatch watch([&](QWidget* w) {
    if (qobject_cast<CKtyCalDlg*>(w)) {
      opened.push_back("kty");
      m_board->SetWord(EE_SENSOR_TYPE, FAMILY_TC_K);  // the polling notices it
    } else if (auto* tc = qobject_cast<CTcCalDlg*>(w)) {
      opened.push_back("tc");
      tc->EndDialog(0);
    }
  });
  RunSensorCalibration();
  EXPECT_EQ(opened, (std::vector<std::string>{"kty", "tc"}));
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(CalibrationTest, SensorCalibrationRefusesAnUnknownTypeAndASilentBoard) {
  StartBoard(FAMILY_RESISTIVE).SetWord(EE_SENSOR_TYPE, 5);
  RunSensorCalibration();
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].text, Lang("ERRORI", "s8"));
  EXPECT_EQ(m_boxes[0].caption, Lang("ERRORI", "s7"));

  sim::SimFaults faults;
  faults.silent = true;
  m_port->SetFaults(faults);
  RunSensorCalibration();
  ASSERT_EQ(m_boxes.size(), 2u);
  EXPECT_EQ(m_boxes[1].text, Lang("ERRORI", "s15"));
}
