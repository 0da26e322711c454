#pragma once
// The Redmark lamp: a round lamp in the colour of its one property Value (0x00BBGGRR, used as
// it stands) with a small white highlight in its upper left. It fires no events.
#include <QBrush>
#include <QImage>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <map>
#include <vector>

#include "components/Control.h"
#include "components/ControlWidget.h"

class CRedmarkCtrl : public plat::Control {
 public:
  static constexpr uint32_t kStateVersion = 0x00010000;  // major 1, minor 0
  static constexpr uint32_t kResetValue = 0x808080;      // grey
  static constexpr int kDefaultExtent = 423;             // hundredths of a millimetre
  // The control's own verbs, in the order of its verb list: Edit (the primary verb), Properties.
  static constexpr int32_t kVerbEdit = plat::OLEIVERB_PRIMARY;
  static constexpr int32_t kVerbProperties = 1;

  CRedmarkCtrl(QWidget* parent, const plat::ControlInitRecord& init);
  ~CRedmarkCtrl() override;
  CRedmarkCtrl(const CRedmarkCtrl&) = delete;
  CRedmarkCtrl& operator=(const CRedmarkCtrl&) = delete;

  QWidget* Widget() override { return m_widget; }
  // dispid 1 Value (get/put, a 32-bit integer), dispid -552 AboutBox (method).
  int32_t Invoke(int32_t dispid, plat::InvokeKind kind, QVariant& value) override;
  void SetEventSink(EventSink) override {}
  int32_t DoVerb(int32_t verb) override;

  // Loads the persisted state from an init record: a 32-bit zero, then the version, the extent
  // (width, height), the stock-property mask and Value, little-endian (24 bytes; longer records
  // carry trailing bytes that are ignored). False, with the reset state, for a shorter record.
  bool DoPropExchange(const std::vector<uint8_t>& record);
  void OnResetState();
  void OnDraw(QPainter& painter, const QRect& bounds) const;
  void OnValueChanged();
  void AboutBox();
  // Edit: activates the control in its container (shown, with the focus).
  void OnEdit();
  // The property frame with the one page "General".
  void OnProperties();

  uint32_t value() const { return m_value; }
  QSize extent() const { return m_extent; }  // hundredths of a millimetre
  bool modified() const { return m_modified; }

  // The rectangle whose ellipse bounds the highlight chord (x1, y1, x2, y2 as left, top, right,
  // bottom): the bounds pulled in by a seventh at each side and pushed down a seventh below.
  struct ChordBox {
    int x1, y1, x2, y2;
  };
  static ChordBox HighlightBox(const QRect& bounds);

 private:
  void MakeFillBrush();
  void DrawLamp(QPainter& painter, const QRect& bounds) const;

  class Shape;
  QPointer<plat::ControlWidget> m_widget;
  QPointer<Shape> m_shape;
  QPen m_penBlack;
  QPen m_penWhite;
  QBrush m_brushFill;
  QBrush m_brushWhite;
  uint32_t m_value = kResetValue;
  QSize m_extent{kDefaultExtent, kDefaultExtent};
  bool m_modified = false;
  // The lamp as drawn in each colour so far (transparent around it), all of one size.
  mutable std::map<QRgb, QImage> m_pictures;
  mutable QSize m_pictureSize;
};
