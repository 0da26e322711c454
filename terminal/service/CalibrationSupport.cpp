#include "CalibrationSupport.h"

#include "CCommandButton.h"
#include "CFormsControl.h"
#include "CLabelControl.h"
#include "CRedmark.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "ProductionSupport.h"
#include "TarvionGlobals.h"
#include "protocol/CommandCodes.h"
#include "ui/DialogBase.h"


namespace calib {

void SetFormsCaption(plat::DialogBase& dialog, int id, const QString& text, bool systemColours) {
  CLabelControl control;  // caption and colours are common to labels and buttons
  control.Attach(dialog.GetControl(id));
  control.SetCaption(text);
  if (systemColours) {
    control.SetBackColor(CFormsControl::kBtnFace);
    control.SetForeColor(CFormsControl::kBtnText);
  }
}

QString FormsCaption(plat::DialogBase& dialog, int id) {
  CLabelControl control;
  control.Attach(dialog.GetControl(id));
  return control.GetCaption();
}

void SetFormsEnabled(plat::DialogBase& dialog, int id, bool enabled) {
  CLabelControl control;
  control.Attach(dialog.GetControl(id));
  control.SetEnabled(enabled);
}

void SetLcdFont(plat::DialogBase& dialog, int id) {
  if (!g_lcdFont) return;
  CLabelControl control;
  control.Attach(dialog.GetControl(id));
  control.SetFont(*g_lcdFont);
}

void SetLcdField(plat::DialogBase& dialog, int id, uint32_t green) {
  CLabelControl control;
  control.Attach(dialog.GetControl(id));
  if (g_lcdFont) control.SetFont(*g_lcdFont);
  control.SetBackColor(0x000000);
  control.SetForeColor(green);
  control.SetTextAlign(CLabelControl::kAlignRight);
}

bool ParseCount(const QString& text, long& count) {
  bool ok = false;
  const long v = text.trimmed().toLong(&ok, 10);
  if (!ok) return false;
  count = v;
  return true;
}

void ShowWriteRefusal(plat::DialogBase& dialog, const char* key, const QString& arg) {
  ShowWriteRefusal(dialog, key, QStringList{arg});
}

void ShowWriteRefusal(plat::DialogBase& dialog, const char* key, const QStringList& args) {
  const QString text = production::WithArgs(LanguageText("CONTROLLO_SCRITTURA", key, "", 1000), args);
  dialog.MessageBox(text, LanguageText("ERRORI", "S9", "", 200), plat::MB_ICONEXCLAMATION);
}

int AskRetryAfterFailure(plat::DialogBase& dialog, bool batchCut) {
  QString text = LanguageText("ERRORI", "s13", "", 200);
  if (batchCut) text += QLatin1Char('\n') + LanguageText("CONTROLLO_SCRITTURA", "s5", "", 400);
  return dialog.MessageBox(text, QString(), plat::MB_RETRYCANCEL | plat::MB_ICONHAND);
}

plat::DialogItem FormsLabelItem(int id, int x, int y, int w, int h) {
  return plat::ActiveXItem(CLabelControl::kClsid, id, QRect(x, y, w, h), plat::WS_TABSTOP);
}

plat::DialogItem FormsButtonItem(int id, int x, int y, int w, int h) {
  return plat::ActiveXItem(CCommandButton::kClsid, id, QRect(x, y, w, h), plat::WS_TABSTOP);
}

plat::DialogItem LampItem(int id, int x, int y, int w, int h) {
  return plat::ActiveXItem(CRedmark::kClsid, id, QRect(x, y, w, h), plat::WS_TABSTOP);
}

plat::DialogItem EditItem(int id, int x, int y, int w, int h) {
  return plat::TemplateItem(plat::ItemClass::Edit, id, QRect(x, y, w, h),
                            plat::WS_TABSTOP | plat::WS_BORDER | plat::ES_RIGHT);
}

plat::DialogItem RadioItem(int id, const char* text, int x, int y, int w, int h, bool groupStart) {
  return plat::TemplateItem(plat::ItemClass::RadioButton, id, QString::fromUtf8(text), QRect(x, y, w, h),
                            plat::WS_TABSTOP | (groupStart ? plat::WS_GROUP : 0u));
}

plat::DialogItem ProgressItem(int id, int x, int y, int w, int h) {
  return plat::TemplateItem(plat::ItemClass::Progress, id, QRect(x, y, w, h));
}

}  // namespace calib
