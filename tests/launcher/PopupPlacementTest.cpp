// The port list drops under its field on a real X display, with a window manager placing the
// caption-less dialog and without one. Runs when Xvfb (xvfb-run) is installed; the managed case
// when openbox is too.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

namespace {

struct Placement {
  bool ok = false;
  QRect field, list;
  QString output;
};

Placement RunProbe(bool withManager) {
  Placement result;
  QTemporaryDir ports, wm;
  QProcess run;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("KELVAST_PORTS", ports.path());
  // openbox takes the screen (and names itself on the root window) before it listens for map
  // requests: a window shown in between is never mapped. It runs its start-up command once it
  // listens and has taken the windows already there; the probe waits for the file that command
  // makes.
  if (withManager) env.insert("KELVAST_EXPECT_WM", wm.filePath("running"));
  else env.remove("KELVAST_EXPECT_WM");
  run.setProcessEnvironment(env);
  const QString probe = QStringLiteral(KELVAST_POPUP_PROBE);
  const QString script =
      withManager ? "openbox --sm-disable --startup \"touch '$KELVAST_EXPECT_WM'\" >/dev/null 2>&1 & wm=$!; "
                    "\"$0\"; rc=$?; kill $wm; exit $rc"
                  : "exec \"$0\"";
  // xvfb-run -a takes the first display number without a lock file from where it starts; two
  // runs that start from the same number at once (other test runs on the machine) can both take
  // it, and the probe then talks to the other run's server. Each run starts from its own number
  // (given before -a, which looks for a free one when it is read).
  const QString start = QString::number(100 + QCoreApplication::applicationPid() % 5000);
  run.start("xvfb-run", {"-n", start, "-a", "-s", "-screen 0 1280x900x24", "sh", "-c", script, probe});
  if (!run.waitForFinished(60000)) {
    run.kill();
    run.waitForFinished();
    result.output = "did not end";
    return result;
  }
  result.output = QString::fromUtf8(run.readAllStandardOutput() + run.readAllStandardError()) +
                  QString("\nexit code %1").arg(run.exitCode());
  for (const QString& line : result.output.split('\n')) {
    const QStringList w = line.split(' ', Qt::SkipEmptyParts);
    if (w.size() != 10 || w[0] != "field" || w[5] != "list") continue;
    result.field = QRect(QPoint(w[1].toInt(), w[2].toInt()), QPoint(w[3].toInt(), w[4].toInt()));
    result.list = QRect(QPoint(w[6].toInt(), w[7].toInt()), QPoint(w[8].toInt(), w[9].toInt()));
    result.ok = run.exitCode() == 0;
  }
  return result;
}

TEST(PopupPlacementTest, PortListOpensAtItsFieldWithAndWithoutAWindowManager) {
  if (QStandardPaths::findExecutable("xvfb-run").isEmpty() || QStandardPaths::findExecutable("Xvfb").isEmpty())
    GTEST_SKIP() << "no Xvfb";
  const bool manager = !QStandardPaths::findExecutable("openbox").isEmpty();
  for (bool withManager : {false, true}) {
    if (withManager && !manager) continue;
    SCOPED_TRACE(withManager ? "under openbox" : "no window manager");
    const Placement p = RunProbe(withManager);
    ASSERT_TRUE(p.ok) << p.output.toStdString();
    // Aligned with the field, and dropped from it: over it or right under it.
    EXPECT_NEAR(p.list.left(), p.field.left(), 2) << p.output.toStdString();
    EXPECT_TRUE(p.list.adjusted(0, -2, 0, 2).intersects(p.field)) << p.output.toStdString();
  }
  if (!manager) GTEST_SKIP() << "no openbox: only the unmanaged case ran";
}

}  // namespace
