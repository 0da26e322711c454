#include "CSettingsDlg.h"

#include "ActivityLamp.h"
#include "CCommandButton.h"
#include "CLabelControl.h"
#include "CalibrationSupport.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "LibraryLink.h"
#include "OtherBoardNotice.h"
#include "TarvionGlobals.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReadBatches.h"
#include "ui/Resources.h"

using plat::ActiveXItem;
using plat::TemplateItem;

namespace {

constexpr size_t kTextSize = 200;
constexpr const char* kSection = "IMPOSTAZIONI";
constexpr uint32_t kLcdGreenOle = 0x00C600;  // RGB(0, 198, 0) as 0x00BBGGRR
constexpr uint32_t kBlackOle = 0x000000;
const QColor kLcdGreen(0, 198, 0);

// What a memory word can hold: thresholds are signed (negative values down to -2383 use the codes
// above 14000), lot and serial number are raw 14-bit numbers. Anything else would not read back as
// typed, or would not even fit the command frame's two 7-bit groups.
constexpr int kThresholdMin = -2383;
constexpr int kThresholdMax = 14000;
constexpr unsigned kRawMax = 0x3FFF;

// The words of the board's reading.
std::vector<uint8_t> BoardWords() {
  std::vector<uint8_t> words;
  for (const LinkRequest& r : ReadBatches::SettingsBoard()) words.push_back(r.word);
  return words;
}

// What a write is confirmed by: the identity and the counts of the main line of the board's
// family as read (both families' when its sensor type names neither).
std::vector<uint8_t> CheckedWords(const BoardCheck& read) {
  const auto type = read.Value(EE_SENSOR_TYPE);
  if (type && *type == FAMILY_RESISTIVE) return calib::IdentityAnd({EE_CAL_10, EE_CAL_12});
  if (type && (*type == FAMILY_TC_K || *type == FAMILY_TC_J)) return calib::IdentityAnd({EE_CAL_20, EE_CAL_22});
  return calib::IdentityAnd({EE_CAL_10, EE_CAL_12, EE_CAL_20, EE_CAL_22});
}

// A drop list's selection both ways; only a selection that exists is taken.
void DDX_CBIndex(plat::DataExchange& dx, int id, int32_t& index) {
  plat::ComboBox box = dx.m_pDlgWnd->Combo(id);
  if (dx.m_bSaveAndValidate) {
    index = box.GetCurSel();
  } else {
    box.SetCurSel(index);
  }
}

}  // namespace

CSettingsDlg::CSettingsDlg(QWidget* parent) : CLinkDialog(IDD, parent) {
  RegisterTemplate();
  SetReplyLamp(&m_lamp);
}

CSettingsDlg::~CSettingsDlg() = default;

void CSettingsDlg::RegisterTemplate() {
  plat::DialogTemplate t;
  t.caption = QStringLiteral("Impostazioni");
  t.width = 330;
  t.height = 214;
  const char* label = CLabelControl::kClsid;
  t.items.push_back(ActiveXItem(CRedmark::kClsid, IDC_LAMP, QRect(8, 9, 14, 14)));
  t.items.push_back(ActiveXItem(label, IDC_CH1_HEADING, QRect(30, 10, 36, 12)));
  t.items.push_back(ActiveXItem(label, IDC_CH1_COUNT, QRect(68, 6, 64, 20)));
  t.items.push_back(ActiveXItem(label, IDC_CH2_HEADING, QRect(150, 10, 36, 12)));
  t.items.push_back(ActiveXItem(label, IDC_CH2_COUNT, QRect(188, 6, 64, 20)));

  // One row per setting: heading, field and, for the thresholds, the unit after the field.
  struct Row {
    int heading;
    int field;
    plat::ItemClass kind;
    int unit;
  };
  const Row rows[] = {
      {IDC_MAX_LABEL, IDC_MAX, plat::ItemClass::Edit, IDC_MAX_UNIT},
      {IDC_MIN_LABEL, IDC_MIN, plat::ItemClass::Edit, IDC_MIN_UNIT},
      {IDC_ACTION_LABEL, IDC_ACTION, plat::ItemClass::ComboDropList, 0},
      {IDC_SENSOR_LABEL, IDC_SENSOR, plat::ItemClass::ComboDropList, 0},
      {IDC_OUTPUT_LABEL, IDC_OUTPUT, plat::ItemClass::ComboDropList, 0},
      {IDC_SERIAL_LABEL, IDC_SERIAL, plat::ItemClass::Edit, 0},
      {IDC_LOT_LABEL, IDC_LOT, plat::ItemClass::Edit, 0},
  };
  // The headings' column holds the longest of the five languages on one line ("MAXIMALER
  // GRENZWERT:"); the fields, their units and the gauge share the rest.
  int y = 34;
  for (const Row& r : rows) {
    t.items.push_back(ActiveXItem(label, r.heading, QRect(8, y + 3, 100, 12)));
    const bool combo = r.kind == plat::ItemClass::ComboDropList;
    t.items.push_back(TemplateItem(r.kind, r.field, QRect(112, y, 80, combo ? 90 : 18), plat::WS_TABSTOP));
    if (r.unit != 0) t.items.push_back(ActiveXItem(label, r.unit, QRect(195, y + 3, 14, 12)));
    y += 22;
  }
  t.items.push_back(ActiveXItem(CCalorix::kClsid, IDC_GAUGE, QRect(214, 34, 108, 150)));
  t.items.push_back(ActiveXItem(CCommandButton::kClsid, IDC_WRITE, QRect(112, 190, 80, 18)));
  t.items.push_back(ActiveXItem(CCommandButton::kClsid, IDC_EXIT, QRect(236, 190, 86, 18)));
  plat::Resources::RegisterDialog(IDD, t);
}

void CSettingsDlg::DoDataExchange(plat::DataExchange& dx) {
  DDX_CBIndex(dx, IDC_ACTION, m_actionIndex);
  DDX_CBIndex(dx, IDC_SENSOR, m_sensorIndex);
  DDX_CBIndex(dx, IDC_OUTPUT, m_outputIndex);
  plat::DDX_Text(dx, IDC_LOT, m_lot);
  plat::DDV_MinMaxUInt(dx, m_lot, 0, kRawMax);
  plat::DDX_Text(dx, IDC_SERIAL, m_serial);
  plat::DDV_MinMaxUInt(dx, m_serial, 0, kRawMax);
  int maxThreshold = m_maxThreshold;
  plat::DDX_Text(dx, IDC_MAX, maxThreshold);
  m_maxThreshold = maxThreshold;
  plat::DDV_MinMaxInt(dx, m_maxThreshold, kThresholdMin, kThresholdMax);
  int minThreshold = m_minThreshold;
  plat::DDX_Text(dx, IDC_MIN, minThreshold);
  m_minThreshold = minThreshold;
  plat::DDV_MinMaxInt(dx, m_minThreshold, kThresholdMin, kThresholdMax);
}

bool CSettingsDlg::OnInitDialog() {
  // The members go into the fields before the lists are filled, so the lists start at entry 0.
  CLinkDialog::OnInitDialog();
  EnsureLibraryLink();
  m_writeCounter = 0;
  m_lamp.Attach(GetControl(IDC_LAMP));
  m_gauge.Attach(GetControl(IDC_GAUGE));
  m_lamp.SetValue(kLampRest);
  FillCombos();
  SetTexts();
  m_gauge.SetUpperEnd(kWordsWritten - 1);
  m_gauge.SetLowerEnd(0);
  m_gauge.SetValue(0);
  m_writeWaiting = m_confirming = false;
  m_batch.Clear();
  ReadBoard();
  SendPoll();
  return true;
}

void CSettingsDlg::ReadBoard() {
  m_read.Clear();
  m_reading = true;
  SendRequests(ReadBatches::SettingsBoard());
}

void CSettingsDlg::FillCombos() {
  struct List {
    CColorComboBox* box;
    int id;
    std::initializer_list<const char*> keys;
  };
  const List lists[] = {
      {&m_sensor, IDC_SENSOR, {"S9", "S10", "S11"}},
      {&m_action, IDC_ACTION, {"S17", "S16"}},
      {&m_output, IDC_OUTPUT, {"S12", "S13", "S14", "S19", "S15"}},
  };
  for (const List& l : lists) {
    l.box->SubclassDlgItem(l.id, this);
    l.box->ResetContent();
    for (const char* key : l.keys) l.box->AddString(LanguageText(kSection, key, "", kTextSize));
    if (g_lcdFont) SetDlgItemFont(l.id, *g_lcdFont);
    l.box->SetBkColor(Qt::black);
    l.box->SetTextColor(kLcdGreen);
    l.box->SetCurSel(0);
  }
}

void CSettingsDlg::SetTexts() {
  for (int id : {IDC_MAX, IDC_MIN, IDC_SERIAL, IDC_LOT}) {
    if (g_lcdFont) SetDlgItemFont(id, *g_lcdFont);
  }
  SetWindowText(LanguageText(kSection, "S23", "", kTextSize));
  struct Caption {
    int id;
    const char* key;
  };
  for (const Caption& c : {Caption{IDC_CH1_HEADING, "S21"}, Caption{IDC_CH2_HEADING, "S22"},
                           Caption{IDC_MAX_LABEL, "S1"}, Caption{IDC_MIN_LABEL, "S2"},
                           Caption{IDC_MAX_UNIT, "S18"}, Caption{IDC_MIN_UNIT, "S18"},
                           Caption{IDC_ACTION_LABEL, "S3"}, Caption{IDC_SENSOR_LABEL, "S4"},
                           Caption{IDC_OUTPUT_LABEL, "S5"}, Caption{IDC_SERIAL_LABEL, "S6"},
                           Caption{IDC_LOT_LABEL, "S7"}, Caption{IDC_WRITE, "S8"}, Caption{IDC_EXIT, "S20"}}) {
    CLabelControl any;  // the caption and colours are common to the Forms label and button
    any.Attach(GetControl(c.id));
    any.SetCaption(LanguageText(kSection, c.key, "", kTextSize));
    any.SetBackColor(CFormsControl::kBtnFace);
    any.SetForeColor(CFormsControl::kBtnText);
    any.Detach();
  }
  for (int id : {IDC_CH1_COUNT, IDC_CH2_COUNT}) {
    CLabelControl count;
    count.Attach(GetControl(id));
    count.SetCaption(QStringLiteral("0000"));
    if (g_lcdFont) count.SetFont(*g_lcdFont);
    count.SetBackColor(kBlackOle);
    count.SetForeColor(kLcdGreenOle);
    count.SetTextAlign(CLabelControl::kAlignCenter);
    count.Detach();
  }
}

void CSettingsDlg::SendPoll() {
  const LinkPause pause;
  g_deviceLink.SendCommand(CMD_READ_CH1, Handle(), 0, 0);
  g_deviceLink.SendCommand(CMD_READ_CH2, Handle(), 0, 0);
}

void CSettingsDlg::OnTimer(int id) {
  if (id != TIMER_POLL) return;
  KillTimer(TIMER_POLL);
  // While the board is confirmed before a write, nothing else goes on the wire.
  if (m_confirming) return;
  SendPoll();
}

void CSettingsDlg::ShowCount(int id, const ReplyFrame& frame) {
  const auto count = static_cast<uint16_t>(g_valueCodec.Decode16(frame.Coded()));
  CLabelControl label;
  label.Attach(GetControl(id));
  label.SetCaption(QString::number(count));
  label.Detach();
}

void CSettingsDlg::OnReply(plat::WPARAM command, const ReplyFrame& frame) {
  if (command == CMD_READ_CH1) {
    ShowCount(IDC_CH1_COUNT, frame);
  } else if (command == CMD_READ_CH2) {
    ShowCount(IDC_CH2_COUNT, frame);
    SetTimer(TIMER_POLL, kPollMs);
  } else if (command == CMD_EE_READ && m_reading) {
    calib::RecordFirst(m_read, frame, BoardWords());
    if (!m_read.RecordedAll(BoardWords())) return;
    m_reading = false;
    if (m_writeWaiting) {
      m_writeWaiting = false;
      ConfirmThenWrite();
    }
  } else if (command == CMD_EE_WRITE) {
    // The board holds the whole write now: a later write is confirmed against it.
    if (m_batch.Acknowledge()) m_read.RecordWrites(m_batch);
    if (m_writeCounter < kWordsWritten - 1) {
      ++m_writeCounter;
    } else {
      m_writeCounter = 0;
      EnableWindow(IDC_WRITE, true);
    }
    m_gauge.SetValue(m_writeCounter);
  }
}

void CSettingsDlg::OnLinkFailed() {
  m_lamp.SetValue(kLampRest);
  g_deviceLink.CancelPending();
  // A write cut short goes out again whole on Retry, with the values the user typed, once the
  // board on the port has been confirmed as the one they were typed for; so does a write whose
  // board was being confirmed.
  const bool unsent = m_confirming;
  m_confirming = false;
  m_writeWaiting = false;
  const AfterFailure answer = AskRetryAfterCut(m_batch, calib::AskRetryAfterFailure);
  if (answer == AfterFailure::Ended) return;
  if (answer == AfterFailure::Retry) {
    m_writeCounter = 0;
    m_gauge.SetValue(0);
    if (m_batch.Cut() || unsent) {
      m_confirming = true;
      ConfirmBoard(m_check, &m_batch);
      return;
    }
    // A reading of the board that the failure broke off is done again.
    if (m_reading) ReadBoard();
    EnableWindow(IDC_WRITE, true);
    SetTimer(TIMER_POLL, kPollMs);
    return;
  }
  KillTimer(TIMER_POLL);
  EndDialog(0);
}

void CSettingsDlg::OnClick(int id) {
  if (id == IDC_WRITE) {
    OnWrite();
  } else if (id == IDC_EXIT) {
    OnExit();
  }
}

void CSettingsDlg::OnWrite() {
  EnableWindow(IDC_WRITE, false);
  // A field the framework refused has shown its message; nothing is written until every field
  // holds what the user means, so no stale value reaches the device.
  if (!UpdateData(true)) {
    EnableWindow(IDC_WRITE, true);
    return;
  }
  // Each value must mean something in its word: thresholds a word holds, an index of its list,
  // a lot and a serial number from 0 to 14000. One out of range and nothing is written.
  struct Word {
    uint8_t number;
    long long value;
    long long low, high;
    const char* label;
  };
  const Word words[] = {
      {EE_THRESHOLD_MIN, m_minThreshold, CValueCodec::kMin16, CValueCodec::kMax16, "S2"},
      {EE_THRESHOLD_MAX, m_maxThreshold, CValueCodec::kMin16, CValueCodec::kMax16, "S1"},
      {EE_ACTION, m_actionIndex, 0, 1, "S3"},
      {EE_SENSOR_TYPE, m_sensorIndex, 0, 2, "S4"},
      {EE_OUTPUT_TYPE, m_outputIndex, 0, 4, "S5"},
      {EE_LOT, m_lot, 0, CValueCodec::kMax16, "S7"},
      {EE_SERIAL, m_serial, 0, CValueCodec::kMax16, "S6"},
  };
  CWriteBatch batch;
  for (const Word& w : words) {
    if (w.value < w.low || w.value > w.high || !batch.Add(w.number, w.value)) {
      QString label = LanguageText("IMPOSTAZIONI", w.label, "", kTextSize).trimmed();
      if (label.endsWith(QLatin1Char(':'))) label.chop(1);
      calib::ShowWriteRefusal(*this, "s12", label);
      EnableWindow(IDC_WRITE, true);
      return;
    }
  }
  m_writeCounter = 0;
  m_gauge.SetValue(0);
  m_batch = batch;
  // The board must have been read before its write can be confirmed against the reading.
  if (m_reading) {
    m_writeWaiting = true;
    return;
  }
  ConfirmThenWrite();
}

void CSettingsDlg::ConfirmThenWrite() {
  calib::PrepareCheck(m_check, nullptr, m_read, CheckedWords(m_read));
  KillTimer(TIMER_POLL);
  m_confirming = true;
  ConfirmBoard(m_check, &m_batch);
}

void CSettingsDlg::OnBoardConfirmed() {
  if (!m_confirming) return;  // given up meanwhile
  m_confirming = false;
  {
    const LinkPause pause;
    m_batch.Send(Handle());
  }
  // The confirmation emptied the queue, the polling with it: it starts again beside the write.
  SetTimer(TIMER_POLL, kPollMs);
}

void CSettingsDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  if (!m_confirming) return;  // given up meanwhile
  m_confirming = false;
  m_batch.Clear();
  m_writeCounter = 0;
  m_gauge.SetValue(0);
  TellOtherBoard(*this, LanguageText("CONTROLLO_SCRITTURA", "s54", "", kTextSize));
  if (!IsRunning()) return;
  // The board on the port is read; the fields keep what was typed, to be written on purpose.
  ReadBoard();
  EnableWindow(IDC_WRITE, true);
  SetTimer(TIMER_POLL, kPollMs);
}

std::optional<UnfinishedWrite> CSettingsDlg::WriteOnTheWire() const {
  return calib::NamedWrite(m_batch.Unfinished(), LanguageText("CONTROLLO_SCRITTURA", "s54", "", kTextSize));
}

void CSettingsDlg::OnExit() {
  FinishWriteOnTheWire(Closing::ByUser);
  KillTimer(TIMER_POLL);
  g_deviceLink.CancelPending();
  m_lamp.SetValue(kLampRest);
  EndDialog(1);
}

bool CSettingsDlg::OnCtlColor(int id, QColor& background, QColor& text) {
  if (id == IDC_LOT || (id >= IDC_MAX && id <= IDC_SERIAL)) {
    background = Qt::black;
    text = kLcdGreen;
    return true;
  }
  return plat::DialogBase::OnCtlColor(id, background, text);
}

void CSettingsDlg::OnDestroy() {
  // Enter and Esc end the dialog too: whatever is still queued for it goes with it.
  g_deviceLink.CancelPending();
  m_lamp.Detach();
  m_gauge.Detach();
}
