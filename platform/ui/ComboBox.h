#pragma once
// A combo box of a dialog addressed the way the programs use it: indexes, -1 (CB_ERR) for none,
// case-insensitive prefix search. Selecting from code sends no CBN_SELCHANGE. A default-made
// ComboBox (no such control) answers CB_ERR to everything.
#include <QComboBox>
#include <QPointer>
#include <QString>

#include "ui/UiTypes.h"

namespace plat {

class ComboBox {
 public:
  explicit ComboBox(QComboBox* box = nullptr) : m_box(box) {}

  bool IsValid() const { return !m_box.isNull(); }
  QComboBox* Widget() const { return m_box.data(); }

  int AddString(const QString& text);  // at the end, or in order when the box is sorted
  int InsertString(int index, const QString& text);  // -1 = at the end
  int DeleteString(int index);  // remaining count, or CB_ERR
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);  // -1 clears the selection; out of range clears it and returns CB_ERR
  QString GetLBText(int index) const;
  // First entry after start (-1: from the top), wrapping round, whose text begins with text,
  // without regard to case; CB_ERR when none.
  int FindString(int start, const QString& text) const;
  int FindStringExact(int start, const QString& text) const;
  // FindString, then select the match; the selection is unchanged when nothing matches.
  int SelectString(int start, const QString& text);
  // The edit text of an editable box, the selected entry's text of a drop list.
  QString GetWindowText() const;
  void SetWindowText(const QString& text);
  void LimitText(int chars);

 private:
  int find(int start, const QString& text, bool exact) const;
  QPointer<QComboBox> m_box;
};

}  // namespace plat
