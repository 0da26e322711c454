#include "CTempViewDlg.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ActivityLamp.h"
#include "CTarvionApp.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "TempViewResources.h"
#include "components/ComResult.h"
#include "profile/PrivateProfile.h"
#include "text/FormatChecked.h"
#include "protocol/CValueCodec.h"
#include "protocol/CalibrationLine.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReplyFrame.h"
#include "protocol/TemperatureConversions.h"
#include "ui/FontForFace.h"
#include "ui/Resources.h"

namespace {

constexpr size_t kTextSize = 100;   // VIS_TEMP texts
constexpr size_t kErrorSize = 200;  // ERRORI texts
constexpr const char* kNoReading = "---";

// Limits of a reading the display trusts, degC.
constexpr double kResistiveLow = -60.0, kResistiveHigh = 310.0;
constexpr double kTcKHigh = 1200.0, kTcJHigh = 850.0;

constexpr long kLcdBack = 0x000000;
constexpr long kLcdText = 0x00C600;  // RGB(0, 198, 0)
constexpr long kValueBack = 0xFFFFFF;
constexpr long kValueText = 0x000000;

QString Text(const char* key) { return LanguageText("VIS_TEMP", key, "", kTextSize); }
QString ErrorText(const char* key) { return LanguageText("ERRORI", key, "", kErrorSize); }

// The value a reply carries as a signed word.
int16_t SignedValue(const ReplyFrame& frame) { return g_valueCodec.Decode16(frame.Coded()); }

}  // namespace

CTempViewDlg::~CTempViewDlg() = default;

void CTempViewDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, IDC_TV_MAX, m_max);
  plat::DDX_Text(dx, IDC_TV_MIN, m_min);
}

// ---- opening ------------------------------------------------------------------------------------

bool CTempViewDlg::OnInitDialog() {
  plat::DialogBase::OnInitDialog();
  m_ending = false;
  if (m_productionMode == 1) m_presetPending = 1;

  m_lamp.Attach(GetControl(IDC_TV_LAMP));
  m_gauge.Attach(GetControl(IDC_TV_GAUGE));
  m_value.Attach(GetControl(IDC_TV_VALUE));
  m_exitButton.Attach(GetControl(IDC_TV_EXIT));
  m_writeButton.Attach(GetControl(IDC_TV_WRITE));
  m_lamp.SetValue(kLampRest);

  SetUpControls();

  m_resistanceOffset = std::atof(
      plat::GetPrivateProfileString("CONFIGURAZIONE", "OFFSET_EST", "0", kTextSize, g_configFile).c_str());

  StartLink();
  return true;
}

void CTempViewDlg::SetUpControls() {
  SetWindowText(Text("S1"));

  // Captions on the button face, as the system draws its own controls.
  struct Caption {
    int id;
    const char* key;
  };
  for (const Caption& c : {Caption{IDC_TV_HEADING, "S2"}, Caption{IDC_TV_SENSOR_CAPTION, "S4"},
                           Caption{IDC_TV_OUTPUT_CAPTION, "S5"}, Caption{IDC_TV_ALARM_CAPTION, "S16"},
                           Caption{IDC_TV_LOT_CAPTION, "S26"}, Caption{IDC_TV_SERIAL_CAPTION, "S27"}}) {
    CLabelControl label;
    label.Attach(GetControl(c.id));
    label.SetCaption(Text(c.key));
    label.SetBackColor(CFormsControl::kBtnFace);
    label.SetForeColor(CFormsControl::kBtnText);
  }
  m_exitButton.SetCaption(Text("S13"));
  m_exitButton.SetBackColor(CFormsControl::kBtnFace);
  m_exitButton.SetForeColor(CFormsControl::kBtnText);
  m_writeButton.SetCaption(Text("S21"));

  SetDlgItemText(IDC_TV_SETTINGS_GROUP, Text("S25"));
  SetDlgItemFont(IDC_TV_SETTINGS_GROUP, plat::FontForFace("MS Sans Serif", 13, true));
  SetDlgItemText(IDC_TV_MAX_CAPTION, Text("S22"));
  SetDlgItemText(IDC_TV_MIN_CAPTION, Text("S23"));
  SetDlgItemText(IDC_TV_ACTION_CAPTION, Text("S18"));
  SetDlgItemText(IDC_TV_TC_TYPE_CAPTION, Text("S24"));
  SetDlgItemText(IDC_TV_EMERGENCY_CAPTION, Text("s28"));
  SetDlgItemText(IDC_TV_HOLD_CAPTION, Text("S31"));

  plat::ComboBox action = Combo(IDC_TV_ACTION);
  action.AddString(Text("S20"));
  action.AddString(Text("S19"));
  plat::ComboBox tcType = Combo(IDC_TV_TC_TYPE);
  tcType.AddString(Text("S7"));
  tcType.AddString(Text("S8"));
  for (int id : {IDC_TV_EMERGENCY, IDC_TV_HOLD}) {
    plat::ComboBox list = Combo(id);
    list.AddString(Text("s29"));
    list.AddString(Text("s30"));
    list.SetCurSel(0);
  }
  for (int id : {IDC_TV_TC_TYPE_CAPTION, IDC_TV_TC_TYPE}) {
    ShowWindow(id, plat::SW_HIDE);
    EnableWindow(id, false);
  }

  // The reading: seven-segment figures on an LCD panel; the device's answers in plain boxes.
  QFont lcd("LcdD");
  lcd.setPixelSize(62);
  m_value.SetFont(lcd);
  m_value.SetBackColor(kLcdBack);
  m_value.SetForeColor(kLcdText);
  m_value.SetTextAlign(CLabelControl::kAlignRight);
  m_value.SetWordWrap(false);
  CLabelControl heading;
  heading.Attach(GetControl(IDC_TV_HEADING));
  QFont bold = heading.GetFont();
  bold.setBold(true);
  heading.SetFont(bold);
  for (int id : {IDC_TV_SENSOR, IDC_TV_OUTPUT, IDC_TV_ALARM, IDC_TV_LOT, IDC_TV_SERIAL}) {
    CLabelControl label;
    label.Attach(GetControl(id));
    label.SetBackColor(kValueBack);
    label.SetForeColor(kValueText);
    label.SetFont(bold);
    label.SetCaption(QString());
  }

  m_gauge.SetValue(0);
  m_value.SetCaption(QString());
}

// ---- requests -------------------------------------------------------------------------------------

void CTempViewDlg::SendReads(std::initializer_list<int> words) {
  const plat::MessageTargetPtr window = Handle();
  g_serialLink.InsON();
  for (int word : words)
    g_deviceLink.SendCommand(CMD_EE_READ, window, g_valueCodec.Encode16(static_cast<int16_t>(word)), 0);
  g_serialLink.InsOFF();
}

void CTempViewDlg::ReadSensorType() {
  m_initialRead = true;
  m_writeInProgress = 0;
  m_sensorType = -1;
  m_ackCount = 0;
  SendReads({EE_SENSOR_TYPE});
}

void CTempViewDlg::ReadCalibrationWords(int type) {
  // The thresholds come after the words they are converted with; word 8 comes last and starts
  // the polling.
  if (type == FAMILY_RESISTIVE) {
    SendReads({18, 20, 22, 24, 14, 16, 10, 12, 48, 0, 2, 8});
  } else if (type == FAMILY_TC_K || type == FAMILY_TC_J) {
    SendReads({24, 26, 28, 30, 16, 18, 12, 14, 32, 10, 4, 20, 22, 48, 0, 2, 8});
  }
}

int CTempViewDlg::MainChannelCommand() const {
  return m_sensorType == FAMILY_RESISTIVE ? CMD_READ_CH1 : CMD_READ_CH2;
}

void CTempViewDlg::PollDevice() {
  const int main = MainChannelCommand();
  const int other = main == CMD_READ_CH1 ? CMD_READ_CH2 : CMD_READ_CH1;
  const plat::MessageTargetPtr window = Handle();
  auto read = [&](int word) {
    g_deviceLink.SendCommand(CMD_EE_READ, window, g_valueCodec.Encode16(static_cast<int16_t>(word)), 0);
  };
  auto channel = [&](int command) { g_deviceLink.SendCommand(command, window, 0, 0); };
  g_serialLink.InsON();
  channel(main);
  channel(CMD_READ_STATUS);
  channel(main);
  read(EE_SENSOR_TYPE);
  channel(main);
  read(EE_OUTPUT_TYPE);
  channel(main);
  read(EE_LOT);
  channel(main);
  read(EE_SERIAL);
  channel(main);
  channel(other);
  g_serialLink.InsOFF();
}

// ---- replies --------------------------------------------------------------------------------------

void CTempViewDlg::OnReply(plat::WPARAM command, const ReplyFrame& frame) {
  OnReplyArrived();
  switch (command) {
    case CMD_READ_CH1:
      if (!OnChannel1BeforeDecoding()) OnChannelReply(1, frame.Raw());
      break;
    case CMD_READ_CH2: OnChannelReply(2, frame.Raw()); break;
    case CMD_READ_STATUS: {
      CLabelControl alarm;
      alarm.Attach(GetControl(IDC_TV_ALARM));
      alarm.SetCaption(Text(frame.Raw() != 0 ? "S14" : "S15"));
      break;
    }
    case CMD_EE_READ: OnWordReply(frame.Header() - CMD_EE_WRITE, frame); break;
    case CMD_EE_WRITE: OnWriteAcknowledged(); break;
    default: break;
  }
}

double CTempViewDlg::ThermocoupleCelsius(double microvolts) const {
  // Type J also stands for a type not read yet: channel 2 is the main channel then too.
  return m_sensorType == FAMILY_TC_K ? TcKMicrovoltToCelsius(microvolts, 1)
                                     : TcJMicrovoltToCelsius(microvolts, 1);
}

void CTempViewDlg::ShowNoReading(double gaugeValue) {
  m_gauge.SetValue(gaugeValue);
  m_value.SetCaption(QString::fromLatin1(kNoReading));
}

void CTempViewDlg::OnChannelReply(int channel, uint16_t count) {
  const bool resistive = m_sensorType == FAMILY_RESISTIVE;
  const bool mainChannel = resistive ? channel == 1 : channel == 2;
  if (!mainChannel) {
    // The last request of a batch: the next batch follows after the pause.
    if (!m_writeInProgress) SetTimer(TIMER_POLL, kPollPauseMs);
    return;
  }
  char text[32];
  if (resistive) {
    const CalibrationLine line(m_mainCount1, m_r1, m_mainCount2, m_r2);
    if (!line.HasSpan()) return ShowNoReading(kResistiveLow);
    const double t = Pt100OhmToCelsius(line.Value(count) + m_resistanceOffset, 1);
    if (t > kResistiveHigh || t < kResistiveLow) return ShowNoReading(kResistiveLow);
    m_gauge.SetValue(t + m_displayOffset);
    m_value.SetCaption(QString::fromLatin1(FormatFixed(t + m_displayOffset, 1, text)));
    return;
  }
  const CalibrationLine line(m_mainCount1, m_microvolt1, m_mainCount2, m_microvolt2);
  if (!line.HasSpan()) return ShowNoReading(0);
  const double t = ThermocoupleCelsius(line.Value(count));
  if (t > (m_sensorType == FAMILY_TC_K ? kTcKHigh : kTcJHigh) || t < 0) return ShowNoReading(0);
  m_gauge.SetValue(t + m_displayOffset);
  // Whole degrees: the one-decimal figure, rounded half away from zero.
  const char* shown = FormatFixed(t + m_displayOffset, 1, text);
  double figure = 0;
  std::from_chars(shown, shown + std::strlen(shown), figure);
  std::snprintf(text, sizeof text, "%.0f", RoundHalfAway(figure) + 0.0);
  m_value.SetCaption(QString::fromLatin1(text));
}

void CTempViewDlg::OnWordReply(int word, const ReplyFrame& frame) {
  const uint16_t raw = frame.Raw();
  switch (word) {
    case EE_THRESHOLD_MIN:
    case EE_THRESHOLD_MAX: {
      const int16_t count = SignedValue(frame);
      double t;
      if (m_sensorType == FAMILY_RESISTIVE) {
        const CalibrationLine line(m_mainCount1, m_r1, m_mainCount2, m_r2);
        t = line.HasSpan() ? Pt100OhmToCelsius(line.Value(count) + m_resistanceOffset, 1) + m_displayOffset
                           : kResistiveLow;
        if (t > kResistiveHigh || t < kResistiveLow) t = kResistiveLow;
      } else {
        const CalibrationLine line(m_mainCount1, m_microvolt1, m_mainCount2, m_microvolt2);
        // Whole degrees; adding 0.0 turns a rounded -0 into 0.
        t = line.HasSpan() ? RoundHalfAway(ThermocoupleCelsius(line.Value(count)) + m_displayOffset) + 0.0
                           : 0;
      }
      (word == EE_THRESHOLD_MIN ? m_min : m_max) = t;
      (word == EE_THRESHOLD_MIN ? m_shownMin : m_shownMax) = t;
      UpdateData(false);
      break;
    }
    case EE_ACTION:
      Combo(IDC_TV_ACTION).SetCurSel(SignedValue(frame));
      if (m_sensorType == FAMILY_TC_K || m_sensorType == FAMILY_TC_J)
        Combo(IDC_TV_TC_TYPE).SetCurSel(m_sensorType - 1);
      SetGaugeRange(ActionReplySetsGauge());
      SetTimer(TIMER_POLL, kPollPauseMs);  // the polling begins
      break;
    case EE_DISPLAY_OFFSET: {
      m_displayOffset = 0;
      const CalibrationLine line(m_mainCount1, m_r1, m_mainCount2, m_r2);
      if (frame.bytes[1] != 0 && frame.bytes[2] != 0 && raw != EE_NO_DISPLAY_OFFSET && line.HasSpan())
        m_displayOffset = Pt100OhmToCelsius(line.Value(raw) + m_resistanceOffset, 1);
      break;
    }
    case EE_OUTPUT_TYPE: {
      static constexpr const char* kOutputKeys[] = {"S9", "S10", "S11", "S17", "S12"};
      CLabelControl output;
      output.Attach(GetControl(IDC_TV_OUTPUT));
      output.SetCaption(raw < std::size(kOutputKeys) ? Text(kOutputKeys[raw])
                                                     : QString::fromLatin1(kNoReading));
      break;
    }
    case EE_SENSOR_TYPE: {
      static constexpr const char* kSensorKeys[] = {"S6", "S7", "S8"};
      CLabelControl sensor;
      sensor.Attach(GetControl(IDC_TV_SENSOR));
      if (raw < std::size(kSensorKeys)) {
        m_sensorType = static_cast<int16_t>(raw);
        sensor.SetCaption(Text(kSensorKeys[raw]));
        if (m_initialRead) {
          ReadCalibrationWords(m_sensorType);
          m_initialRead = false;
        }
        EnableWindow(IDC_TV_TC_TYPE, m_sensorType != FAMILY_RESISTIVE);
      } else {
        sensor.SetCaption(QString::fromLatin1(kNoReading));
        m_sensorType = -1;
        if (m_initialRead) {
          // Nothing more is asked of a board the program does not know; the box comes once.
          m_initialRead = false;
          MessageBox(ErrorText("s8"), ErrorText("s7"), plat::MB_ICONEXCLAMATION);
        }
      }
      break;
    }
    case EE_FLAGS: {
      // Asked only by a live display that opens with it: emergency-action index x 256, plus the
      // hold-status code in the low group (1 for the second entry of the list). Only groups 0
      // and 1 select an entry; any other (an erased word) shows none and is kept by a write.
      m_storedFlagsHigh = (raw & EE_WORD_MASK) >> 8;
      Combo(IDC_TV_EMERGENCY).SetCurSel(m_storedFlagsHigh <= 1 ? m_storedFlagsHigh : -1);
      Combo(IDC_TV_HOLD).SetCurSel((frame.bytes[2] & 0x7F) == 1 ? 1 : 0);
      UpdateData(false);
      ReadSensorType();
      break;
    }
    case EE_LOT:
    case EE_SERIAL: {
      CLabelControl label;
      label.Attach(GetControl(word == EE_LOT ? IDC_TV_LOT : IDC_TV_SERIAL));
      label.SetCaption(QString::number(raw));
      break;
    }
    default: StoreCalibrationWord(word, frame); break;
  }
}

void CTempViewDlg::StoreCalibrationWord(int word, const ReplyFrame& frame) {
  const int16_t value = SignedValue(frame);
  const auto raw = static_cast<int16_t>(frame.Raw());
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
    case EE_CAL_04: m_auxCount1 = raw; break;
    case EE_CAL_10: m_auxCount2 = raw; break;
    case EE_CAL_20: m_mainCount1 = raw; break;
    case EE_CAL_22: m_mainCount2 = raw; break;
    case EE_CAL_12: m_word12 = value; break;
    case EE_CAL_14: m_word14 = value; break;
    case EE_SENSOR_TYPE_COPY: m_word32 = value; break;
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

void CTempViewDlg::SetGaugeRange(bool setValue) {
  double low;
  double high;
  switch (m_sensorType) {
    case FAMILY_RESISTIVE: low = kResistiveLow, high = kResistiveHigh; break;
    case FAMILY_TC_K: low = 0, high = kTcKHigh; break;
    case FAMILY_TC_J: low = 0, high = kTcJHigh; break;
    default: return;
  }
  m_gauge.SetUpperEnd(high);
  m_gauge.SetLowerEnd(low);
  if (setValue) m_gauge.SetValue(low);
}

// ---- buttons and ways out -----------------------------------------------------------------------

void CTempViewDlg::OnControlEvent(int id, int32_t dispid) {
  if (dispid != plat::DISPID_CLICK) return;
  if (id == IDC_TV_EXIT)
    OnExit();
  else if (id == IDC_TV_WRITE)
    OnWrite();
}


void CTempViewDlg::OnExit() {
  BeginWaitCursor();
  KillTimer(TIMER_POLL);
  KillTimer(TIMER_LINK);
  m_lamp.SetValue(kLampRest);
  g_deviceLink.CancelPending();
  End(0);
  EndWaitCursor();
}

void CTempViewDlg::OnOK() {}

void CTempViewDlg::OnCancel() {
  m_result = -2;
  OnClose();
}

void CTempViewDlg::End(int code) {
  m_ending = true;
  EndDialog(code);
}
