/*
 * Works on a QComboBox so that its indexes, selection and edit text stay predictable while code
 * changes the list. The methods that change entries or the selection block the box's signals
 * meanwhile, so its handlers do not take them for the user's actions. The box is held by a
 * QPointer: once Qt has deleted it, the calls fail or do nothing.
 */
#include "ui/ComboBox.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace plat {

int ComboBox::AddString(const QString& text) {
  if (!m_box) return CB_ERR;
  int index = m_box->count();
  if (m_box->property("kelvastSorted").toBool()) {
    // Equal texts are passed over, so a duplicate goes behind its twin: adding "b" to a, B, c
    // stops at index 2.
    index = 0;
    while (index < m_box->count() && m_box->itemText(index).compare(text, Qt::CaseInsensitive) <= 0) ++index;
  }
  return InsertString(index, text);
}

int ComboBox::InsertString(int index, const QString& text) {
  if (!m_box) return CB_ERR;
  if (index < 0 || index > m_box->count()) index = m_box->count();
  QSignalBlocker block(m_box);
  const bool editable = m_box->isEditable();
  // Moving the current index rewrites the edit text, so what the user has typed is kept here and
  // put back at the end.
  const QString edit = editable ? m_box->currentText() : QString();
  const int sel = m_box->currentIndex();
  m_box->insertItem(index, text);
  // Qt selects the first item added to an empty box; the selection stays where it was.
  m_box->setCurrentIndex(sel < 0 ? -1 : (sel >= index ? sel + 1 : sel));
  if (editable) m_box->setEditText(edit);
  return index;
}

int ComboBox::DeleteString(int index) {
  if (!m_box || index < 0 || index >= m_box->count()) return CB_ERR;
  QSignalBlocker block(m_box);
  m_box->removeItem(index);
  return m_box->count();
}

void ComboBox::ResetContent() {
  if (!m_box) return;
  QSignalBlocker block(m_box);
  m_box->clear();
  if (m_box->isEditable()) m_box->setEditText(QString());
}

int ComboBox::GetCount() const { return m_box ? m_box->count() : CB_ERR; }

int ComboBox::GetCurSel() const {
  if (!m_box) return CB_ERR;
  return m_box->currentIndex() < 0 ? CB_ERR : m_box->currentIndex();
}

int ComboBox::SetCurSel(int index) {
  if (!m_box) return CB_ERR;
  QSignalBlocker block(m_box);
  if (index < 0 || index >= m_box->count()) {
    m_box->setCurrentIndex(-1);
    if (m_box->isEditable()) m_box->setEditText(QString());
    return CB_ERR;
  }
  m_box->setCurrentIndex(index);
  return index;
}

QString ComboBox::GetLBText(int index) const {
  if (!m_box || index < 0 || index >= m_box->count()) return QString();
  return m_box->itemText(index);
}

int ComboBox::find(int start, const QString& text, bool exact) const {
  if (!m_box) return CB_ERR;
  const int count = m_box->count();
  if (count == 0) return CB_ERR;
  if (start < -1 || start >= count) start = -1;
  for (int n = 1; n <= count; ++n) {
    // With start = 2 and count = 3 the order is 0, 1, 2, so the start entry itself is tried last.
    const int i = (start + n) % count;
    const QString item = m_box->itemText(i);
    const bool hit = exact ? item.compare(text, Qt::CaseInsensitive) == 0
                           : item.startsWith(text, Qt::CaseInsensitive);
    if (hit) return i;
  }
  return CB_ERR;
}

int ComboBox::FindString(int start, const QString& text) const { return find(start, text, false); }

int ComboBox::FindStringExact(int start, const QString& text) const { return find(start, text, true); }

int ComboBox::SelectString(int start, const QString& text) {
  const int index = FindString(start, text);
  // SetCurSel would clear the selection if it were given CB_ERR.
  if (index != CB_ERR) SetCurSel(index);
  return index;
}

QString ComboBox::GetWindowText() const { return m_box ? m_box->currentText() : QString(); }

void ComboBox::SetWindowText(const QString& text) {
  if (m_box && m_box->isEditable()) m_box->setEditText(text);
}

void ComboBox::LimitText(int chars) {
  // Zero or less lifts the limit: 32767 is the line edit's own default.
  if (m_box && m_box->lineEdit() != nullptr) m_box->lineEdit()->setMaxLength(chars > 0 ? chars : 32767);
}

}  // namespace plat
