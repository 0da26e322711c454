/*
 * An empty pane that Qt fills with the palette's base colour and that takes focus by Tab or click.
 */
#include "CChildView.h"

CChildView::CChildView(QWidget* parent) : QWidget(parent) {
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
}
