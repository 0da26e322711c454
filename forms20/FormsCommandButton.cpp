/*
 * Wraps a QPushButton as a Forms control: the base class keeps the widget and handles the common
 * properties, while this class supplies the caption access and turns clicks into FireClick.
 */
#include "FormsCommandButton.h"

#include <QPushButton>

FormsCommandButton::FormsCommandButton(QWidget* parent, const plat::ControlInitRecord&)
    : FormsControl(new QPushButton(parent), QPalette::Button, QPalette::ButtonText) {
  auto* button = static_cast<QPushButton*>(m_widget.data());
  // Otherwise a button in a dialog would become the one Enter presses when it gets the focus.
  button->setAutoDefault(false);
  button->resize(96, 28);
  QObject::connect(button, &QPushButton::clicked, button, [this] { FireClick(); });
}

void FormsCommandButton::SetCaptionText(const QString& text) {
  static_cast<QPushButton*>(m_widget.data())->setText(text);
}

QString FormsCommandButton::CaptionText() const {
  return static_cast<QPushButton*>(m_widget.data())->text();
}
