#pragma once
// The small caption-less box (template 152) shown while one memory word is read: it ends with the
// word's value as an unsigned 16-bit number, or with 239 when the device did not answer or the
// word number is not a memory word. Enter and Esc are ignored, so no result can be taken for a
// value; the read ends the box within the link's bound in any case.
#include <QString>
#include <cstdint>

#include "CLinkDialog.h"
#include "protocol/MemoryMap.h"

class CReadWordDlg : public CLinkDialog {
  Q_OBJECT

 public:
  static constexpr int IDD = 152;
  static constexpr int IDC_TEXT = 1116;

  explicit CReadWordDlg(QWidget* parent = nullptr);
  ~CReadWordDlg() override;

  static void RegisterTemplate();

  // The word to read; the caller sets it before DoModal (the sensor type, 58, by default).
  int32_t m_wordNumber = EE_SENSOR_TYPE;

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;
  void OnDestroy() override;

 private:
  QString m_text;
};
