// The README's demo on an X server of its own, as a user runs it: scripts/run --demo starts the
// launcher; "Auto" (Esc) finds the simulated Kelvast(D) and hands over to Tarvion, and the launcher
// ends. The demo keeps its devices and its folder for Tarvion: File > Temperatures Display shows the
// device's temperature and follows it. Once Tarvion has ended (here with its display), the demo
// ends and removes its folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "PictureChecks.h"
#include "TerminalOnScreen.h"
#include "XvfbServer.h"
#include "profile/PrivateProfile.h"

namespace {

// The demo script; should the test end early, it is told to stop (it then stops its devices and
// removes its folder) and, failing that, killed.
struct DemoScript {
  QProcess process;
  ~DemoScript() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(20000)) {
      process.kill();
      process.waitForFinished(10000);
    }
  }
};

// The launcher's port field, in the middle of its row of buttons, holds a port's name once the
// ports are listed: dark text on the field's light ground. A window not yet drawn shows neither.
bool PortsListed(const QImage& picture, const QRect& launcher) {
  const QRect field(launcher.left() + launcher.width() * 32 / 100, launcher.top() + launcher.height() * 72 / 100,
                    launcher.width() * 28 / 100, launcher.height() * 7 / 100);
  const int pixels = field.width() * field.height();
  return PixelsNear(picture, field, Qt::white, 120) > pixels / 2 && PixelsNear(picture, field, Qt::black, 150) > 10;
}

TEST(DemoHandover, AutoHandsOverToTarvionWhoseLiveDisplayShowsTheDevice) {
  if (!XvfbServer::Available()) GTEST_SKIP() << "no Xvfb";
  XvfbServer server;
  QString error;
  ASSERT_TRUE(server.Start(error)) << error.toStdString();

  DemoScript script;
  QProcess& demo = script.process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", server.Display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("KELVAST_NO_BUILD", "1");
  env.insert("BUILD_DIR", KELVAST_BUILD_DIR);
  demo.setProcessEnvironment(env);
  demo.setProcessChannelMode(QProcess::MergedChannels);
  demo.start("bash", {QString(KELVAST_SOURCE_DIR) + "/scripts/run", "--demo"});
  ASSERT_TRUE(demo.waitForStarted(10000));
  QString output;
  // What the script printed so far (the test runs no event loop that would collect it).
  auto readOutput = [&] {
    while (demo.waitForReadyRead(200)) output += QString::fromLocal8Bit(demo.readAll());
    output += QString::fromLocal8Bit(demo.readAll());
  };

  const uint32_t launcher = server.WaitForWindow("Kelvast", 60000);
  ASSERT_NE(launcher, 0u) << "no launcher: " << (readOutput(), output.toStdString());
  ASSERT_TRUE(server.WaitForPicture([&](const QImage& p) { return PortsListed(p, server.Geometry(launcher)); },
                                    30000))
      << "the launcher listed no port";
  readOutput();
  const QRegularExpressionMatch control = QRegularExpression("> (\\S+)/sim-d\\.ctl").match(output);
  ASSERT_TRUE(control.hasMatch()) << output.toStdString();
  const QString work = control.captured(1);
  ASSERT_TRUE(server.PressKey(launcher, XvfbServer::kEscape));  // "Auto"

  TerminalOnScreen screen(server);
  const uint32_t frame = screen.WaitForFrame(120000);
  if (frame == 0) {
    QDir().mkpath(KELVAST_SCREENSHOT_DIR);
    server.Grab().save(QString(KELVAST_SCREENSHOT_DIR) + "/demo-handover-no-tarvion.png");
  }
  ASSERT_NE(frame, 0u) << "Tarvion did not come (see demo-handover-no-tarvion.png): "
                       << (readOutput(), output.toStdString());
  EXPECT_EQ(server.FindWindow("Kelvast"), 0u) << "the launcher did not end";
  const QString caption = QString::fromStdString(
      plat::GetPrivateProfileString("VIS_TEMP", "S1", "", 100, (work + "/bin/Tarvion.ITA").toStdString()));
  const uint32_t display = screen.OpenLiveDisplay(frame, caption, 60000);
  ASSERT_NE(display, 0u) << "the live display did not open";

  QImage shot;
  double match = 0;
  const bool shown = screen.WaitForReading(display, "21.5", 60000, &shot, &match);
  const QString path = QString(KELVAST_SCREENSHOT_DIR) + "/demo-handover.png";
  QDir().mkpath(KELVAST_SCREENSHOT_DIR);
  EXPECT_TRUE(shot.save(path));
  EXPECT_TRUE(shown) << "the live display does not show 21.5 (match " << match << "), see " << path.toStdString();
  // The device keeps running for Tarvion: a new temperature reaches the display.
  QFile ctl(work + "/sim-d.ctl");
  ASSERT_TRUE(ctl.open(QIODevice::WriteOnly | QIODevice::Append));
  ctl.write("temp 25.0\n");
  ctl.close();
  EXPECT_TRUE(screen.WaitForReading(display, "25.0", 60000, nullptr, &match)) << "match " << match;
  EXPECT_EQ(demo.state(), QProcess::Running);
  EXPECT_TRUE(QDir(work + "/bin").exists());

  // Tarvion ends with its display; then the demo ends and takes its folder with it.
  server.Kill();
  EXPECT_TRUE(demo.waitForFinished(60000));
  readOutput();
  EXPECT_EQ(demo.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(demo.exitCode(), 0) << output.toStdString();
  EXPECT_FALSE(QDir(work).exists());
}

}  // namespace
