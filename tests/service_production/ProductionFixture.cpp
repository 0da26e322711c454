/*
 * Gives the production tests a simulated board, a program folder and a way to act on dialogs that
 * block their caller. SetUp writes the files and points the globals at them; AttachBoard then
 * starts a simulated port, links it as COM1 and opens g_serialLink on it, so it has to run before
 * Port() or Board() is used. A ModalScript is built before DoModal and polls from the event loop
 * that the dialog runs.
 */
#include "ProductionFixture.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QtTest/QTest>

#include "LinkGlobals.h"
#include "PictureChecks.h"
#include "TarvionGlobals.h"
#include "TerminalResources.h"
#include "profile/PrivateProfile.h"
#include "serial/SerialPort.h"

ModalScript::ModalScript() {
  QObject::connect(&m_timer, &QTimer::timeout, [this] {
    if (m_next >= m_steps.size()) return;
    QWidget* w = QApplication::activeModalWidget();
    // m_last keeps a dialog that is still open from also answering the next step when both steps
    // want the same type.
    if (w == nullptr || !w->isVisible() || w == m_last) return;
    // A step returns false for a dialog of another type and stays current, so the next tick tries
    // it again.
    if (m_steps[m_next](w)) {
      m_last = w;
      ++m_next;
    }
  });
  m_timer.start(10);
}

void ProductionFixture::SetUp() {
  TerminalFixture::SetUp();
  RegisterTerminalResources();
  CopyLanguageFile("ITA");
  WriteConfig(
      "[CONFIGURAZIONE]\nlingua=ITA\nporta_com=COM1\nBAUDRATE=9600\n"
      "[VALORI_DEFAULT]\nKTY_DEFAULT_TEMP_LOW=20\nKTY_DEFAULT_TEMP_HIGH=100\n"
      "KTY_DEFAULT_CONT_LOW=1200\nKTY_DEFAULT_CONT_HIGH=3400\n");
  g_programDir = Folder();
  g_configFile = PathOf("ZYL.INI");
  g_languageFile = PathOf("Tarvion.ITA");
  g_baudRate = 9600;
}

void ProductionFixture::TearDown() {
  g_deviceLink.CancelPending();
  // g_deviceLink outlives the test, so shortened time-outs would otherwise carry over into the
  // next one.
  g_deviceLink.SetSendTimeout(CDeviceLink::kDefaultSendTimeoutMs);
  g_deviceLink.SetSendsPerCommand(CDeviceLink::kDefaultSendsPerCommand);
  TerminalFixture::TearDown();
  m_port.reset();
}

void ProductionFixture::AttachBoard(int family) { AttachBoard(std::make_shared<sim::SimKelvastD>(family)); }

void ProductionFixture::AttachBoard(std::shared_ptr<sim::SimKelvastD> board) {
  // The link is closed first, while the port it was opened on still exists.
  g_serialLink.DisattivaComunicazione();
  m_port.reset();
  m_board = std::move(board);
  m_port = std::make_unique<sim::SimPort>(m_board);
  ASSERT_TRUE(m_port->Start());
  ASSERT_TRUE(m_port->LinkAt(PathOf("ports") + "/COM1"));
  ASSERT_EQ(g_serialLink.AttivaComunicazione(1u, 9600ul, 0, static_cast<unsigned char>(8), MODO_MESSAGGI, nullptr),
            SER_OK);
  ASSERT_EQ(g_serialLink.retHandleCommDevice()->EscapeCommFunction(plat::SETRTS), 0u);
  g_comPort = 1;
}

void ProductionFixture::PutBack() {
  m_port = std::make_unique<sim::SimPort>(m_board);
  ASSERT_TRUE(m_port->Start());
  ASSERT_TRUE(m_port->LinkAt(PathOf("ports") + "/COM1"));
}

void ProductionFixture::ShortenLinkTimeouts() {
  g_deviceLink.SetSendTimeout(600);  // short, yet long enough for a loaded machine
  g_deviceLink.SetSendsPerCommand(2);
}

std::string ProductionFixture::Lot(const char* key) const {
  // The default tells a missing key apart from a stored 0.
  return plat::GetPrivateProfileString("INIT_CICLO_TARATURA", key, "<none>", 200, g_languageFile);
}

void ProductionFixture::SetLot(const char* key, const std::string& value) const {
  ASSERT_TRUE(plat::WritePrivateProfileString("INIT_CICLO_TARATURA", key, value.c_str(), g_languageFile));
}

void ProductionFixture::Click(plat::DialogBase* dialog, int id) {
  auto* button = qobject_cast<QPushButton*>(dialog->GetDlgItem(id));
  ASSERT_NE(button, nullptr) << id;
  // click() does nothing on a disabled button, so a caller has to wait until it is enabled.
  button->click();
}

void ProductionFixture::SetText(plat::DialogBase* dialog, int id, const QString& text) {
  dialog->SetDlgItemText(id, text);
}

void ProductionFixture::Screenshot(QWidget* dialog, const QString& name) {
  const QImage picture = dialog->grab().toImage();
  EXPECT_TRUE(picture.save(ScreenshotPath(name)));
  // What the picture must show: every button captioned, every text present drawn.
  const QStringList blank = BlankButtons(*dialog, picture), undrawn = UndrawnTexts(*dialog, picture);
  EXPECT_TRUE(blank.isEmpty()) << name.toStdString() << ": " << blank.join("; ").toStdString();
  EXPECT_TRUE(undrawn.isEmpty()) << name.toStdString() << ": " << undrawn.join("; ").toStdString();
}

std::vector<QString> ProductionFixture::BoxTexts() const {
  std::vector<QString> texts;
  for (const auto& box : m_boxes) texts.push_back(box.text);
  return texts;
}

bool WaitFor(const std::function<bool()>& cond, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  // The condition is tested before the clock, so one that already holds returns true even with a
  // zero time-out; qWait keeps events running, which dialogs and timers need to make progress.
  while (!cond()) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(10);
  }
  return true;
}
