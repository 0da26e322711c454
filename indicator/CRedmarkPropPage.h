/*
 * Supplies an empty page for the lamp's property frame, with no member that Invoke could reach.
 */
#pragma once
// The lamp's one property page, "General": it holds no controls.
#include <QPointer>

#include "components/Control.h"

class CRedmarkPropPage : public plat::Control {
 public:
  CRedmarkPropPage(QWidget* parent, const plat::ControlInitRecord& init);
  ~CRedmarkPropPage() override;
  CRedmarkPropPage(const CRedmarkPropPage&) = delete;
  CRedmarkPropPage& operator=(const CRedmarkPropPage&) = delete;

  QWidget* Widget() override { return m_page; }
  int32_t Invoke(int32_t, plat::InvokeKind, QVariant&) override { return plat::DISP_E_MEMBERNOTFOUND; }
  void SetEventSink(EventSink) override {}

 private:
  // Becomes null when a parent widget deletes the page first, so the destructor does not delete it
  // twice.
  QPointer<QWidget> m_page;
};
