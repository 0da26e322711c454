/*
 * Holds the two colours as members and rebuilds the dropped list's style sheet from both whenever
 * one changes or a combo box is attached.
 */
#include "CColorComboBox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPalette>

#include "ui/DialogBase.h"

CColorComboBox::CColorComboBox()
    : m_textColor(QApplication::palette().color(QPalette::Text)),
      m_bkColor(QApplication::palette().color(QPalette::Base)) {}

bool CColorComboBox::SubclassDlgItem(int id, plat::DialogBase* parent) {
  // Only the base part is assigned, so colours set before this call survive it.
  static_cast<plat::ComboBox&>(*this) = parent->Combo(id);
  if (!IsValid()) return false;
  ApplyListColors();
  return true;
}

void CColorComboBox::SetTextColor(const QColor& color) {
  m_textColor = color;
  ApplyListColors();
}

void CColorComboBox::SetBkColor(const QColor& color) {
  m_bkColor = color;
  ApplyListColors();
}

// Each call replaces the view's whole style sheet; name() gives #rrggbb, so an alpha value is
// dropped.
void CColorComboBox::ApplyListColors() {
  QComboBox* box = Widget();
  // With no widget attached, the colours wait in the members until SubclassDlgItem succeeds.
  if (box == nullptr) return;
  QAbstractItemView* list = box->view();
  // The selected entry shows inverted, so it stays readable in any pair of colours.
  list->setStyleSheet(QStringLiteral("QAbstractItemView { color: %1; background-color: %2; border: 1px solid %1; "
                                     "selection-color: %2; selection-background-color: %1; }")
                          .arg(m_textColor.name(), m_bkColor.name()));
}
