#pragma once
// The start-up dialog (template 130): the start picture and the program's name in the LCD font,
// shown while the library link opens. It makes the LCD font, reads the link settings of ZYL.INI,
// opens the configured port (or the first of COM1 to COM4 that opens), raises RTS and gives the
// device four seconds before it ends. Result 1: the link is open with RTS raised; 0: start-up
// failed (the program ends).
#include <QPointer>

#include "CLabelControl.h"
#include "ui/DialogBase.h"

class QFrame;
class QLabel;

class CStartupDlg : public plat::DialogBase {
  Q_OBJECT

 public:
  explicit CStartupDlg(QWidget* parent = nullptr);
  ~CStartupDlg() override;

  // How the build shows the dialog, chosen at start-up. By default the picture is centred in a thin
  // frame above "TARVION Vers 3.0"; otherwise the picture and the name stay where the template
  // puts them, without a frame.
  struct Look {
    QString caption = QStringLiteral("TARVION Vers 3.0");
    bool centredInFrame = true;
  };
  static void SetLook(const Look& look);

 protected:
  bool OnInitDialog() override;
  void OnTimer(int id) override;
  void OnDestroy() override;

 private:
  void CreateNameLabel();
  void LayOut();
  bool OpenLink();  // steps up to a port that opened; false when none did (message shown)
  int m_configuredPort = 0;
  CLabelControl m_name;
  QPointer<QLabel> m_plainName;  // stands in while the Forms label is not registered yet
  QPointer<QFrame> m_border;
};
