/*
 * Moves values between dialog controls and members, one DDX call per field, with a DDV check after
 * it where a range applies. Each DDX call first records its control in the DataExchange, and when
 * saving leaves an undo step in m_restoreLast. The DDV check relies on both, so it must directly
 * follow the DDX call of its own field. A failure shows a message and leaves through an exception,
 * so nothing after it in DoDataExchange runs.
 */
#include "ui/DataExchange.h"

#include <QLineEdit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "ui/DialogBase.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"

namespace plat {
namespace {

void failWith(DataExchange& dx, const QString& text) {
  MessageBox(dx.m_pDlgWnd, text, QString(), MB_OK | MB_ICONEXCLAMATION);
  dx.Fail();
}

void failWith(DataExchange& dx, int stringId) { failWith(dx, Resources::LoadString(stringId)); }

void failRange(DataExchange& dx, int stringId, const QString& lo, const QString& hi) {
  // The member already holds the refused value, so it is put back before the message box opens and
  // before Fail throws.
  if (dx.m_restoreLast) dx.m_restoreLast();
  failWith(dx, Resources::LoadString(stringId).arg(lo, hi));
}

// The text must be one number, with nothing but white space around it.
bool onlySpaceAfter(const char* end) {
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  return *end == '\0';
}

bool parseLong(const QByteArray& text, long long& out) {
  const char* begin = text.constData();
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  out = std::strtoll(begin, &end, 10);
  return end != begin && errno == 0 && onlySpaceAfter(end);
}

QString format(const char* pattern, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, pattern, value);
  return QString::fromLatin1(buf);
}

}  // namespace

void DataExchange::PrepareCtrl(int id) {
  // The undo step of the field before must go, or a failing check on this one would reset the
  // wrong member.
  m_restoreLast = nullptr;
  m_idLastControl = id;
  m_bEditLastControl = false;
}

void DataExchange::PrepareEditCtrl(int id) {
  m_restoreLast = nullptr;
  m_idLastControl = id;
  m_bEditLastControl = true;
}

void DataExchange::Fail() {
  if (m_pDlgWnd != nullptr && m_bSaveAndValidate) {
    if (QWidget* w = m_pDlgWnd->GetDlgItem(m_idLastControl)) {
      w->setFocus();
      if (auto* edit = qobject_cast<QLineEdit*>(w); edit != nullptr && m_bEditLastControl) edit->selectAll();
    }
  }
  // The throw unwinds DoDataExchange, so callers of failWith need no return after it.
  throw Failure{};
}

void DDX_Text(DataExchange& dx, int id, int& value) {
  dx.PrepareEditCtrl(id);
  if (!dx.m_bSaveAndValidate) {
    dx.m_pDlgWnd->SetDlgItemText(id, QString::number(value));
    return;
  }
  long long v = 0;
  // Parsing in 64 bits lets 2147483648 be read correctly and then refused as above INT_MAX.
  if (!parseLong(dx.m_pDlgWnd->GetDlgItemText(id).toLatin1(), v) || v < INT_MIN || v > INT_MAX) {
    failWith(dx, AFX_IDP_PARSE_INT);
  }
  dx.m_restoreLast = [&value, old = value] { value = old; };
  value = static_cast<int>(v);
}

void DDX_Text(DataExchange& dx, int id, unsigned& value) {
  dx.PrepareEditCtrl(id);
  if (!dx.m_bSaveAndValidate) {
    dx.m_pDlgWnd->SetDlgItemText(id, QString::number(value));
    return;
  }
  // Trimmed first so that the sign test sees a minus behind blanks; "-0" is refused too, though
  // its value would fit.
  const QByteArray text = dx.m_pDlgWnd->GetDlgItemText(id).trimmed().toLatin1();
  long long v = 0;
  // A minus sign is refused outright rather than wrapped into a huge value.
  if (text.startsWith('-') || !parseLong(text, v) || v < 0 || v > static_cast<long long>(UINT_MAX)) {
    failWith(dx, AFX_IDP_PARSE_UINT);
  }
  dx.m_restoreLast = [&value, old = value] { value = old; };
  value = static_cast<unsigned>(v);
}

void DDX_Text(DataExchange& dx, int id, double& value) {
  dx.PrepareEditCtrl(id);
  if (!dx.m_bSaveAndValidate) {
    dx.m_pDlgWnd->SetDlgItemText(id, format("%.15g", value));
    return;
  }
  const QByteArray text = dx.m_pDlgWnd->GetDlgItemText(id).toLatin1();
  const char* begin = text.constData();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  // strtod leaves end at begin when it finds no number, which covers an empty field.
  if (end == begin || !onlySpaceAfter(end)) failWith(dx, AFX_IDP_PARSE_REAL);
  dx.m_restoreLast = [&value, old = value] { value = old; };
  value = v;
}

void DDX_Text(DataExchange& dx, int id, QString& value) {
  dx.PrepareEditCtrl(id);
  if (dx.m_bSaveAndValidate) {
    dx.m_restoreLast = [&value, old = value] { value = old; };
    value = dx.m_pDlgWnd->GetDlgItemText(id);
  } else {
    dx.m_pDlgWnd->SetDlgItemText(id, value);
  }
}

void DDX_Text(DataExchange& dx, int id, std::string& value) {
  QString text = QString::fromStdString(value);
  DDX_Text(dx, id, text);
  if (dx.m_bSaveAndValidate) {
    // This must replace the undo step set by the QString overload, which refers to the local text
    // and would dangle after the return.
    dx.m_restoreLast = [&value, old = value] { value = old; };
    value = text.toStdString();
  }
}

void DDV_MinMaxInt(DataExchange& dx, int value, int minVal, int maxVal) {
  if (!dx.m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  failRange(dx, AFX_IDP_PARSE_INT_RANGE, QString::number(minVal), QString::number(maxVal));
}

void DDV_MinMaxUInt(DataExchange& dx, unsigned value, unsigned minVal, unsigned maxVal) {
  if (!dx.m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  failRange(dx, AFX_IDP_PARSE_UINT_RANGE, QString::number(minVal), QString::number(maxVal));
}

void DDV_MinMaxDouble(DataExchange& dx, double value, double minVal, double maxVal) {
  // A NaN fails both comparisons and is therefore refused.
  if (!dx.m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  failRange(dx, AFX_IDP_PARSE_REAL_RANGE, format("%.15g", minVal), format("%.15g", maxVal));
}

void DDV_MaxChars(DataExchange& dx, const QString& value, int maxChars) {
  if (!dx.m_bSaveAndValidate) {
    dx.m_pDlgWnd->LimitText(dx.m_idLastControl, maxChars);
    return;
  }
  // size() counts UTF-16 units, so a character outside the basic plane counts as two.
  if (value.size() > maxChars) {
    if (dx.m_restoreLast) dx.m_restoreLast();
    failWith(dx, Resources::LoadString(AFX_IDP_PARSE_STRING_SIZE).arg(maxChars));
  }
}

}  // namespace plat
