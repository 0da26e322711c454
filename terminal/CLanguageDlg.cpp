/*
 * Lets the user pick one of five languages by an animated flag or a button, and switches the
 * running program to it. The constructor registers the bitmaps and the template, OnInitDialog sets
 * the texts and starts the timer, and each tick shows the next flag frame. Flag and button clicks
 * both end in ChooseLanguage, which changes g_languageFile and g_languageIndex before it ends the
 * dialog. CloseDown stops the timer and releases the pictures on the way out.
 */
#include "CLanguageDlg.h"

#include <QLabel>
#include <QMouseEvent>

#include "CCommandButton.h"
#include "CTarvionApp.h"
#include "LanguageText.h"
#include "ResourceIds.h"
#include "TarvionGlobals.h"
#include "fs/FileSystem.h"
#include "profile/PrivateProfile.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"

namespace {

constexpr int32_t kClick = -600;
constexpr size_t kTextSize = 200;
constexpr const char* kTextDefault = "()----()";

// A row's position in kFlags is also the first index into m_bitmaps, and OnTimer walks both with
// the same counter, so the table must have kFlagCount rows.
struct FlagEntry {
  int control;
  int language;  // index into kLanguages
  const FlagFrameIds* frames;
};

// The click test order.
constexpr FlagEntry kFlags[] = {
    {CLanguageDlg::IDC_FLAG_FRA, 2, &kFrenchFlagFrames},
    {CLanguageDlg::IDC_FLAG_TED, 3, &kGermanFlagFrames},
    {CLanguageDlg::IDC_FLAG_ITA, 0, &kItalianFlagFrames},
    {CLanguageDlg::IDC_FLAG_SPA, 4, &kSpanishFlagFrames},
    {CLanguageDlg::IDC_FLAG_ING, 1, &kEnglishFlagFrames},
};

struct ButtonEntry {
  int control;
  const char* key;
  int language;  // -1: cancel
  const char* design;
};

// One table serves both directions: OnInitDialog takes each caption's key from it, and
// OnControlEvent looks up the clicked control in it.
constexpr ButtonEntry kButtons[] = {
    {CLanguageDlg::IDC_ITALIAN, "s4", 0, "ITALIANO"}, {CLanguageDlg::IDC_ENGLISH, "s6", 1, "INGLESE"},
    {CLanguageDlg::IDC_SPANISH, "s5", 4, "SPAGNOLO"}, {CLanguageDlg::IDC_FRENCH, "s2", 2, "FRANCESE"},
    {CLanguageDlg::IDC_GERMAN, "s3", 3, "TEDESCO"},   {CLanguageDlg::IDC_CANCEL, "s7", -1, "ANNULLA"},
};

}  // namespace

CLanguageDlg::CLanguageDlg(QWidget* parent) : plat::DialogBase(IDD_LANGUAGE, parent) {
  RegisterFlagBitmaps();
  RegisterTemplate();
}

CLanguageDlg::~CLanguageDlg() = default;

void CLanguageDlg::RegisterTemplate() {
  // Columns: Italian, English, Spanish, French, German; the flags above their buttons.
  struct Column {
    int flag;
    int firstFrame;
    int button;
  };
  const Column columns[] = {
      {IDC_FLAG_ITA, kItalianFlagFrames[0], IDC_ITALIAN}, {IDC_FLAG_ING, kEnglishFlagFrames[0], IDC_ENGLISH},
      {IDC_FLAG_SPA, kSpanishFlagFrames[0], IDC_SPANISH}, {IDC_FLAG_FRA, kFrenchFlagFrames[0], IDC_FRENCH},
      {IDC_FLAG_TED, kGermanFlagFrames[0], IDC_GERMAN},
  };
  plat::DialogTemplate t;
  t.caption = QStringLiteral("Selezione lingua");
  t.width = 310;
  t.height = 96;
  // Columns start 60 units apart, at 7, 67, 127, 187 and 247. A button is 58 wide, which leaves a
  // gap of 2, and the flag, 48 wide, is centred above it by the offset of 5. The cancel button at
  // 126 is centred in the width of 310: 126 + 29 = 155.
  int x = 7;
  for (const Column& c : columns) {
    plat::DialogItem flag;
    flag.kind = plat::ItemClass::Picture;
    flag.id = c.flag;
    flag.text = QString::number(c.firstFrame);
    flag.rect = QRect(x + 5, 7, 48, 34);
    t.items.push_back(flag);
    plat::DialogItem button;
    button.kind = plat::ItemClass::ActiveX;
    button.id = c.button;
    button.clsid = CCommandButton::kClsid;
    button.rect = QRect(x, 48, 58, 16);
    t.items.push_back(button);
    x += 60;
  }
  plat::DialogItem cancel;
  cancel.kind = plat::ItemClass::ActiveX;
  cancel.id = IDC_CANCEL;
  cancel.clsid = CCommandButton::kClsid;
  cancel.rect = QRect(126, 73, 58, 16);
  t.items.push_back(cancel);
  plat::Resources::RegisterDialog(IDD_LANGUAGE, t);
}

bool CLanguageDlg::OnInitDialog() {
  plat::DialogBase::OnInitDialog();
  // The dialog's own background is grey.
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(192, 192, 192));
  grey.setColor(QPalette::WindowText, Qt::black);
  setPalette(grey);
  setAutoFillBackground(true);

  SetWindowText(LanguageText("SELEZIONE_LINGUA", "s1", kTextDefault, kTextSize));
  for (const ButtonEntry& b : kButtons) {
    CCommandButton button;
    button.Attach(GetControl(b.control));
    button.SetCaption(LanguageText("SELEZIONE_LINGUA", b.key, kTextDefault, kTextSize));
    button.Detach();
  }

  // Frames and counters start afresh together. If m_allLoaded stayed true from an earlier run,
  // OnTimer would skip loading and show the empty pixmaps.
  for (auto& frames : m_bitmaps) {
    for (QPixmap& pixmap : frames) pixmap = QPixmap();
  }
  m_frame = 0;
  m_loadedFrames = 0;
  m_allLoaded = false;
  SetTimer(TIMER_FLAGS, kFlagPeriodMs);
  return true;
}

void CLanguageDlg::OnTimer(int id) {
  if (id != TIMER_FLAGS) return;
  // The timer is stopped while the frame is loaded and drawn and is started again at the end, so
  // the period counts from the end of the work and slow loading cannot pile up ticks.
  KillTimer(TIMER_FLAGS);
  // Loading is spread over the first round: each tick loads one frame for every flag. After the
  // last frame, later rounds only reuse the stored pixmaps.
  if (!m_allLoaded) {
    for (int f = 0; f < kFlagCount; ++f) {
      m_bitmaps[f][m_frame] = QPixmap::fromImage(plat::Resources::LoadBitmap((*kFlags[f].frames)[m_frame]));
    }
    m_loadedFrames = m_frame + 1;
    if (m_frame == kFlagFrameCount - 1) m_allLoaded = true;
  }
  for (int f = 0; f < kFlagCount; ++f) {
    if (auto* picture = qobject_cast<QLabel*>(GetDlgItem(kFlags[f].control))) {
      picture->setPixmap(m_bitmaps[f][m_frame]);
    }
  }
  m_frame = (m_frame + 1) % kFlagFrameCount;
  SetTimer(TIMER_FLAGS, kFlagPeriodMs);
}

// Can run more than once, since OnDestroy calls it as well as the paths that end the dialog; a
// second call finds pixmaps that are already null. The timer goes first because a later tick would
// show those empty pictures.
void CLanguageDlg::CloseDown() {
  KillTimer(TIMER_FLAGS);
  for (auto& frames : m_bitmaps) {
    for (QPixmap& pixmap : frames) pixmap = QPixmap();
  }
}

void CLanguageDlg::ChooseLanguage(int index) {
  if (index < 0 || index >= kLanguageCount) return;
  const LanguageEntry& language = kLanguages[index];
  // Choosing the language already in use writes nothing and ends with the same result as cancel.
  if (language.index == g_languageIndex) {
    CloseDown();
    EndDialog(0);
    return;
  }
  // A failed write only brings up the box. The language still changes for the running program and
  // the dialog ends with 1, but the choice has not been stored.
  if (!plat::WritePrivateProfileString("CONFIGURAZIONE", "lingua", language.code, g_configFile)) {
    plat::MessageBox(this, QStringLiteral("Impossibile effettuare modifiche sul file INI"), QStringLiteral("Errore"),
                     plat::MB_OK);
  }
  // Both globals are set before the calls below, so that whatever reads them from here on finds
  // the new language.
  g_languageFile = plat::JoinPath(g_programDir, language.fileName);
  g_languageIndex = language.index;
  CTarvionApp::UseLanguageForStandardTexts();
  WarnIfNotRegularFile(this, g_languageFile, language.index);
  CloseDown();
  EndDialog(1);
}

void CLanguageDlg::OnControlEvent(int id, int32_t dispid) {
  if (dispid != kClick) return;
  for (const ButtonEntry& b : kButtons) {
    if (b.control != id) continue;
    if (b.language < 0) {
      OnCancel();
    } else {
      ChooseLanguage(b.language);
    }
    return;
  }
}

// The flags are plain labels, so their clicks are found by position. The event position and
// geometry() are both in the dialog's coordinates, which holds while the labels are its direct
// children.
void CLanguageDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    for (const FlagEntry& flag : kFlags) {
      QWidget* picture = GetDlgItem(flag.control);
      if (picture == nullptr) continue;
      const QRect r = picture->geometry();
      // Strictly inside: a click on the border line selects nothing.
      if (at.x() > r.left() && at.x() < r.right() && at.y() > r.top() && at.y() < r.bottom()) {
        ChooseLanguage(flag.language);
        break;
      }
    }
  }
  plat::DialogBase::mouseReleaseEvent(event);
}

void CLanguageDlg::OnCancel() {
  CloseDown();
  EndDialog(0);
}

void CLanguageDlg::OnClose() { OnCancel(); }

void CLanguageDlg::OnDestroy() { CloseDown(); }
