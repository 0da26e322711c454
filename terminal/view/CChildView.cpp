#include "CChildView.h"

#include <QPainter>
#include <QPaintEvent>

#include "fs/FileSystem.h"

CChildView::CChildView(const std::string& programDir, QWidget* parent) : QFrame(parent) {
  // A client edge and no border; arrow cursor; the window colour behind everything.
  setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  setLineWidth(2);
  setCursor(Qt::ArrowCursor);
  setBackgroundRole(QPalette::Base);
  setAutoFillBackground(true);

  m_picture.Load(plat::ResolveFileName(programDir, "setup.pcx"));
}

bool CChildView::OnCmdMsg(int /*id*/) { return false; }

void CChildView::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);  // the edge
  QPainter dc(this);
  m_picture.m_transparent = 1;
  m_picture.DrawCentered(this, dc, 0, kTransparentColour);
}
