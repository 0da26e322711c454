#include "CRedmarkPropPage.h"

#include "RedmarkIds.h"
#include "components/ControlModule.h"

CRedmarkPropPage::CRedmarkPropPage(QWidget* parent, const plat::ControlInitRecord&) {
  plat::ControlModule::ObjectCreated();
  m_page = new QWidget(parent);
  m_page->setWindowTitle(redmark::kPageCaption);
  m_page->setMinimumSize(250 * 3 / 2, 62 * 13 / 8);  // 250 x 62 dialog units
}

CRedmarkPropPage::~CRedmarkPropPage() {
  // A frame that took the page (a tab widget) deletes it with itself; otherwise it goes here.
  if (m_page) {
    m_page->hide();
    m_page->deleteLater();
  }
  plat::ControlModule::ObjectDestroyed();
}
