/*
 * Puts a simulated board behind the port name COM1 and opens the program's global serial link on
 * it, so that tests drive real dialogs by clicks and keys. Set-up builds the board, then the port,
 * then the link; tear-down gives the global link its default timing back, since it outlives each
 * test.
 */
#include "MemoryToolsFixture.h"

#include <QLineEdit>
#include <QtTest/QTest>

#include "CLabelControl.h"
#include "LinkGlobals.h"
#include "PictureChecks.h"
#include "TarvionGlobals.h"
#include "TerminalResources.h"
#include "serial/CommTypes.h"
#include "serial/SerialPort.h"
#include "ui/FontForFace.h"

void MemoryToolsFixture::SetUp() {
  TerminalFixture::SetUp();
  RegisterTerminalResources();
  g_programDir = Folder();
  g_configFile = PathOf("ZYL.INI");
  CopyAllLanguageFiles();
  g_languageIndex = 0;
  g_languageFile = PathOf("Tarvion.ITA");
  g_baudRate = 9600;
  g_lcdFont = plat::FontForFace("LcdD", 24);

  m_device = std::make_shared<CutBoard>();
  m_port = std::make_unique<sim::SimPort>(m_device);
  ASSERT_TRUE(m_port->Start());
  ASSERT_TRUE(m_port->LinkAt(PathOf("ports") + "/COM1"));
  // A failed ASSERT inside this helper returns from the helper alone; the set-up goes on after it.
  OpenLink();
  g_deviceLink.SetSendTimeout(600);  // short, yet long enough for a loaded machine
  g_deviceLink.SetSendsPerCommand(2);
}

void MemoryToolsFixture::TearDown() {
  // Pending commands are dropped while the port they were sent to still exists.
  g_deviceLink.CancelPending();
  g_deviceLink.SetSendTimeout(CDeviceLink::kDefaultSendTimeoutMs);
  g_deviceLink.SetSendsPerCommand(CDeviceLink::kDefaultSendsPerCommand);
  TerminalFixture::TearDown();
  m_port.reset();
  m_device.reset();
}

void MemoryToolsFixture::OpenLink() {
  ASSERT_EQ(g_serialLink.AttivaComunicazione(1u, 9600ul, 0, static_cast<unsigned char>(8), MODO_MESSAGGI, nullptr),
            SER_OK);
  ASSERT_EQ(g_serialLink.retHandleCommDevice()->EscapeCommFunction(plat::SETRTS), 0u);
  g_comPort = 1;
}

void MemoryToolsFixture::PutBack() {
  // The assignment destroys the old port before the new one starts and takes the COM1 name. The
  // board object is kept, so its memory survives the change of port.
  m_port = std::make_unique<sim::SimPort>(m_device);
  ASSERT_TRUE(m_port->Start());
  ASSERT_TRUE(m_port->LinkAt(PathOf("ports") + "/COM1"));
}

void MemoryToolsFixture::Silence(bool silent) {
  // Starts from default faults, so a call also clears any other fault set earlier.
  sim::SimFaults faults;
  faults.silent = silent;
  m_port->SetFaults(faults);
}

bool MemoryToolsFixture::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

QString MemoryToolsFixture::Caption(plat::DialogBase* dialog, int id) {
  CLabelControl any;
  any.Attach(dialog->GetControl(id));
  const QString text = any.GetCaption();
  // Lets go of the dialog's control before the local wrapper is destroyed.
  any.Detach();
  return text;
}

void MemoryToolsFixture::Click(plat::DialogBase* dialog, int id) {
  QWidget* button = dialog->GetDlgItem(id);
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

void MemoryToolsFixture::Type(plat::DialogBase* dialog, int id, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(dialog->GetDlgItem(id));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  // Selecting all makes del() empty the whole field. The keys then arrive singly, so "40" passes
  // through "4" and change handlers run for both.
  edit->selectAll();
  edit->del();
  QTest::keyClicks(edit, text);
}

void MemoryToolsFixture::Screenshot(QWidget* dialog, const QString& name) {
  const QImage picture = dialog->grab().toImage();
  EXPECT_TRUE(picture.save(ScreenshotPath(name)));
  // What the picture must show: every button captioned, every text present drawn.
  const QStringList blank = BlankButtons(*dialog, picture), undrawn = UndrawnTexts(*dialog, picture);
  EXPECT_TRUE(blank.isEmpty()) << name.toStdString() << ": " << blank.join("; ").toStdString();
  EXPECT_TRUE(undrawn.isEmpty()) << name.toStdString() << ": " << undrawn.join("; ").toStdString();
}

// Pads to four digits, 42 giving "002A"; a value above FFFF comes out longer, not cut.
QString MemoryToolsFixture::Hex4(unsigned v) { return QString::asprintf("%04X", v); }
