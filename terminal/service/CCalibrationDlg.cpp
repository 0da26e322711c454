#include "CCalibrationDlg.h"

#include <cstdlib>

#include "ActivityLamp.h"
#include "CalibrationSupport.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "OtherBoardNotice.h"
#include "ProductionSupport.h"
#include "TarvionGlobals.h"
#include "components/ComResult.h"
#include "profile/PrivateProfile.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReadBatches.h"
#include "protocol/ReplyFrame.h"
#include "protocol/TemperatureConversions.h"
#include "ui/Resources.h"

namespace {

constexpr size_t kTextSize = 200;
constexpr int kPointChars = 5;

QString Text(const char* key) { return LanguageText("CALIBRAZIONE", key, "", kTextSize); }

double Setting(const char* key, const char* defaultValue) {
  return std::atof(plat::GetPrivateProfileString("VALORI_DEFAULT", key, defaultValue, kTextSize, g_configFile).c_str());
}

bool IsKnownType(int type) { return type == FAMILY_RESISTIVE || type == FAMILY_TC_K || type == FAMILY_TC_J; }

}  // namespace

CCalibrationDlg::CCalibrationDlg(QWidget* parent) : CLinkDialog(IDD, parent) {
  RegisterTemplate();
  SetReplyLamp(&m_lamp);
}

CCalibrationDlg::~CCalibrationDlg() = default;

void CCalibrationDlg::RegisterTemplate() {
  using namespace calib;
  plat::DialogTemplate t;
  t.width = 300;
  t.height = 214;
  t.items.push_back(FormsLabelItem(IDC_CURRENT_HEADING, 7, 11, 110, 12));
  t.items.push_back(FormsLabelItem(IDC_CURRENT, 121, 6, 90, 20));
  t.items.push_back(FormsLabelItem(IDC_SENSOR, 215, 8, 55, 16));
  t.items.push_back(LampItem(IDC_LAMP, 277, 8, 16, 16));
  t.items.push_back(FormsLabelItem(IDC_LOW_HEADING, 91, 34, 96, 12));
  t.items.push_back(FormsLabelItem(IDC_HIGH_HEADING, 191, 34, 102, 12));
  t.items.push_back(FormsLabelItem(IDC_COUNTS_HEADING, 19, 51, 68, 12));
  t.items.push_back(FormsLabelItem(IDC_LOW_COUNT, 91, 48, 96, 18));
  t.items.push_back(FormsLabelItem(IDC_HIGH_COUNT, 191, 48, 102, 18));
  t.items.push_back(RadioItem(IDC_RADIO_DEGREES, "", 7, 74, 10, 10, true));
  t.items.push_back(FormsLabelItem(IDC_DEGREES_HEADING, 19, 73, 68, 12));
  t.items.push_back(EditItem(IDC_DEGREES_LOW, 91, 70, 96, 18));
  t.items.push_back(EditItem(IDC_DEGREES_HIGH, 191, 70, 102, 18));
  t.items.push_back(RadioItem(IDC_RADIO_QUANTITY, "", 7, 96, 10, 10, false));
  t.items.push_back(FormsLabelItem(IDC_QUANTITY_HEADING, 19, 95, 68, 12));
  t.items.push_back(EditItem(IDC_QUANTITY_LOW, 91, 92, 96, 18));
  t.items.push_back(EditItem(IDC_QUANTITY_HIGH, 191, 92, 102, 18));
  t.items.push_back(FormsButtonItem(IDC_MEMO_LOW, 91, 115, 96, 16));
  t.items.push_back(FormsButtonItem(IDC_MEMO_HIGH, 191, 115, 102, 16));
  t.items.push_back(FormsLabelItem(IDC_INTERNAL_HEADING, 7, 143, 130, 12));
  t.items.push_back(FormsLabelItem(IDC_INTERNAL, 141, 139, 80, 18));
  t.items.push_back(FormsLabelItem(IDC_REFERENCE_HEADING, 7, 165, 130, 12));
  t.items.push_back(EditItem(IDC_REFERENCE, 141, 161, 80, 18));
  t.items.push_back(FormsButtonItem(IDC_CORRECT, 225, 161, 68, 18));
  t.items.push_back(FormsButtonItem(IDC_CALIBRATE, 7, 189, 140, 18));
  t.items.push_back(FormsButtonItem(IDC_CANCEL, 153, 189, 140, 18));
  plat::Resources::RegisterDialog(IDD, t);
}

bool CCalibrationDlg::CorrectionShown() const { return g_extendedMode == 1 || m_mode == 1; }

void CCalibrationDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, IDC_DEGREES_HIGH, m_degreesHigh);
  plat::DDX_Text(dx, IDC_DEGREES_LOW, m_degreesLow);
  plat::DDX_Text(dx, IDC_QUANTITY_HIGH, m_quantityHigh);
  plat::DDX_Text(dx, IDC_QUANTITY_LOW, m_quantityLow);
  if (CorrectionShown()) plat::DDX_Text(dx, IDC_REFERENCE, m_reference);
}

// ---- opening ------------------------------------------------------------------------------------

bool CCalibrationDlg::OnInitDialog() {
  m_exchanging = true;  // the base's first exchange is no edit being left
  CLinkDialog::OnInitDialog();
  m_exchanging = false;
  m_result = -1;
  m_writeCorrectionPending = m_writePointsPending = m_presetsPending = m_endAfterReread = 0;
  m_writeKind = WriteKind::None;
  m_batch.Clear();
  m_pointsWritten = false;
  m_internalValid = false;
  m_read.Clear();
  m_check.Clear();
  m_lowCaptured = m_highCaptured = false;
  m_confirming = false;
  m_tellPointsDropped = false;
  m_lamp.Attach(GetControl(IDC_LAMP));
  m_lamp.SetValue(kLampRest);

  for (int id : {IDC_DEGREES_LOW, IDC_DEGREES_HIGH, IDC_QUANTITY_LOW, IDC_QUANTITY_HIGH})
    if (g_lcdFont) SetDlgItemFont(id, *g_lcdFont);
  if (CorrectionShown()) {
    if (g_lcdFont) SetDlgItemFont(IDC_REFERENCE, *g_lcdFont);
  } else {
    SetDlgItemText(IDC_REFERENCE, QString());
    EnableWindow(IDC_REFERENCE, false);
    ShowWindow(IDC_REFERENCE, plat::SW_HIDE);
  }
  if (m_mode == 1) m_presetsPending = 1;
  SetTexts();

  for (int id : {IDC_DEGREES_LOW, IDC_DEGREES_HIGH, IDC_QUANTITY_LOW, IDC_QUANTITY_HIGH}) LimitText(id, kPointChars);
  SelectRow(0);

  for (int id : {IDC_SENSOR, IDC_LOW_COUNT, IDC_HIGH_COUNT}) calib::SetFormsCaption(*this, id, QString(), false);
  m_currentCount = 0;
  m_currentRead = false;
  m_sensorType = -1;
  m_rtdDefaultsPending = 1;
  EnsureLibraryLink();
  ReadSensorType();
  return true;
}

void CCalibrationDlg::SetTexts() {
  using calib::SetFormsCaption;
  SetWindowText(Text("s0"));
  struct Caption {
    int id;
    const char* key;
  };
  for (const Caption& c : {Caption{IDC_CANCEL, "S1"}, Caption{IDC_CALIBRATE, "S2"}, Caption{IDC_CURRENT_HEADING, "S3"},
                           Caption{IDC_MEMO_LOW, "S4"}, Caption{IDC_MEMO_HIGH, "S5"}, Caption{IDC_COUNTS_HEADING, "S6"},
                           Caption{IDC_DEGREES_HEADING, "S7"}, Caption{IDC_LOW_HEADING, "S10"},
                           Caption{IDC_HIGH_HEADING, "S11"}})
    SetFormsCaption(*this, c.id, Text(c.key), true);
  SetFormsCaption(*this, IDC_QUANTITY_HEADING, QString(), true);
  if (CorrectionShown()) {
    SetFormsCaption(*this, IDC_INTERNAL_HEADING, Text("S12"), true);
    SetFormsCaption(*this, IDC_REFERENCE_HEADING, Text("S13"), true);
    SetFormsCaption(*this, IDC_CORRECT, Text("S14"), true);
    SetFormsCaption(*this, IDC_INTERNAL, QString(), false);
  } else {
    for (int id : {IDC_INTERNAL_HEADING, IDC_INTERNAL, IDC_REFERENCE_HEADING, IDC_CORRECT}) {
      SetFormsCaption(*this, id, QString(), false);
      calib::SetFormsEnabled(*this, id, false);
    }
  }
  for (int id : {IDC_CURRENT, IDC_LOW_COUNT, IDC_HIGH_COUNT}) calib::SetLcdField(*this, id);
  if (CorrectionShown()) calib::SetLcdField(*this, IDC_INTERNAL);
}

void CCalibrationDlg::SelectRow(int row) {
  m_rtdTc = row;
  CheckRadioButton(IDC_RADIO_DEGREES, IDC_RADIO_QUANTITY, row == 0 ? IDC_RADIO_DEGREES : IDC_RADIO_QUANTITY);
  EnableWindow(IDC_DEGREES_LOW, row == 0);
  EnableWindow(IDC_DEGREES_HIGH, row == 0);
  EnableWindow(IDC_QUANTITY_LOW, row == 1);
  EnableWindow(IDC_QUANTITY_HIGH, row == 1);
}

void CCalibrationDlg::ReadSensorType() {
  SendCommand(CMD_EE_READ, EE_SENSOR_TYPE);
}

void CCalibrationDlg::SendCalibrationBatch() {
  // One batch: the lot and serial number, then the calibration words (their last reply starts
  // the polling).
  std::vector<LinkRequest> reads(ReadBatches::LotAndSerial().begin(), ReadBatches::LotAndSerial().end());
  const std::span<const LinkRequest> words = ReadBatches::CalibrationWords(m_sensorType);
  reads.insert(reads.end(), words.begin(), words.end());
  SendRequests(reads);
}

void CCalibrationDlg::SendPollBatch() {
  if (!IsKnownType(m_sensorType)) return;
  SendRequests(ReadBatches::CalibrationPoll(m_sensorType));
}

void CCalibrationDlg::OnTimer(int id) {
  if (id != TIMER_POLL) return;
  KillTimer(TIMER_POLL);
  // While the board is confirmed before a write, nothing else goes on the wire.
  if (m_confirming) return;
  SendPollBatch();
}

// ---- replies --------------------------------------------------------------------------------------

void CCalibrationDlg::OnReply(plat::WPARAM command, const ReplyFrame& frame) {
  switch (command) {
    case CMD_READ_ZERO: m_zero = frame.Raw(); break;
    case CMD_READ_CH1: OnChannel1(frame.Raw()); break;
    case CMD_READ_CH2: OnChannel2(frame.Raw()); break;
    case CMD_EE_READ: {
      const uint8_t word = WordOfReply(frame);
      m_board.TakeReply(frame);
      if (word == EE_SENSOR_TYPE) {
        OnSensorTypeReply(m_board.Family());
      } else {
        m_read.Record(word, frame.Raw());
        OnWordReply(word);
      }
      break;
    }
    case CMD_EE_WRITE:
      if (m_batch.Acknowledge()) OnBatchWritten();
      break;
    default: break;
  }
}

void CCalibrationDlg::OnSensorTypeReply(int family) {
  if (m_mode == 1 && m_endAfterReread == 1) {
    m_endAfterReread = 0;
    EndWith(0);
    return;
  }
  m_sensorType = family;
  switch (m_sensorType) {
    case FAMILY_RESISTIVE:
      if (m_rtdDefaultsPending) {
        m_degreesLow = Setting("RTD_GRADI_LOW", "0");
        m_quantityLow = Pt100CelsiusToOhm(m_degreesLow, 1);
        m_degreesHigh = Setting("RTD_GRADI_HIGH", "212");
        m_quantityHigh = Pt100CelsiusToOhm(m_degreesHigh, 1);
        m_rtdDefaultsPending = 0;
      }
      calib::SetFormsCaption(*this, IDC_SENSOR, QStringLiteral("RTD"), false);
      calib::SetFormsCaption(*this, IDC_QUANTITY_HEADING, Text("S8"), false);
      break;
    case FAMILY_TC_K:
    case FAMILY_TC_J:
      m_degreesLow = Setting("TC_GRADI_LOW", "0");
      m_degreesHigh = Setting("TC_GRADI_HIGH", "800");
      calib::SetFormsCaption(*this, IDC_SENSOR, m_sensorType == FAMILY_TC_K ? QStringLiteral("TCK") : QStringLiteral("TCJ"),
                             false);
      calib::SetFormsCaption(*this, IDC_QUANTITY_HEADING, Text("S9"), false);
      break;
    default:
      calib::SetFormsCaption(*this, IDC_SENSOR, QStringLiteral("---"), false);
      m_sensorType = -1;
      MessageBox(LanguageText("ERRORI", "s8", "", kTextSize), LanguageText("ERRORI", "s7", "", kTextSize),
                 plat::MB_ICONEXCLAMATION);
      EndWith(-1000);
      return;
  }
  // A new reading of the board: what a write confirms from here on, and points captured before it
  // belong to the board read before.
  m_read.Clear();
  m_read.Record(EE_SENSOR_TYPE, m_board.Raw(EE_SENSOR_TYPE));
  m_lowCaptured = m_highCaptured = false;
  SendCalibrationBatch();
  m_exchanging = true;
  UpdateData(false);
  m_exchanging = false;
}

void CCalibrationDlg::SetCountLabel(int id, long count) {
  calib::SetFormsCaption(*this, id, QString::number(count), false);
}

void CCalibrationDlg::OnWordReply(uint8_t word) {
  // The board has taken the word; what it shows depends on where the word stands in the batch.
  auto refresh = [this] {
    m_exchanging = true;
    UpdateData(false);
    m_exchanging = false;
  };
  const CalibrationLine line = m_board.MainLine();
  const bool resistive = m_sensorType == FAMILY_RESISTIVE;
  switch (word) {
    case EE_CAL_10:
      if (resistive) SetCountLabel(IDC_LOW_COUNT, long(line.Count1()));
      break;
    case EE_CAL_12:
      if (resistive) {
        SetCountLabel(IDC_HIGH_COUNT, long(line.Count2()));
        OnPointCountsRead();
      }
      break;
    case EE_CAL_18:
      if (resistive) {
        m_quantityLow = line.Value1();
        m_degreesLow = ToDegrees(m_quantityLow);
        refresh();
      }
      break;
    case EE_CAL_20:
      if (resistive) {
        m_quantityHigh = line.Value2();
        m_degreesHigh = ToDegrees(m_quantityHigh);
        refresh();
      } else {
        SetCountLabel(IDC_LOW_COUNT, long(line.Count1()));
      }
      break;
    case EE_CAL_22:
      if (!resistive) {
        SetCountLabel(IDC_HIGH_COUNT, long(line.Count2()));
        OnPointCountsRead();
      }
      break;
    case EE_CAL_26:
    case EE_CAL_30:
      // The low half of a point's microvolts: the pair is whole.
      if (!resistive) {
        const bool low = word == EE_CAL_26;
        const double microvolts = low ? line.Value1() : line.Value2();
        (low ? m_quantityLow : m_quantityHigh) = microvolts;
        (low ? m_degreesLow : m_degreesHigh) = ToDegrees(microvolts);
        refresh();
      }
      break;
    default: break;
  }
}

void CCalibrationDlg::OnPointCountsRead() {
  if (m_mode == 1 && m_presetsPending == 1) {
    m_presetsPending = 0;
    if (!LoadPresets()) {
      m_result = -1;
      EndWith(-1);
      return;
    }
  }
  SetTimer(TIMER_POLL, kPollMs);
  if (m_tellPointsDropped) {
    m_tellPointsDropped = false;
    const QString text = production::WithArgs(LanguageText("CONTROLLO_SCRITTURA", "s69", "", 1000),
                                              {Text("S4"), Text("S5"), Text("S2")});
    MessageBox(text, QString(), plat::MB_OK | plat::MB_ICONINFORMATION);
  }
}

void CCalibrationDlg::ShowInternal(bool valid) {
  if (!CorrectionShown()) return;
  char text[32];
  calib::SetFormsCaption(*this, IDC_INTERNAL,
                         valid ? QString::fromLatin1(FormatFixed(m_internalTemp, 1, text)) : QStringLiteral("---"), false);
}

void CCalibrationDlg::OnChannel1(uint16_t n) {
  // A write the user asked for starts from this reply; the rest of the batch is dropped.
  if (IsKnownType(m_sensorType)) {
    if (m_writePointsPending == 1) {
      m_writePointsPending = 0;
      WritePoints();
      return;
    }
    if (m_writeCorrectionPending == 1) {
      m_writeCorrectionPending = 0;
      WriteCorrection();
      return;
    }
  }
  if (m_sensorType == FAMILY_RESISTIVE) {
    m_currentCount = n;
    m_currentRead = true;
    SetCountLabel(IDC_CURRENT, n);
  } else if (m_sensorType == FAMILY_TC_K || m_sensorType == FAMILY_TC_J) {
    ShowInternalOf(n);  // the Pt100 reference
    SetTimer(TIMER_POLL, kPollMs);
  }
}

void CCalibrationDlg::ShowInternalOf(uint16_t n) {
  const std::optional<double> t = m_board.AuxCelsius(n);
  if (t) {
    m_internalTemp = *t;
    m_internalValid = true;
  }
  ShowInternal(t.has_value());
}

void CCalibrationDlg::OnChannel2(uint16_t n) {
  if (m_sensorType == FAMILY_RESISTIVE) {
    ShowInternalOf(n);  // the KTY
    SetTimer(TIMER_POLL, kPollMs);
  } else if (m_sensorType == FAMILY_TC_K || m_sensorType == FAMILY_TC_J) {
    m_currentCount = IsDlgButtonChecked(IDC_RADIO_DEGREES) ? n : static_cast<uint16_t>(n - m_zero);
    m_currentRead = true;
    SetCountLabel(IDC_CURRENT, m_currentCount);
  }
}

void CCalibrationDlg::OnLinkFailed() {
  m_lamp.SetValue(kLampRest);
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  // A write whose board was being confirmed has not gone out: Retry confirms the board again and
  // sends it, as it sends a batch cut short again whole, with the values the user asked for. A
  // write only asked for is dropped: the reload would replace the points it was to take.
  const bool unsent = m_confirming;
  m_confirming = false;
  m_writePointsPending = m_writeCorrectionPending = 0;
  m_endAfterReread = 0;
  // Captured points are the board's they were captured on; when no read can tell that board from
  // another, the question says what Retry writes.
  const bool unnumberedPoints =
      m_writeKind == WriteKind::Points && PointCaptured() && calib::Unnumbered(m_read);
  const AfterFailure answer = AskRetryAfterCut(
      m_batch, unnumberedPoints ? calib::AskRetryAfterFailureUnnumbered : calib::AskRetryAfterFailure);
  if (answer == AfterFailure::Ended) return;
  if (answer == AfterFailure::Retry) {
    m_sensorType = -1;
    if (m_batch.Cut() || unsent) {
      // The board may have been changed while the question was up: it is confirmed first.
      m_confirming = true;
      ConfirmBoard(m_check, &m_batch);
    } else {
      // The board is read again as when the dialog opened. The points captured before are
      // dropped (the user is told once the reading is in), the count shown before the failure
      // is no count to take, and a production step whose points are not written yet starts its
      // captures again, at the presets.
      m_writeKind = WriteKind::None;
      m_tellPointsDropped = m_tellPointsDropped || PointCaptured();
      m_currentRead = false;
      calib::SetFormsCaption(*this, IDC_CURRENT, QString(), false);
      if (m_mode == 1 && !m_pointsWritten) m_presetsPending = 1;
      ReadSensorType();
    }
    return;
  }
  m_result = -1;
  EndWith(-1);
}

// ---- points and edits -----------------------------------------------------------------------------

double CCalibrationDlg::ToQuantity(double degrees) const {
  switch (m_sensorType) {
    case FAMILY_RESISTIVE: return Pt100CelsiusToOhm(degrees, 1);
    case FAMILY_TC_K: return TcKCelsiusToMicrovolt(degrees, 1);
    case FAMILY_TC_J: return TcJCelsiusToMicrovolt(degrees, 1);
    default: return 0;
  }
}

double CCalibrationDlg::ToDegrees(double quantity) const {
  switch (m_sensorType) {
    case FAMILY_RESISTIVE: return Pt100OhmToCelsius(quantity, 1);
    case FAMILY_TC_K: return TcKMicrovoltToCelsius(quantity, 1);
    case FAMILY_TC_J: return TcJMicrovoltToCelsius(quantity, 1);
    default: return 0;
  }
}

void CCalibrationDlg::OnCommand(int id, int code) {
  if (code == plat::EN_KILLFOCUS &&
      (id == IDC_DEGREES_LOW || id == IDC_DEGREES_HIGH || id == IDC_QUANTITY_LOW || id == IDC_QUANTITY_HIGH))
    OnEditLeft(id);
  CLinkDialog::OnCommand(id, code);
}

void CCalibrationDlg::OnEditLeft(int id) {
  // The exchange's own message moves the focus; that is no edit being left.
  if (m_exchanging || !IsRunning()) return;
  m_exchanging = true;
  if (UpdateData(true) && IsKnownType(m_sensorType)) {
    switch (id) {
      case IDC_DEGREES_LOW: m_quantityLow = ToQuantity(m_degreesLow); break;
      case IDC_DEGREES_HIGH: m_quantityHigh = ToQuantity(m_degreesHigh); break;
      case IDC_QUANTITY_LOW: m_degreesLow = ToDegrees(m_quantityLow); break;
      case IDC_QUANTITY_HIGH: m_degreesHigh = ToDegrees(m_quantityHigh); break;
      default: break;
    }
    UpdateData(false);
  }
  m_exchanging = false;
}

void CCalibrationDlg::OnClick(int id) {
  switch (id) {
    case IDC_RADIO_DEGREES: SelectRow(0); break;
    case IDC_RADIO_QUANTITY: SelectRow(1); break;
    case IDC_CANCEL: OnCancel(); break;
    case IDC_MEMO_HIGH: OnMemoHigh(); break;
    case IDC_MEMO_LOW: OnMemoLow(); break;
    case IDC_CORRECT: m_writeCorrectionPending = 1; break;
    case IDC_CALIBRATE: m_writePointsPending = 1; break;
    default: break;
  }
}

void CCalibrationDlg::OnMemoLow() {
  // Before the first channel reply there is no count to take.
  if (!m_currentRead) {
    calib::ShowWriteRefusal(*this, "s10");
    return;
  }
  if (m_mode == 1) {
    calib::SetFormsEnabled(*this, IDC_MEMO_LOW, false);
    calib::SetFormsEnabled(*this, IDC_MEMO_HIGH, true);
    GotoDlgCtrl(IDC_MEMO_HIGH);
  }
  m_capturedLow = m_currentCount;
  m_lowCaptured = true;
  SetCountLabel(IDC_LOW_COUNT, m_capturedLow);
}

void CCalibrationDlg::OnMemoHigh() {
  if (!m_currentRead) {
    calib::ShowWriteRefusal(*this, "s10");
    return;
  }
  if (m_mode == 1) {
    calib::SetFormsEnabled(*this, IDC_MEMO_HIGH, false);
    calib::SetFormsEnabled(*this, IDC_CALIBRATE, true);
    GotoDlgCtrl(IDC_CALIBRATE);
  }
  m_capturedHigh = m_currentCount;
  m_highCaptured = true;
  SetCountLabel(IDC_HIGH_COUNT, m_capturedHigh);
}

bool CCalibrationDlg::LoadPresets() {
  const char* lowKey = nullptr;
  const char* highKey = nullptr;
  if (m_step == 1) {
    lowKey = "s100";
    highKey = "s101";
  } else if (m_step == 2) {
    lowKey = "s200";
    highKey = "s201";
  } else {
    return false;
  }
  const std::string low = ReadLanguageText("TARATURA_CALIBRAZIONE", lowKey, "", kTextSize);
  const std::string high = ReadLanguageText("TARATURA_CALIBRAZIONE", highKey, "", kTextSize);
  m_degreesLow = std::atoi(low.c_str());
  m_degreesHigh = std::atoi(high.c_str());
  m_quantityLow = ToQuantity(m_degreesLow);
  m_quantityHigh = ToQuantity(m_degreesHigh);
  m_exchanging = true;
  UpdateData(false);
  m_exchanging = false;
  calib::SetFormsEnabled(*this, IDC_MEMO_LOW, true);
  GotoDlgCtrl(IDC_MEMO_LOW);
  for (int id : {IDC_CANCEL, IDC_CALIBRATE, IDC_MEMO_HIGH, IDC_CORRECT}) calib::SetFormsEnabled(*this, id, false);
  return true;
}

void CCalibrationDlg::ShowNotCaptured() {
  MessageBox(LanguageText("ERRORI", "S14", "ERRORE STRINGHE", kTextSize),
             LanguageText("ERRORI", "S9", "ERRORE STRINGHE", kTextSize), plat::MB_ICONEXCLAMATION);
}

void CCalibrationDlg::RefuseWrite(const char* key, const QStringList& args) {
  EndWaitCursor();
  calib::ShowWriteRefusal(*this, key, args);
  SetTimer(TIMER_POLL, kPollMs);
}

QString CCalibrationDlg::DescribeQuantity(double quantity, double degrees) const {
  char value[32], celsius[32];
  const bool ohms = m_sensorType == FAMILY_RESISTIVE;
  // A number keeps its unit on its line (no-break spaces).
  FormatFixed(degrees, 1, celsius);
  const QString inDegrees = QLatin1String(celsius) + QStringLiteral("\u00A0°C");
  if (quantity == (ohms ? PT100_OUT_OF_RANGE : TC_UV_OUT_OF_RANGE)) return inDegrees;
  FormatFixed(quantity, ohms ? 2 : 0, value);
  return QLatin1String(value) + (ohms ? QStringLiteral("\u00A0Ω (") : QStringLiteral("\u00A0µV (")) + inDegrees + ')';
}

void CCalibrationDlg::RetakePoints(int memo) {
  if (m_mode != 1) return;
  calib::SetFormsEnabled(*this, IDC_MEMO_LOW, true);
  calib::SetFormsEnabled(*this, IDC_MEMO_HIGH, true);
  GotoDlgCtrl(memo);
}

void CCalibrationDlg::RefusePoints(BoardCalibration::Refusal why, long lowCount, long highCount) {
  const QString calibrate = Text("S2");
  if (why == BoardCalibration::Refusal::NoSpan) {
    RefuseWrite("s25", {QString::number(lowCount), calibrate});
    RetakePoints(IDC_MEMO_LOW);
    return;
  }
  if (why == BoardCalibration::Refusal::Count) {
    // The count as the dialog shows it, the range a word holds, and the button that takes it.
    const bool low = m_board.PointRefusal(lowCount, m_quantityLow) == BoardCalibration::Refusal::Count;
    // A count captured since the board was read was off scale when taken; any other is the one
    // the board holds.
    const char* key = low ? (m_lowCaptured ? "s37" : "s70") : (m_highCaptured ? "s38" : "s71");
    RefuseWrite(key, {QString::number(low ? lowCount : highCount), QStringLiteral("0"),
                      QString::number(CValueCodec::kMax16), Text(low ? "S4" : "S5"), calibrate});
    RetakePoints(low ? IDC_MEMO_LOW : IDC_MEMO_HIGH);
    return;
  }
  const bool low = m_board.PointRefusal(lowCount, m_quantityLow) != BoardCalibration::Refusal::None;
  const BoardCalibration::Range range = m_board.PointQuantityRange();
  RefuseWrite(low ? "s26" : "s27",
              {low ? DescribeQuantity(m_quantityLow, m_degreesLow) : DescribeQuantity(m_quantityHigh, m_degreesHigh),
               DescribeQuantity(range.low, ToDegrees(range.low)), DescribeQuantity(range.high, ToDegrees(range.high)),
               calibrate});
}

void CCalibrationDlg::SendBatch() {
  const LinkPause pause;
  // A write the link turned away has posted its failure: nothing more follows it.
  if (m_batch.Send(Handle())) g_deviceLink.SendCommand(CMD_EE_READ, Handle(), EE_SENSOR_TYPE, 0);
}

void CCalibrationDlg::ConfirmThenSend() {
  calib::PrepareCheck(m_check, m_cycleBoard, m_read, CheckedWords());
  m_confirming = true;
  ConfirmBoard(m_check, &m_batch);
}

std::vector<uint8_t> CCalibrationDlg::CheckedWords() const {
  const bool resistive = m_sensorType == FAMILY_RESISTIVE;
  // The points: the counts and quantities a write not captured anew carries over as read. The
  // correction: the line of the internal temperature it corrects, and the words it moves.
  if (m_writeKind == WriteKind::Points)
    return resistive ? calib::IdentityAnd({EE_CAL_10, EE_CAL_12, EE_CAL_18, EE_CAL_20})
                     : calib::IdentityAnd({EE_CAL_20, EE_CAL_22, EE_CAL_24, EE_CAL_26, EE_CAL_28, EE_CAL_30});
  return resistive ? calib::IdentityAnd({EE_CAL_14, EE_CAL_16, EE_CAL_22, EE_CAL_24})
                   : calib::IdentityAnd({EE_CAL_04, EE_CAL_10, EE_CAL_18});
}

void CCalibrationDlg::OnBoardConfirmed() {
  if (!m_confirming) return;  // given up meanwhile
  m_confirming = false;
  KillTimer(TIMER_POLL);
  SendBatch();
}

void CCalibrationDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  if (!m_confirming) return;  // given up meanwhile
  m_confirming = false;
  KillTimer(TIMER_POLL);
  const WriteKind kind = m_writeKind;
  m_writeKind = WriteKind::None;
  m_batch.Clear();
  if (m_mode == 1) {
    // A production step goes on with no board but the one its cycle started on.
    production::TellOtherBoardInCycle(this, "s33");
    m_result = -1;
    EndWith(-1);
    return;
  }
  TellOtherBoard(*this, LanguageText("CONTROLLO_SCRITTURA", kind == WriteKind::Points ? "s50" : "s51", "", kTextSize));
  if (!IsRunning()) return;
  // The board on the port is read as after a Retry: its own points and values are shown.
  m_sensorType = -1;
  ReadSensorType();
}

void CCalibrationDlg::OnBatchWritten() {
  const WriteKind kind = m_writeKind;
  m_writeKind = WriteKind::None;
  if (m_cycleBoard != nullptr) m_cycleBoard->RecordWrites(m_batch);
  if (kind == WriteKind::Points) {
    m_pointsWritten = true;
    if (m_mode == 1) {
      calib::SetFormsEnabled(*this, IDC_CORRECT, true);
      EnableWindow(IDC_REFERENCE, true);
      GotoDlgCtrl(IDC_REFERENCE);
    }
  } else if (kind == WriteKind::Correction && m_mode == 1 && m_pointsWritten) {
    // The step is done once the re-read that follows has come back.
    m_endAfterReread = 1;
  }
}

void CCalibrationDlg::WritePoints() {
  long low = 0, high = 0;
  if (!calib::ParseCount(calib::FormsCaption(*this, IDC_LOW_COUNT), low) ||
      !calib::ParseCount(calib::FormsCaption(*this, IDC_HIGH_COUNT), high)) {
    ShowNotCaptured();
    SetTimer(TIMER_POLL, kPollMs);
    return;
  }
  BeginWaitCursor();
  m_exchanging = true;
  const bool fieldsRead = UpdateData(true);
  m_exchanging = false;
  if (!fieldsRead) {
    // A point that does not read as a number writes nothing; the button can be pressed again.
    EndWaitCursor();
    SetTimer(TIMER_POLL, kPollMs);
    return;
  }
  // Every point must lie on the sensor's curve, every value must fit its word and the two counts
  // must differ (a line without span measures nothing), or nothing is written.
  const BoardCalibration::WriteSet points = m_board.PointWrites(low, high, m_quantityLow, m_quantityHigh);
  if (!points) {
    RefusePoints(points.refusal, low, high);
    return;
  }
  CWriteBatch batch;
  for (const BoardCalibration::WordWrite& w : points.words) batch.AddCoded(w.word, w.coded);
  KillTimer(TIMER_POLL);
  if (m_mode == 1) calib::SetFormsEnabled(*this, IDC_CALIBRATE, false);
  m_batch = batch;
  m_writeKind = WriteKind::Points;
  EndWaitCursor();
  ConfirmThenSend();
}

void CCalibrationDlg::WriteCorrection() {
  BeginWaitCursor();
  m_exchanging = true;
  const bool fieldsRead = UpdateData(true);
  m_exchanging = false;
  if (!fieldsRead) {
    EndWaitCursor();
    SetTimer(TIMER_POLL, kPollMs);
    return;
  }
  // Without an internal temperature of this run there is nothing to correct.
  if (!m_internalValid) {
    RefuseWrite("s2");
    return;
  }
  // A reference line without span gives no degrees per count; any other refusal is a value its
  // word cannot hold.
  const BoardCalibration::WriteSet correction = m_board.CorrectionWrites(m_reference - m_internalTemp);
  if (!correction) {
    RefuseWrite(correction.refusal == BoardCalibration::Refusal::NoSpan ? "s3" : "s4");
    return;
  }
  CWriteBatch batch;
  for (const BoardCalibration::WordWrite& w : correction.words) batch.AddCoded(w.word, w.coded);
  KillTimer(TIMER_POLL);
  m_batch = batch;
  m_writeKind = WriteKind::Correction;
  EndWaitCursor();
  ConfirmThenSend();
}

// ---- leaving --------------------------------------------------------------------------------------

void CCalibrationDlg::EndWith(int result) {
  m_result = result;
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  m_lamp.SetValue(kLampRest);
  EndDialog(result);
}

std::optional<UnfinishedWrite> CCalibrationDlg::WriteOnTheWire() const {
  return calib::NamedWrite(m_batch.Unfinished(), LanguageText("CONTROLLO_SCRITTURA",
                                                              m_writeKind == WriteKind::Points ? "s50" : "s51", "",
                                                              kTextSize));
}

void CCalibrationDlg::OnOK() {}  // Enter does not end the dialog

void CCalibrationDlg::OnCancel() {
  FinishWriteOnTheWire(Closing::ByUser);
  BeginWaitCursor();
  EndWith(-2);
  EndWaitCursor();
}

void CCalibrationDlg::OnClose() {
  FinishWriteOnTheWire(Closing::ByUser);
  EndWith(m_result);
}

bool CCalibrationDlg::OnCtlColor(int id, QColor& background, QColor& text) {
  if (id == IDC_DEGREES_LOW || id == IDC_DEGREES_HIGH || id == IDC_QUANTITY_LOW || id == IDC_QUANTITY_HIGH ||
      id == IDC_REFERENCE) {
    background = Qt::black;
    text = QColor(0, 198, 0);
    return true;
  }
  return plat::DialogBase::OnCtlColor(id, background, text);
}

void CCalibrationDlg::OnDestroy() {
  g_deviceLink.CancelPending();
  m_lamp.Detach();
}
