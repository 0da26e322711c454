#pragma once
// The language dialog (template 133): five waving flags and six buttons. A flag or a language
// button writes the language code into ZYL.INI, points g_languageFile at that language's file and
// ends the dialog with 1 (0 when the language was already in use); the cancel button and the close
// box end it with 0. Dialogs opened afterwards read the new language.
#include <QPixmap>
#include <array>

#include "FlagBitmaps.h"
#include "ui/DialogBase.h"

class CLanguageDlg : public plat::DialogBase {
  Q_OBJECT

 public:
  static constexpr int IDC_FLAG_ITA = 1019;
  static constexpr int IDC_FLAG_ING = 1020;
  static constexpr int IDC_FLAG_SPA = 1021;
  static constexpr int IDC_FLAG_FRA = 1022;
  static constexpr int IDC_FLAG_TED = 1023;
  static constexpr int IDC_ITALIAN = 1024;
  static constexpr int IDC_ENGLISH = 1025;
  static constexpr int IDC_SPANISH = 1026;
  static constexpr int IDC_FRENCH = 1027;
  static constexpr int IDC_GERMAN = 1028;
  static constexpr int IDC_CANCEL = 1029;
  static constexpr int TIMER_FLAGS = 10;
  static constexpr int kFlagPeriodMs = 80;

  explicit CLanguageDlg(QWidget* parent = nullptr);
  ~CLanguageDlg() override;

  static void RegisterTemplate();

  // Chooses language index 0 to 4 as a flag or a button does.
  void ChooseLanguage(int index);
  // Frames loaded so far, for each flag.
  int LoadedFrames() const { return m_loadedFrames; }

 protected:
  bool OnInitDialog() override;
  void OnTimer(int id) override;
  void OnClose() override;
  void OnOK() override {}
  void OnCancel() override;
  void OnControlEvent(int id, int32_t dispid) override;
  void OnDestroy() override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CloseDown();

  // Flags in the order a click is tested: French, German, Italian, Spanish, English.
  static constexpr int kFlagCount = 5;
  std::array<std::array<QPixmap, kFlagFrameCount>, kFlagCount> m_bitmaps;
  int m_frame = 0;
  int m_loadedFrames = 0;
  bool m_allLoaded = false;
};
