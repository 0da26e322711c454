// Opens the launcher's dialog on the X display it is given, drops its port list once the window
// has settled where the window manager (if any) put it, and prints where the X server has the
// field and the list: "field L T R B list L T R B". Run by the window-manager test.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

#include "CKelvastDlg.h"
#include "LauncherResources.h"

namespace {

xcb_connection_t* Connection() {
  return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window's rectangle on the root window, as the server has it.
QRect OnRoot(const QWidget& w) {
  xcb_connection_t* c = Connection();
  const auto id = static_cast<xcb_window_t>(w.winId());
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
  if (g == nullptr) return {};
  const xcb_window_t root = g->root;
  const QSize size(g->width, g->height);
  std::free(g);
  xcb_translate_coordinates_reply_t* t =
      xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
  if (t == nullptr) return {};
  const QRect r(QPoint(t->dst_x, t->dst_y), size);
  std::free(t);
  return r;
}

bool ManagerRunning() {
  xcb_connection_t* c = Connection();
  const char name[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
  if (atom == nullptr || atom->atom == XCB_ATOM_NONE) {
    std::free(atom);
    return false;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_get_property_reply_t* p =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
  std::free(atom);
  const bool running = p != nullptr && xcb_get_property_value_length(p) > 0;
  std::free(p);
  return running;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return 2;
  // KELVAST_EXPECT_WM names the file the window manager's start-up command makes once it handles
  // map requests.
  const QString managerUp = qEnvironmentVariable("KELVAST_EXPECT_WM");
  if (!managerUp.isEmpty() &&
      !QTest::qWaitFor([&] { return QFileInfo::exists(managerUp) && ManagerRunning(); }, 30000))
    return 3;
  RegisterLauncherResources();
  CKelvastDlg dialog;
  if (!dialog.Create()) return 4;
  dialog.KillTimer(CKelvastDlg::kTimerId);  // no port enumeration: the list gets entries of its own
  auto* field = qobject_cast<QComboBox*>(dialog.GetDlgItem(IDC_PORT_LIST));
  if (field == nullptr || !QTest::qWaitForWindowExposed(&dialog, 30000)) return 5;
  // The window settles where it is put.
  QRect last = OnRoot(dialog);
  QElapsedTimer still;
  still.start();
  QElapsedTimer all;
  all.start();
  while (still.elapsed() < 700 && all.elapsed() < 10000) {
    QTest::qWait(50);
    const QRect now = OnRoot(dialog);
    if (now != last) {
      last = now;
      still.restart();
    }
  }
  if (field->count() == 0) field->addItems({"COM1", "COM2", "COM3"});
  field->showPopup();
  QWidget* list = field->view()->window();
  if (!QTest::qWaitForWindowExposed(list, 30000)) return 6;
  QTest::qWait(200);
  const QRect f(OnRoot(dialog).topLeft() + field->mapTo(&dialog, QPoint(0, 0)), field->size());
  const QRect l = OnRoot(*list);
  std::printf("field %d %d %d %d list %d %d %d %d\n", f.left(), f.top(), f.right(), f.bottom(), l.left(), l.top(),
              l.right(), l.bottom());
  field->hidePopup();
  dialog.DestroyWindow();
  return 0;
}
