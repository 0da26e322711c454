#include "CTempViewDlg.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "ActivityLamp.h"
#include "CTarvionApp.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "OtherBoardNotice.h"
#include "ProductionSupport.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "TempViewResources.h"
#include "WriteChecks.h"
#include "components/ComResult.h"
#include "profile/PrivateProfile.h"
#include "text/FormatChecked.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReadBatches.h"
#include "protocol/ReplyFrame.h"
#include "protocol/TemperatureConversions.h"
#include "ui/FontForFace.h"
#include "ui/Resources.h"

namespace {

constexpr size_t kTextSize = 100;   // VIS_TEMP texts
constexpr size_t kErrorSize = 200;  // ERRORI texts
constexpr const char* kNoReading = "---";

constexpr long kLcdBack = 0x000000;
constexpr long kLcdText = 0x00C600;  // RGB(0, 198, 0)
constexpr long kValueBack = 0xFFFFFF;
constexpr long kValueText = 0x000000;

QString Text(const char* key) { return LanguageText("VIS_TEMP", key, "", kTextSize); }
QString ErrorText(const char* key) { return LanguageText("ERRORI", key, "", kErrorSize); }

// The value a reply carries as a signed word.
int16_t SignedValue(const ReplyFrame& frame) { return g_valueCodec.Decode16(frame.Coded()); }

// A reading the display trusts lies within what the sensor measures.
bool Within(double t, BoardCalibration::Range range) { return t >= range.low && t <= range.high; }

}  // namespace

CTempViewDlg::~CTempViewDlg() = default;

void CTempViewDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, IDC_TV_MAX, m_max);
  plat::DDX_Text(dx, IDC_TV_MIN, m_min);
}

// ---- opening ------------------------------------------------------------------------------------

bool CTempViewDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  m_ending = false;
  if (m_productionMode == 1) m_presetPending = 1;

  m_lamp.Attach(GetControl(IDC_TV_LAMP));
  m_gauge.Attach(GetControl(IDC_TV_GAUGE));
  m_value.Attach(GetControl(IDC_TV_VALUE));
  m_exitButton.Attach(GetControl(IDC_TV_EXIT));
  m_writeButton.Attach(GetControl(IDC_TV_WRITE));
  m_lamp.SetValue(kLampRest);

  SetUpControls();

  m_board = BoardCalibration(std::atof(
      plat::GetPrivateProfileString("CONFIGURAZIONE", "OFFSET_EST", "0", kTextSize, g_configFile).c_str()));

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

void CTempViewDlg::SendRead(uint8_t word) {
  const LinkRequest read[] = {{CMD_EE_READ, word}};
  SendRequests(read);
}

void CTempViewDlg::ReadSensorType() {
  m_initialRead = true;
  m_readingBoard = true;
  m_writeInProgress = 0;
  m_writeWordsSent = false;
  m_writeCut = false;
  m_sensorType = -1;
  m_ackCount = 0;
  // Whatever was still to come of an opening or a read-back is asked again from here.
  m_flagsOpening = false;
  m_readBack.clear();
  m_notKept.clear();
  // The lot and serial number come again with the polls once the board has been read, never
  // beside settings of the board read before.
  for (int id : {IDC_TV_LOT, IDC_TV_SERIAL}) {
    CLabelControl label;
    label.Attach(GetControl(id));
    label.SetCaption(QString());
  }
  SendRead(EE_SENSOR_TYPE);
}

void CTempViewDlg::ReadCalibrationWords(int type) {
  // Word 8 comes last and starts the polling; nothing is asked of a type the display does not know.
  const std::span<const LinkRequest> words = ReadBatches::DisplayWords(type);
  if (words.empty()) return;
  // Word 52 comes first, unless it has just been read: the lists show what the board holds, and
  // a write carries no word 52 that was not read.
  std::vector<LinkRequest> batch;
  if (!m_flagsFresh) batch.push_back({CMD_EE_READ, EE_FLAGS});
  m_flagsFresh = false;
  // What the polls show of the board is read with it, so that a poll can tell another board.
  const std::span<const LinkRequest> identity = ReadBatches::DisplayIdentity();
  batch.insert(batch.end(), identity.begin(), identity.end());
  batch.insert(batch.end(), words.begin(), words.end());
  SendRequests(batch);
}

void CTempViewDlg::PollDevice() {
  // A read of the board under way starts the polling itself when it is over.
  if (m_readingBoard) return;
  SendRequests(ReadBatches::DisplayPoll(m_sensorType));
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
      alarm.SetCaption(PolledText(frame.Raw() != 0 ? "S14" : "S15"));
      break;
    }
    case CMD_EE_READ: OnWordReply(frame.Header() - CMD_EE_WRITE, frame); break;
    case CMD_EE_WRITE: OnWriteAcknowledged(); break;
    default: break;
  }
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
    if (!m_writeInProgress && !m_readingBoard) SetTimer(TIMER_POLL, kPollPauseMs);
    return;
  }
  // The range is checked before the display offset is added.
  const BoardCalibration::Range range = m_board.MainRange();
  const std::optional<double> t = m_board.MainCelsius(count);
  if (!t || !Within(*t, range)) return ShowNoReading(range.low);
  const double value = m_board.ShownCelsius(*t);
  m_gauge.SetValue(value);
  char text[32];
  if (resistive) {
    m_value.SetCaption(QString::fromLatin1(FormatFixed(value, 1, text)));
    return;
  }
  // Whole degrees: the one-decimal figure, rounded half away from zero.
  const char* shown = FormatFixed(value, 1, text);
  double figure = 0;
  std::from_chars(shown, shown + std::strlen(shown), figure);
  std::snprintf(text, sizeof text, "%.0f", RoundHalfAway(figure) + 0.0);
  m_value.SetCaption(QString::fromLatin1(text));
}

const QString& CTempViewDlg::PolledText(const char* key) {
  auto found = m_polledTexts.find(key);
  if (found == m_polledTexts.end()) found = m_polledTexts.emplace(key, Text(key)).first;
  return found->second;
}

void CTempViewDlg::OnWordReply(int word, const ReplyFrame& frame) {
  const uint16_t raw = frame.Raw();
  // The words of a write read back: shown as the board holds them, then compared.
  const bool readingBack = !m_readBack.empty();
  if (!m_readingBoard && !readingBack && PollShowsAnotherBoard(word, raw)) {
    OnAnotherBoardPolled();
    return;
  }
  m_board.TakeReply(frame);
  switch (word) {
    case EE_THRESHOLD_MIN:
    case EE_THRESHOLD_MAX: {
      // A threshold the calibration gives no degrees for shows the low end of the sensor's range.
      const double t = m_board.ThresholdCelsius(static_cast<uint8_t>(word)).value_or(m_board.MainRange().low);
      (word == EE_THRESHOLD_MIN ? m_min : m_max) = t;
      (word == EE_THRESHOLD_MIN ? m_shownMin : m_shownMax) = t;
      UpdateData(false);
      break;
    }
    case EE_ACTION:
      Combo(IDC_TV_ACTION).SetCurSel(SignedValue(frame));
      if (m_sensorType == FAMILY_TC_K || m_sensorType == FAMILY_TC_J)
        Combo(IDC_TV_TC_TYPE).SetCurSel(m_sensorType - 1);
      SetGaugeRange(ActionReplySetsGauge() && !readingBack);
      // The last word of the read: the polling begins.
      SetTimer(TIMER_POLL, kPollPauseMs);
      if (m_readingBoard) {
        m_readingBoard = false;
        OnBoardRead();
        return;
      }
      break;
    case EE_OUTPUT_TYPE: {
      // The read of the board takes it; the polls show it.
      if (m_readingBoard) break;
      static constexpr const char* kOutputKeys[] = {"S9", "S10", "S11", "S17", "S12"};
      CLabelControl output;
      output.Attach(GetControl(IDC_TV_OUTPUT));
      output.SetCaption(raw < std::size(kOutputKeys) ? PolledText(kOutputKeys[raw])
                                                     : QString::fromLatin1(kNoReading));
      break;
    }
    case EE_SENSOR_TYPE: {
      static constexpr const char* kSensorKeys[] = {"S6", "S7", "S8"};
      CLabelControl sensor;
      sensor.Attach(GetControl(IDC_TV_SENSOR));
      m_sensorType = static_cast<int16_t>(m_board.Family());
      if (m_sensorType >= 0) {
        sensor.SetCaption(PolledText(kSensorKeys[m_sensorType]));
        if (m_initialRead) {
          ReadCalibrationWords(m_sensorType);
          m_initialRead = false;
        }
        EnableWindow(IDC_TV_TC_TYPE, m_sensorType != FAMILY_RESISTIVE);
      } else {
        sensor.SetCaption(QString::fromLatin1(kNoReading));
        if (m_initialRead) {
          // Nothing more is asked of a board the program does not know; the box comes once.
          m_initialRead = false;
          MessageBox(ErrorText("s8"), ErrorText("s7"), plat::MB_ICONEXCLAMATION);
        }
      }
      break;
    }
    case EE_FLAGS: {
      // Emergency-action index x 256, plus the hold-status code in the low group (1 for the
      // second entry of the list). Only groups 0 and 1 select an emergency entry; any other (an
      // erased word) shows none and is kept by a write.
      Combo(IDC_TV_EMERGENCY).SetCurSel(EmergencyIndexOf(raw));
      Combo(IDC_TV_HOLD).SetCurSel(HoldIndexOf(raw));
      UpdateData(false);
      if (m_flagsOpening) {
        // The opening read of a live display that starts with it: the sensor type is next, and
        // the calibration words need not ask word 52 again.
        m_flagsOpening = false;
        ReadSensorType();
        m_flagsFresh = true;
      }
      break;
    }
    case EE_LOT:
    case EE_SERIAL: {
      if (m_readingBoard) break;
      CLabelControl label;
      label.Attach(GetControl(word == EE_LOT ? IDC_TV_LOT : IDC_TV_SERIAL));
      label.SetCaption(QString::number(raw));
      break;
    }
    default: break;
  }
  if (readingBack) CheckReadBack(word, raw);
}

// ---- the board at hand ---------------------------------------------------------------------------

bool CTempViewDlg::PollShowsAnotherBoard(int word, uint16_t raw) const {
  if (word != EE_OUTPUT_TYPE && word != EE_SENSOR_TYPE && word != EE_LOT && word != EE_SERIAL) return false;
  const auto w = static_cast<uint8_t>(word);
  const uint16_t value = raw & EE_WORD_MASK;
  if (!m_board.HasRead(w) || value == m_board.Raw(w)) return false;
  // A sensor type the display does not know shows "---" and nothing can be written; the polling
  // goes on as it did.
  return !(word == EE_SENSOR_TYPE && value > FAMILY_TC_J);
}

void CTempViewDlg::OnAnotherBoardPolled() {
  // A write on its way reads the board itself before its first word, and tells.
  if (m_writeInProgress) return;
  if (m_productionMode == 1 && m_cycleBoard != nullptr) {
    EndAsAnotherBoardInCycle();
    return;
  }
  // A write asked for and not begun goes nowhere: the user is told what was not written.
  std::vector<uint8_t> notWritten;
  if (m_writeRequested == 1) notWritten = WordsOfAWrite();
  m_writeRequested = 0;
  m_asked.reset();
  ReadNewBoard(notWritten);
}

std::vector<uint8_t> CTempViewDlg::WordsOfAWrite() const {
  std::vector<uint8_t> words;
  const bool thermocouple = m_sensorType != FAMILY_RESISTIVE;
  for (const uint8_t w : {EE_THRESHOLD_MAX, EE_THRESHOLD_MIN, EE_ACTION, EE_TC_GAIN, EE_FLAGS, EE_SENSOR_TYPE})
    if (thermocouple || (w != EE_TC_GAIN && w != EE_SENSOR_TYPE)) words.push_back(w);
  return words;
}

void CTempViewDlg::OnBoardRead() {
  if (m_productionMode == 1 && m_cycleBoard != nullptr && !IsCycleBoard()) {
    EndAsAnotherBoardInCycle();
    return;
  }
  if (m_writeRequested != 1 || !m_asked) return;
  // The board read now against the one the write was asked for: every word both reads gave.
  if (!m_asked->board.AgreesWith(m_board)) {
    // Nothing asked for the first board goes to this one; the window shows this board's values.
    const std::vector<uint8_t> notWritten = WordsOfAWrite();
    m_writeRequested = 0;
    m_asked.reset();
    TellOtherBoard(*this, NotWrittenText(notWritten));
    return;
  }
  // The same board: the entries and lists show again what the user asked for, and that is what
  // the write sends at the next reading.
  SetDlgItemText(IDC_TV_MAX, m_asked->max);
  SetDlgItemText(IDC_TV_MIN, m_asked->min);
  Combo(IDC_TV_ACTION).SetCurSel(m_asked->action);
  Combo(IDC_TV_EMERGENCY).SetCurSel(m_asked->emergency);
  Combo(IDC_TV_HOLD).SetCurSel(m_asked->hold);
  Combo(IDC_TV_TC_TYPE).SetCurSel(m_asked->tcType);
}

bool CTempViewDlg::IsCycleBoard() const {
  for (unsigned word = 0; word <= EE_LAST_WORD; word += 2) {
    const auto w = static_cast<uint8_t>(word);
    // The words this window writes itself hold what it last wrote, which the cycle does not keep.
    if (w == EE_THRESHOLD_MIN || w == EE_THRESHOLD_MAX || w == EE_TC_GAIN || w == EE_ACTION || w == EE_FLAGS) continue;
    const std::optional<uint16_t> recorded = m_cycleBoard->Value(w);
    if (recorded && m_board.HasRead(w) && m_board.Raw(w) != *recorded) return false;
  }
  return true;
}

void CTempViewDlg::EndAsAnotherBoardInCycle() {
  KillTimer(TIMER_POLL);
  g_deviceLink.CancelPending();
  m_writeRequested = 0;
  m_asked.reset();
  m_endAfterWrite = 0;
  m_readingBoard = true;
  production::TellOtherBoardInCycle(this, "s35");
  m_result = -1;
  if (!m_ending) OnClose();
}

void CTempViewDlg::ReadNewBoard(const std::vector<uint8_t>& notWritten) {
  KillTimer(TIMER_POLL);
  g_deviceLink.CancelPending();
  // Replies still on their way belong to the board read before: from here on nothing is compared,
  // polled or written until the board on the port has been read.
  m_readingBoard = true;
  m_board.Clear();
  if (!notWritten.empty()) TellOtherBoard(*this, NotWrittenText(notWritten));
  if (m_ending) return;
  // A production step shows its presets on the board at hand, as at its opening.
  if (m_productionMode == 1) m_presetPending = 1;
  ReadSensorType();
}

QString CTempViewDlg::NotWrittenText(const std::vector<uint8_t>& words) const {
  QStringList names;
  for (const uint8_t word : words) {
    if (word == EE_FLAGS) {
      names << SettingName("VIS_TEMP", "s28") << SettingName("VIS_TEMP", "S31");
      continue;
    }
    // Every other word the write carries has one name.
    names += WordNames(word, 0, 0);
  }
  // A name the language file does not give is left out rather than shown as a gap.
  names.removeAll(QString());
  return names.join(QStringLiteral(", "));
}

int CTempViewDlg::EmergencyIndexOf(uint16_t flags14) {
  const int group = (flags14 & EE_WORD_MASK) >> 8;
  return group <= 1 ? group : -1;
}

int CTempViewDlg::HoldIndexOf(uint16_t flags14) { return (flags14 & 0x7F) == 1 ? 1 : 0; }

void CTempViewDlg::SetGaugeRange(bool setValue) {
  if (m_sensorType != FAMILY_RESISTIVE && m_sensorType != FAMILY_TC_K && m_sensorType != FAMILY_TC_J) return;
  const BoardCalibration::Range range = BoardCalibration::SensorRange(m_sensorType);
  m_gauge.SetUpperEnd(range.high);
  m_gauge.SetLowerEnd(range.low);
  if (setValue) m_gauge.SetValue(range.low);
}

// ---- buttons and ways out -----------------------------------------------------------------------

void CTempViewDlg::OnClick(int id) {
  if (id == IDC_TV_EXIT)
    OnExit();
  else if (id == IDC_TV_WRITE)
    OnWrite();
}


void CTempViewDlg::OnExit() {
  // A write on its way ends first, as it would have gone.
  FinishWriteOnTheWire(Closing::ByUser);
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
