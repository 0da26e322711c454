#include "COffsetDlg.h"

#include <QLineEdit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "ActivityLamp.h"
#include "CCommandButton.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"
#include "text/FormatChecked.h"
#include "protocol/CValueCodec.h"
#include "protocol/CalibrationLine.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReplyFrame.h"
#include "protocol/TemperatureConversions.h"
#include "ui/Resources.h"
#include "ui/UiTypes.h"
#include "WriteChecks.h"

namespace {

constexpr size_t kTextSize = 100;
constexpr size_t kErrorSize = 200;
constexpr const char* kNoReading = "---";
constexpr double kResistiveLow = -60.0, kResistiveHigh = 310.0;
constexpr double kKtyLow = -50.0, kKtyHigh = 90.0;
constexpr double kTcKHigh = 1200.0, kTcJHigh = 850.0;

QString Text(const char* key) { return LanguageText("IMPOSTA_OFFSET", key, "", kTextSize); }
QString ErrorText(const char* key) { return LanguageText("ERRORI", key, "", kErrorSize); }

plat::DialogItem Item(plat::ItemClass kind, int id, int x, int y, int w, int h, uint32_t style = 0) {
  plat::DialogItem item;
  item.kind = kind;
  item.id = id;
  item.rect = QRect(x, y, w, h);
  item.style = style;
  return item;
}

plat::DialogItem Control(const char* clsid, int id, int x, int y, int w, int h) {
  plat::DialogItem item = Item(plat::ItemClass::ActiveX, id, x, y, w, h, plat::WS_TABSTOP);
  item.clsid = clsid;
  return item;
}

int16_t SignedValue(const ReplyFrame& frame) { return g_valueCodec.Decode16(frame.Coded()); }

bool Outside(double t, double low, double high) { return t < low || t > high; }

}  // namespace

COffsetDlg::COffsetDlg(QWidget* parent) : CLinkDialog(IDD, parent) {
  RegisterTemplate();
  SetReplyLamp(&m_lamp);
}

void COffsetDlg::RegisterTemplate() {
  plat::DialogTemplate t;
  t.caption = QStringLiteral("Offset");
  t.width = 300;
  t.height = 200;
  t.items.push_back(Control(CLabelControl::kClsid, IDC_MAIN_HEADING, 8, 8, 130, 12));
  t.items.push_back(Control(CRedmark::kClsid, IDC_LAMP, 142, 8, 14, 14));
  t.items.push_back(Control(CLabelControl::kClsid, IDC_MAIN_VALUE, 8, 24, 148, 30));
  t.items.push_back(Control(CCalorix::kClsid, IDC_MAIN_GAUGE, 164, 8, 128, 80));
  t.items.push_back(Control(CLabelControl::kClsid, IDC_AUX_HEADING, 8, 60, 148, 12));
  t.items.push_back(Control(CLabelControl::kClsid, IDC_AUX_VALUE, 8, 74, 148, 20));
  t.items.push_back(Control(CCalorix::kClsid, IDC_AUX_GAUGE, 164, 92, 128, 60));
  t.items.push_back(Control(CLabelControl::kClsid, IDC_WANTED_CAPTION, 8, 100, 148, 12));
  t.items.push_back(Item(plat::ItemClass::Edit, IDC_WANTED, 8, 114, 148, 22, plat::WS_TABSTOP | plat::ES_RIGHT));
  t.items.push_back(Item(plat::ItemClass::PushButton, IDC_SET, 8, 142, 70, 16, plat::WS_TABSTOP));
  t.items.push_back(Item(plat::ItemClass::PushButton, IDC_RESET, 86, 142, 70, 16, plat::WS_TABSTOP));
  t.items.push_back(Item(plat::ItemClass::Progress, IDC_PROGRESS, 8, 164, 148, 10));
  t.items.push_back(Item(plat::ItemClass::PushButton, plat::IDCANCEL, 222, 178, 70, 16, plat::WS_TABSTOP));
  plat::Resources::RegisterDialog(IDD, t);
}

// ---- opening ------------------------------------------------------------------------------------

bool COffsetDlg::OnInitDialog() {
  plat::DialogBase::OnInitDialog();
  m_ending = false;
  m_lamp.Attach(GetControl(IDC_LAMP));
  m_mainGauge.Attach(GetControl(IDC_MAIN_GAUGE));
  m_auxGauge.Attach(GetControl(IDC_AUX_GAUGE));
  m_mainValue.Attach(GetControl(IDC_MAIN_VALUE));
  m_auxValue.Attach(GetControl(IDC_AUX_VALUE));
  m_lamp.SetValue(kLampRest);

  SetWindowText(Text("s1"));
  CLabelControl label;
  label.Attach(GetControl(IDC_MAIN_HEADING));
  label.SetCaption(LanguageText("VIS_TEMP", "S2", "", kTextSize));
  label.Attach(GetControl(IDC_AUX_HEADING));
  label.SetCaption(Text("s7"));
  label.Attach(GetControl(IDC_WANTED_CAPTION));
  label.SetCaption(Text("s3"));
  SetDlgItemText(IDC_SET, Text("s4"));
  SetDlgItemText(IDC_RESET, Text("s5"));
  SetDlgItemText(plat::IDCANCEL, Text("s6"));

  QFont lcd("LcdD");
  lcd.setPixelSize(30);
  lcd.setWeight(QFont::Normal);
  SetDlgItemFont(IDC_WANTED, lcd);
  m_mainValue.SetFont(lcd);
  m_auxValue.SetFont(lcd);
  m_mainGauge.SetValue(0);
  m_auxGauge.SetValue(0);
  m_mainValue.SetCaption(QString::fromLatin1(kNoReading));
  m_auxValue.SetCaption(QString::fromLatin1(kNoReading));

  m_resistanceOffset = std::atof(
      plat::GetPrivateProfileString("CONFIGURAZIONE", "OFFSET_EST", "0", kTextSize, g_configFile).c_str());
  plat::GetPrivateProfileString("CONFIGURAZIONE", "OFFSET_INT", "0", kTextSize, g_configFile);
  Progress(IDC_PROGRESS).SetPos(0);
  // Nothing can be written before the board's calibration is known.
  EnableWindow(IDC_SET, false);
  EnableWindow(IDC_RESET, false);

  SendRead(EE_FLAGS);
  return true;
}

// ---- requests -------------------------------------------------------------------------------------

void COffsetDlg::SendRead(int word) {
  g_serialLink.InsON();
  g_deviceLink.SendCommand(CMD_EE_READ, Handle(), g_valueCodec.Encode16(static_cast<int16_t>(word)), 0);
  g_serialLink.InsOFF();
}

void COffsetDlg::ReadSensorType() {
  m_initialRead = true;
  m_sensorType = -1;
  m_wordsRead = 0;
  m_ready = false;
  EnableWindow(IDC_SET, false);
  EnableWindow(IDC_RESET, false);
  SendRead(EE_SENSOR_TYPE);
}

void COffsetDlg::ReadCalibrationWords() {
  // The thresholds come after the words they are converted with; word 8 comes last and starts
  // the polling.
  static constexpr int kResistive[] = {18, 20, 22, 24, 14, 16, 10, 12, 48, 0, 2, 8};
  static constexpr int kThermocouple[] = {24, 26, 28, 30, 16, 18, 12, 14, 32, 10, 4, 20, 22, 48, 0, 2, 8};
  const std::span<const int> words =
      m_sensorType == FAMILY_RESISTIVE ? std::span<const int>(kResistive) : std::span<const int>(kThermocouple);
  g_serialLink.InsON();
  for (int word : words)
    g_deviceLink.SendCommand(CMD_EE_READ, Handle(), g_valueCodec.Encode16(static_cast<int16_t>(word)), 0);
  g_serialLink.InsOFF();
}

void COffsetDlg::PollDevice() {
  const int main = m_sensorType == FAMILY_RESISTIVE ? CMD_READ_CH1 : CMD_READ_CH2;
  const int other = main == CMD_READ_CH1 ? CMD_READ_CH2 : CMD_READ_CH1;
  const plat::MessageTargetPtr window = Handle();
  g_serialLink.InsON();
  g_deviceLink.SendCommand(main, window, 0, 0);
  g_deviceLink.SendCommand(CMD_READ_STATUS, window, 0, 0);
  g_deviceLink.SendCommand(main, window, 0, 0);
  g_deviceLink.SendCommand(CMD_EE_READ, window, g_valueCodec.Encode16(EE_SENSOR_TYPE), 0);
  g_deviceLink.SendCommand(main, window, 0, 0);
  g_deviceLink.SendCommand(other, window, 0, 0);
  g_serialLink.InsOFF();
}

void COffsetDlg::SetGaugeRanges() {
  auto set = [](CCalorix& gauge, double high, double low) {
    gauge.SetUpperEnd(high);
    gauge.SetLowerEnd(low);
    gauge.SetValue(low);
  };
  switch (m_sensorType) {
    case FAMILY_RESISTIVE: set(m_mainGauge, kResistiveHigh, kResistiveLow), set(m_auxGauge, kKtyHigh, kKtyLow); break;
    case FAMILY_TC_K: set(m_mainGauge, kTcKHigh, 0), set(m_auxGauge, kResistiveHigh, kResistiveLow); break;
    case FAMILY_TC_J: set(m_mainGauge, kTcJHigh, 0), set(m_auxGauge, kResistiveHigh, kResistiveLow); break;
    default: break;
  }
}

void COffsetDlg::OnTimer(int id) {
  if (id != TIMER_POLL) return;
  KillTimer(TIMER_POLL);
  PollDevice();
}

// ---- replies --------------------------------------------------------------------------------------

void COffsetDlg::OnReply(plat::WPARAM command, const ReplyFrame& frame) {
  switch (command) {
    case CMD_READ_CH1:
      if (m_writeRequested) {
        m_writeRequested = false;
        m_reset = false;
        // When nothing went out, the polling goes on; on a thermocouple board (or one of unknown
        // type) this reply closed the batch, so the next one is started here.
        if (WriteOffset() != 0 && m_sensorType != FAMILY_RESISTIVE) SetTimer(TIMER_POLL, kPollPauseMs);
      } else {
        OnChannelReply(1, frame.Raw());
      }
      break;
    case CMD_READ_CH2: OnChannelReply(2, frame.Raw()); break;
    case CMD_EE_READ: OnWordReply(frame.Header() - CMD_EE_WRITE, frame); break;
    case CMD_EE_WRITE: OnWriteAcknowledged(); break;
    default: break;
  }
}

double COffsetDlg::ThermocoupleCelsius(double microvolts) const {
  return m_sensorType == FAMILY_TC_K ? TcKMicrovoltToCelsius(microvolts, 1) : TcJMicrovoltToCelsius(microvolts, 1);
}

void COffsetDlg::ShowValue(bool main, double gaugeValue, const QString& text) {
  (main ? m_mainGauge : m_auxGauge).SetValue(gaugeValue);
  (main ? m_mainValue : m_auxValue).SetCaption(text);
}

void COffsetDlg::OnChannelReply(int channel, uint16_t count) {
  const QString none = QString::fromLatin1(kNoReading);
  char text[32];
  if (m_sensorType == FAMILY_RESISTIVE) {
    if (channel == 1) {
      const CalibrationLine line(m_mainCount1, m_r1, m_mainCount2, m_r2);
      const double t = line.HasSpan() ? Pt100OhmToCelsius(line.Value(count) + m_resistanceOffset, 1) + m_displayOffset : 0;
      if (!line.HasSpan() || Outside(t, kResistiveLow, kResistiveHigh))
        return ShowValue(true, kResistiveLow, none);
      return ShowValue(true, t, QString::fromLatin1(FormatFixed(t, 1, text)));
    }
    const CalibrationLine line(m_auxCount1, m_ktyLow, m_auxCount2, m_ktyHigh);
    const double t = line.HasSpan() ? line.Value(count) : 0;
    if (!line.HasSpan() || Outside(t, kKtyLow, kKtyHigh))
      ShowValue(false, 0, none);
    else
      ShowValue(false, t, QString::fromLatin1(FormatFixed(t, 1, text)));
    SetTimer(TIMER_POLL, kPollPauseMs);
    return;
  }
  if (channel == 1) {
    // The Pt100 reference of a thermocouple board; the last request of a batch.
    const CalibrationLine line(m_auxCount1, 100.0, m_auxCount2, m_r0);
    const double t = line.HasSpan() ? Pt100OhmToCelsius(line.Value(count), 1) : 0;
    if (!line.HasSpan() || Outside(t, kResistiveLow, kResistiveHigh))
      ShowValue(false, 0, none);
    else
      ShowValue(false, t, QString::fromLatin1(FormatFixed(t, 1, text)));
    SetTimer(TIMER_POLL, kPollPauseMs);
    return;
  }
  const CalibrationLine line(m_mainCount1, m_microvolt1, m_mainCount2, m_microvolt2);
  if (!line.HasSpan()) return ShowValue(true, 0, none);
  const double t = ThermocoupleCelsius(line.Value(count)) + m_displayOffset;
  if (Outside(t, 0, m_sensorType == FAMILY_TC_K ? kTcKHigh : kTcJHigh)) return ShowValue(true, 0, none);
  const char* shown = FormatFixed(t, 1, text);
  double figure = 0;
  std::from_chars(shown, shown + std::strlen(shown), figure);
  char whole[32];
  std::snprintf(whole, sizeof whole, "%.0f", RoundHalfAway(figure) + 0.0);
  ShowValue(true, t, QString::fromLatin1(whole));
}

double COffsetDlg::OffsetOfWord(uint16_t coded) const {
  const CalibrationLine line(m_mainCount1, m_r1, m_mainCount2, m_r2);
  const auto high = static_cast<uint8_t>(coded >> 8), low = static_cast<uint8_t>(coded & 0xFF);
  const uint16_t raw = static_cast<uint16_t>(high * 128 + low);
  if (high == 0 || low == 0 || raw == EE_NO_DISPLAY_OFFSET || !line.HasSpan()) return 0;
  return Pt100OhmToCelsius(line.Value(raw) + m_resistanceOffset, 1);
}

std::optional<int16_t> COffsetDlg::MovedThreshold(int16_t count, double shift) const {
  // Four decimals: the moved value is worked out from the threshold as stored, not from a
  // rounded figure, so that a move and its way back meet again.
  constexpr int kDecimals = 4;
  if (m_sensorType == FAMILY_RESISTIVE) {
    // The threshold as the live display shows it, less the display offset.
    const CalibrationLine line(m_mainCount1, m_r1, m_mainCount2, m_r2);
    if (!line.HasSpan()) return std::nullopt;
    const double t = Pt100OhmToCelsius(line.Value(count) + m_resistanceOffset, kDecimals);
    const double moved = t - shift;
    if (Outside(t, kResistiveLow, kResistiveHigh) || Outside(moved, kResistiveLow, kResistiveHigh))
      return std::nullopt;
    return CheckedCount(line, Pt100CelsiusToOhm(moved, kDecimals) - m_resistanceOffset, true);
  }
  const CalibrationLine line(m_mainCount1, m_microvolt1, m_mainCount2, m_microvolt2);
  if (!line.HasSpan()) return std::nullopt;
  const bool typeK = m_sensorType == FAMILY_TC_K;
  const double high = typeK ? kTcKHigh : kTcJHigh;
  const double t = ThermocoupleCelsius(line.Value(count));
  const double moved = t - shift;
  if (Outside(t, 0, high) || Outside(moved, 0, high)) return std::nullopt;
  return CheckedCount(line, typeK ? TcKCelsiusToMicrovolt(moved, kDecimals) : TcJCelsiusToMicrovolt(moved, kDecimals),
                      true);
}

void COffsetDlg::OnWordReply(int word, const ReplyFrame& frame) {
  const uint16_t raw = frame.Raw();
  const int16_t value = SignedValue(frame);
  if (word >= 0 && word <= EE_LAST_WORD && word % 2 == 0) m_wordsRead |= 1u << (word / 2);
  switch (word) {
    case EE_FLAGS: ReadSensorType(); return;
    case EE_SENSOR_TYPE:
      if (raw <= FAMILY_TC_J) {
        m_sensorType = static_cast<int16_t>(raw);
        if (m_initialRead) {
          ReadCalibrationWords();
          m_initialRead = false;
        }
      } else {
        m_sensorType = -1;
        if (m_initialRead) {
          m_initialRead = false;
          MessageBox(ErrorText("s8"), ErrorText("s7"), plat::MB_ICONEXCLAMATION);
        }
      }
      return;
    case EE_DISPLAY_OFFSET:
      m_offsetCoded = frame.Coded();
      m_displayOffset = m_oldOffset = OffsetOfWord(m_offsetCoded);
      return;
    case EE_THRESHOLD_MIN: m_minCount = value; return;
    case EE_THRESHOLD_MAX: m_maxCount = value; return;
    case EE_ACTION: {
      // The last word of the set: a write may be worked out once every word of it has come.
      static constexpr int kResistive[] = {18, 20, 22, 24, 14, 16, 10, 12, 48, 0, 2, 8};
      static constexpr int kThermocouple[] = {24, 26, 28, 30, 16, 18, 12, 14, 32, 10, 4, 20, 22, 48, 0, 2, 8};
      uint32_t needed = 0;
      if (m_sensorType == FAMILY_RESISTIVE)
        for (int w : kResistive) needed |= 1u << (w / 2);
      else if (m_sensorType == FAMILY_TC_K || m_sensorType == FAMILY_TC_J)
        for (int w : kThermocouple) needed |= 1u << (w / 2);
      m_ready = needed != 0 && (m_wordsRead & needed) == needed;
      if (m_ready && !m_writeInProgress) EnableButtons();
      SetGaugeRanges();
      SetTimer(TIMER_POLL, kPollPauseMs);
      return;
    }
    default: break;
  }
  const auto rawSigned = static_cast<int16_t>(raw);
  if (m_sensorType == FAMILY_RESISTIVE) {
    switch (word) {
      case EE_CAL_10: m_mainCount1 = value; break;
      case EE_CAL_12: m_mainCount2 = value; break;
      case EE_CAL_14: m_auxCount1 = value; break;
      case EE_CAL_16: m_auxCount2 = value; break;
      case EE_CAL_18: m_r1 = value / 100.0 + 80.0; break;
      case EE_CAL_20: m_r2 = value / 100.0 + 80.0; break;
      case EE_CAL_22: m_ktyLow = value / 10.0; break;
      case EE_CAL_24: m_ktyHigh = value / 10.0; break;
      default: break;
    }
    return;
  }
  switch (word) {
    case EE_CAL_04: m_auxCount1 = rawSigned; break;
    case EE_CAL_10: m_auxCount2 = rawSigned; break;
    case EE_CAL_20: m_mainCount1 = rawSigned; break;
    case EE_CAL_22: m_mainCount2 = rawSigned; break;
    case EE_CAL_16: m_referenceTemp = value / 10.0; break;
    case EE_CAL_18: m_r0 = value / 100.0; break;
    case EE_CAL_24:
    case EE_CAL_28: m_microvoltHigh = frame.Coded(); break;
    case EE_CAL_26:
    case EE_CAL_30:
      (word == EE_CAL_26 ? m_microvolt1 : m_microvolt2) =
          g_valueCodec.Decode32(static_cast<uint32_t>(m_microvoltHigh) << 16 | frame.Coded());
      break;
    default: break;
  }
}

void COffsetDlg::SendNextWrite() {
  const PendingWrite& w = m_writes[m_nextWrite];
  g_serialLink.InsON();
  g_deviceLink.SendCommand(CMD_EE_WRITE, Handle(), g_valueCodec.Encode16(w.value), w.word);
  g_serialLink.InsOFF();
}

void COffsetDlg::OnWriteAcknowledged() {
  if (!m_writeInProgress || m_nextWrite >= m_writes.size()) return;
  Progress(IDC_PROGRESS).SetPos(static_cast<int>(++m_nextWrite));
  if (m_nextWrite < m_writes.size()) {
    SendNextWrite();
    return;
  }
  // The whole write has reached the board: what it now holds, then word 48 read back, then the
  // polling.
  for (const PendingWrite& w : m_writes) {
    if (w.word == EE_THRESHOLD_MAX) m_maxCount = w.value;
    if (w.word == EE_THRESHOLD_MIN) m_minCount = w.value;
  }
  m_writes.clear();
  m_nextWrite = 0;
  m_writeInProgress = false;
  m_initialRead = false;
  SendRead(EE_DISPLAY_OFFSET);
  SetTimer(TIMER_POLL, kPollPauseMs);
  Progress(IDC_PROGRESS).SetPos(0);
  if (m_ready) EnableButtons();
}

void COffsetDlg::OnLinkFailed() {
  m_lamp.SetValue(kLampRest);
  g_deviceLink.CancelPending();
  MessageBeep(0);
  QString text = ErrorText("s13");
  // Part of a write may have reached the board: the user is told, and Retry sends it all again.
  if (m_writeInProgress) text += QLatin1Char('\n') + ErrorText(kWriteIncompleteKey);
  if (MessageBox(text, QString(), plat::MB_RETRYCANCEL | plat::MB_ICONSTOP) == plat::IDRETRY) {
    if (m_writeInProgress) {
      m_nextWrite = 0;
      Progress(IDC_PROGRESS).SetPos(0);
      SendNextWrite();
      return;
    }
    ReadSensorType();
  } else {
    KillTimer(TIMER_POLL);
    m_writeInProgress = false;
    m_writes.clear();
    m_result = -1;
    End(m_result);
  }
  Progress(IDC_PROGRESS).SetPos(0);
  if (m_ready) EnableButtons();
}

// ---- setting the offset -------------------------------------------------------------------------

void COffsetDlg::EnableButtons() {
  EnableWindow(IDC_SET, true);
  EnableWindow(IDC_RESET, true);
}

void COffsetDlg::OnCommand(int id, int code) {
  if (id == IDC_SET && code == plat::BN_CLICKED)
    OnSet();
  else if (id == IDC_RESET && code == plat::BN_CLICKED)
    OnReset();
  else if (id == IDC_WANTED && code == plat::EN_CHANGE)
    FilterEntry();
}

void COffsetDlg::OnSet() {
  if (!m_ready || m_writeInProgress) return;
  m_writeRequested = true;
  EnableWindow(IDC_SET, false);
}

void COffsetDlg::OnReset() {
  if (!m_ready || m_writeInProgress) return;
  EnableWindow(IDC_RESET, false);
  m_newOffset = 0;
  m_reset = true;
  const bool sent = WriteOffset() == 0;
  m_reset = false;
  if (!sent) EnableButtons();
}

void COffsetDlg::Refuse(const QString& text, const QString& caption) {
  MessageBox(text, caption, plat::MB_ICONEXCLAMATION);
  EnableButtons();
}

int COffsetDlg::ValidateOffset() {
  const QString entry = GetDlgItemText(IDC_WANTED);
  if (entry.isEmpty()) {
    Refuse(ErrorText("s37"), ErrorText("s16"));
    return -30;
  }
  const std::string measured = m_mainValue.GetCaption().toStdString();
  // Without a reading there is nothing to take the offset from: "---" would count as 0 degrees.
  char* end = nullptr;
  const double shown = std::strtod(measured.c_str(), &end);
  if (measured.empty() || end == measured.c_str()) {
    Refuse(ErrorText(kNoReadingKey), ErrorText("s9"));
    return -30;
  }
  m_newOffset = std::atof(entry.toStdString().c_str()) - (shown - m_oldOffset);
  EnableButtons();
  if (!(m_newOffset > -kOffsetLimit && m_newOffset < kOffsetLimit)) {
    MessageBox(ErrorText("s36"), ErrorText("s9"), plat::MB_ICONEXCLAMATION);
    return -30;
  }
  return 0;
}

int COffsetDlg::WriteOffset() {
  // Nothing is worked out from a calibration that has not been read, and one write at a time.
  if (!m_ready || m_writeInProgress) return -1;
  if (!m_reset && ValidateOffset() != 0) return -1;

  // The offset's count on line A (built from the line-A fields whatever the board, as word 48 is
  // read back), then the thresholds moved by what that count really means.
  const CalibrationLine lineA(m_mainCount1, m_r1, m_mainCount2, m_r2);
  if (!lineA.HasSpan()) {
    Refuse(ErrorText(kNoCalibrationKey), ErrorText("s9"));
    return -1;
  }
  const std::optional<int16_t> offsetCount = CheckedCount(lineA, Pt100CelsiusToOhm(m_newOffset, 1));
  const std::optional<uint16_t> offsetCoded = offsetCount ? g_valueCodec.TryEncode16(*offsetCount) : std::nullopt;
  if (!offsetCoded) {
    Refuse(ErrorText(kTooLargeKey), ErrorText("s9"));
    return -1;
  }
  // An offset that stays what it was moves nothing: the thresholds keep their counts exactly.
  const double shift = OffsetOfWord(*offsetCoded) - m_oldOffset;
  std::optional<int16_t> maxCount = m_maxCount, minCount = m_minCount;
  if (shift != 0) {
    maxCount = MovedThreshold(m_maxCount, shift);
    minCount = MovedThreshold(m_minCount, shift);
  }
  if (!maxCount || !minCount) {
    const bool resistive = m_sensorType == FAMILY_RESISTIVE;
    const double high = resistive ? kResistiveHigh : m_sensorType == FAMILY_TC_K ? kTcKHigh : kTcJHigh;
    const std::string format = ReadLanguageText("ERRORI", "s12", "", kErrorSize);
    Refuse(QString::fromStdString(plat::FormatChecked(format, 1, resistive ? kResistiveLow : 0.0, 1, high)),
           ErrorText("s9"));
    return -1;
  }

  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  m_writes = {{EE_DISPLAY_OFFSET, *offsetCount}, {EE_THRESHOLD_MAX, *maxCount}, {EE_THRESHOLD_MIN, *minCount}};
  m_nextWrite = 0;
  m_writeInProgress = true;
  EnableWindow(IDC_SET, false);
  EnableWindow(IDC_RESET, false);
  plat::ProgressCtrl progress = Progress(IDC_PROGRESS);
  progress.SetRange(0, static_cast<int>(m_writes.size()));
  progress.SetPos(0);
  SendNextWrite();
  return 0;
}

void COffsetDlg::FilterEntry() {
  if (m_sensorType == -1) return;
  const QString before = GetDlgItemText(IDC_WANTED);
  QString text = before;
  const bool resistive = m_sensorType == FAMILY_RESISTIVE;
  bool removed = true;
  while (removed) {
    removed = false;
    bool point = false;
    for (int i = 0; i < text.size(); ++i) {
      const QChar c = text[i];
      bool keep = c.isDigit() && c.unicode() < 128;
      if (c == '-' && i == 0) keep = true;
      if (c == '.' && resistive && !point && i != 0 && !(i == 1 && text[0] == '-')) keep = point = true;
      if (!keep) {
        text.remove(i, 1);
        removed = true;
        break;
      }
    }
  }
  if (text == before) return;
  SetDlgItemText(IDC_WANTED, text);
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_WANTED))) edit->setCursorPosition(text.size());
}

// ---- ways out -----------------------------------------------------------------------------------

void COffsetDlg::OnOK() {}

void COffsetDlg::OnCancel() {
  m_result = -2;
  OnClose();
}

void COffsetDlg::OnClose() {
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  End(m_result);
}

void COffsetDlg::End(int code) {
  m_ending = true;
  EndDialog(code);
}
