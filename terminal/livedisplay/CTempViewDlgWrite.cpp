// The live display's parameter writes over the library link and its production mode: the checks,
// the thresholds back to counts, the chain of word writes and their acknowledgements, the
// production presets.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "CWriteBatch.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "OtherBoardNotice.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "WriteChecks.h"
#include "protocol/BoardCalibration.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReadBatches.h"
#include "protocol/SCommands.h"
#include "protocol/TemperatureConversions.h"
#include "text/FormatChecked.h"

namespace {

constexpr size_t kErrorSize = 200;  // ERRORI texts
constexpr const char* kPresetSection = "TARATURA_VIS_TEMP";

QString ErrorText(const char* key) { return LanguageText("ERRORI", key, "", kErrorSize); }

// A threshold, degC without display offset, lies within what the sensor measures and the display
// shows.
bool Within(double value, BoardCalibration::Range range) { return value >= range.low && value <= range.high; }

}  // namespace

// ---- the write button -----------------------------------------------------------------------------

void CTempViewDlg::OnWrite() {
  m_writeRequested = 1;
  // What the user asked for, on the board read whole: a read before the write begins (Retry after
  // a link failure) must not put the board's stored values in its place.
  m_asked.reset();
  if (!m_readingBoard && m_board.HasRead(EE_ACTION))
    m_asked = AskedWrite{GetDlgItemText(IDC_TV_MAX),
                         GetDlgItemText(IDC_TV_MIN),
                         Combo(IDC_TV_ACTION).GetCurSel(),
                         Combo(IDC_TV_EMERGENCY).GetCurSel(),
                         Combo(IDC_TV_HOLD).GetCurSel(),
                         Combo(IDC_TV_TC_TYPE).GetCurSel(),
                         m_board};
  BeginWaitCursor();
  // On the library link the write runs at the next channel-1 reply.
  if (theApp.m_linkState == LINK_DIRECT_ACTIVE) WriteDirectParameters();
  EndWaitCursor();
}

void CTempViewDlg::FocusWriteButton() {
  m_exitButton.SetEnabled(false);
  GotoDlgCtrl(IDC_TV_WRITE);
}

int CTempViewDlg::LoadCyclePreset() {
  const char* keys[3];
  if (m_boardKind == 1) {
    keys[0] = "s100", keys[1] = "s101", keys[2] = "s102";
  } else if (m_boardKind == 2) {
    keys[0] = "s200", keys[1] = "s201", keys[2] = "s202";
  } else {
    return -1;
  }
  int values[3];
  for (int i = 0; i < 3; ++i) {
    const std::string text = ReadLanguageText(kPresetSection, keys[i], "");
    // A preset that was never stored is missing, not zero.
    if (text.empty()) return -1;
    values[i] = std::atoi(text.c_str());
  }
  m_min = values[0];
  m_max = values[1];
  UpdateData(false);
  Combo(IDC_TV_ACTION).SetCurSel(values[2]);
  return 0;
}

// ---- channel-1 replies ------------------------------------------------------------------------------

bool CTempViewDlg::OnChannel1BeforeDecoding() {
  // A reply still on its way while the board is read again waits for the read to end.
  if (m_readingBoard) return false;
  if (m_productionMode == 1 && m_presetPending == 1) {
    m_presetPending = 0;
    const int loaded = LoadCyclePreset();
    if (loaded != 0) {
      m_result = loaded;
      OnClose();
      return true;
    }
    FocusWriteButton();
  }
  if (m_writeRequested == 1) {
    m_writeRequested = 0;
    m_asked.reset();
    // On a thermocouple board channel 1 closes the batch; a refused write must not stop the polling.
    if (WriteParameters() != 0 && m_sensorType != FAMILY_RESISTIVE) SetTimer(TIMER_POLL, kPollPauseMs);
    return true;
  }
  // A channel-1 reply already on its way when the write began says nothing about the write: only
  // one that comes once the write is over ends the dialog.
  if (m_productionMode == 1 && m_endAfterWrite == 1 && !m_writeInProgress) {
    m_endAfterWrite = 0;
    m_result = 0;
    OnClose();
    return true;
  }
  return false;
}

// ---- the checks -------------------------------------------------------------------------------------

int CTempViewDlg::ValidateLimits() {
  if (!UpdateData(true)) return -1;
  auto refuse = [this](const QString& text, const QString& caption, int code) {
    MessageBox(text, caption, plat::MB_ICONEXCLAMATION);
    return code;
  };
  const int action = Combo(IDC_TV_ACTION).GetCurSel();
  if (action != 0 && action != 1) return refuse(ErrorText("s10"), ErrorText("s9"), -10);

  const int tcType = Combo(IDC_TV_TC_TYPE).GetCurSel();
  const double offset = m_board.DisplayOffset();
  const double maxPlain = m_max - offset, minPlain = m_min - offset;
  auto outOfRange = [&](BoardCalibration::Range range) {
    const std::string format = ReadLanguageText("ERRORI", "s12", "", kErrorSize);
    return refuse(QString::fromStdString(plat::FormatChecked(format, 1, range.low, 1, range.high)), ErrorText("s9"),
                  -30);
  };
  if (tcType == 0 || tcType == 1) {
    // The list holds K, then J.
    const BoardCalibration::Range range = BoardCalibration::SensorRange(tcType == 0 ? FAMILY_TC_K : FAMILY_TC_J);
    if (!Within(maxPlain, range) || !Within(minPlain, range)) return outOfRange(range);
  } else if (m_sensorType != FAMILY_RESISTIVE) {
    return refuse(ErrorText("s11"), ErrorText("s9"), -20);
  } else {
    // A threshold the sensor cannot measure would be stored as a count no reading ever reaches.
    const BoardCalibration::Range range = BoardCalibration::SensorRange(FAMILY_RESISTIVE);
    if (!Within(maxPlain, range) || !Within(minPlain, range)) return outOfRange(range);
  }

  if (!(m_min < m_max)) {
    MessageBox(ErrorText("s33"), QString(), plat::MB_ICONEXCLAMATION);
    m_min = 0;
    m_max = 0;
    UpdateData(false);
    return -1001;
  }
  return 0;
}

// ---- the library-link write ---------------------------------------------------------------------------

int CTempViewDlg::FlagsWord() const {
  const uint16_t stored = m_board.Raw(EE_FLAGS);
  // A list the user left as the board's word showed it keeps that word's bits (an erased word,
  // or a group no entry stands for, included); a list the user changed gives its entry's code.
  const bool emergencyChanged =
      (m_emergencyIndex == 0 || m_emergencyIndex == 1) && m_emergencyIndex != EmergencyIndexOf(stored);
  const int high = emergencyChanged ? m_emergencyIndex : stored >> 8;
  const int low = m_holdIndex != HoldIndexOf(stored) ? (m_holdIndex != 0 ? 1 : 22) : stored & 0xFF;
  const int raw = high * 256 + low;
  // The stored 14-bit pattern as the signed value it codes.
  return raw <= CValueCodec::kMax16 ? raw : -(raw - static_cast<int>(CValueCodec::kMax16));
}

int CTempViewDlg::WriteParameters() {
  BeginWaitCursor();
  const double keptMin = m_shownMin, keptMax = m_shownMax;
  // Every write carries word 52: until the board's own has been read, nothing is written.
  if (!m_board.HasRead(EE_FLAGS)) {
    MessageBox(ErrorText(kNotReadKey), ErrorText("s9"), plat::MB_ICONEXCLAMATION);
    EndWaitCursor();
    return -1;
  }
  if (ValidateLimits() != 0) {
    EndWaitCursor();
    return -1;
  }
  const bool resistive = m_sensorType == FAMILY_RESISTIVE;
  const bool thermocouple = m_sensorType == FAMILY_TC_K || m_sensorType == FAMILY_TC_J;
  if (!resistive && !thermocouple) {
    // A board whose type is not known gets nothing; the polling goes on.
    EndWaitCursor();
    return -1;
  }
  UpdateData(true);
  const int type = Combo(IDC_TV_TC_TYPE).GetCurSel() + 1;
  m_emergencyIndex = Combo(IDC_TV_EMERGENCY).GetCurSel();
  m_holdIndex = Combo(IDC_TV_HOLD).GetCurSel();
  const int action = Combo(IDC_TV_ACTION).GetCurSel();

  // Every word of the write is worked out and checked before the first one goes out: a value
  // the board cannot hold refuses the whole write.
  std::vector<PendingWrite> writes;
  bool calibrationFault = false, tooLarge = false;
  auto add = [&](uint8_t word, std::optional<int16_t> value, bool fromCalibration) {
    const std::optional<uint16_t> coded = value ? g_valueCodec.TryEncode16(*value) : std::nullopt;
    if (!coded) {
      (fromCalibration ? calibrationFault : tooLarge) = true;
      return;
    }
    writes.push_back({word, *coded});
  };
  auto addThreshold = [&](uint8_t word, double degrees) {
    add(word, m_board.ThresholdCount(degrees, type), !m_board.MainLine().HasSpan());
  };
  if (resistive) {
    if (m_max != keptMax) addThreshold(EE_THRESHOLD_MAX, m_max);
    if (m_min != keptMin) addThreshold(EE_THRESHOLD_MIN, m_min);
    add(EE_ACTION, static_cast<int16_t>(action), false);
    add(EE_FLAGS, static_cast<int16_t>(FlagsWord()), false);
  } else {
    addThreshold(EE_THRESHOLD_MAX, m_max);
    addThreshold(EE_THRESHOLD_MIN, m_min);
    add(EE_ACTION, static_cast<int16_t>(action), false);
    // A gain factor from ZYL.INI that no positive gain can be worked out with is the user's to
    // mend; nothing is written with it.
    if (g_gainMultiplier < 1 || g_gainMultiplier > INT16_MAX) {
      MessageBox(ErrorText(kGainFactorKey), ErrorText("s9"), plat::MB_ICONEXCLAMATION);
      EndWaitCursor();
      return -1;
    }
    add(EE_TC_GAIN, m_board.ThermocoupleGain(type, static_cast<int16_t>(g_gainMultiplier)), true);
    add(EE_FLAGS, static_cast<int16_t>(FlagsWord()), false);
    add(EE_SENSOR_TYPE, static_cast<int16_t>(type), false);
  }
  if (calibrationFault || tooLarge) {
    MessageBox(ErrorText(calibrationFault ? kNoCalibrationKey : kTooLargeKey), ErrorText("s9"),
               plat::MB_ICONEXCLAMATION);
    EndWaitCursor();
    return -1;
  }
  // The board must still hold every word the write was worked out from or carries over: each has
  // been read, and is read again before the first word goes out.
  m_writes = std::move(writes);
  const std::vector<uint8_t> checked = CheckedWords(action, type);
  if (!std::all_of(checked.begin(), checked.end(), [this](uint8_t w) { return m_board.HasRead(w); })) {
    m_writes.clear();
    MessageBox(ErrorText(kNotReadKey), ErrorText("s9"), plat::MB_ICONEXCLAMATION);
    EndWaitCursor();
    return -1;
  }
  m_check.Clear();
  for (const uint8_t w : checked) m_check.Record(w, m_board.Raw(w));
  // A production step ends only once the whole write has been acknowledged (FinishWrite).
  m_endAfterWrite = 0;

  m_writeButton.SetEnabled(false);
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  m_writeInProgress = 1;
  m_writeWordsSent = false;
  m_writeCut = false;
  m_ackCount = 0;
  m_nextWrite = 0;
  m_expectedAcks = static_cast<int>(m_writes.size());
  plat::ProgressCtrl progress = Progress(IDC_TV_PROGRESS);
  progress.SetRange(0, resistive ? 3 : 5);
  progress.SetPos(0);
  ConfirmWriteBoard();
  EndWaitCursor();
  return 0;
}

std::vector<uint8_t> CTempViewDlg::CheckedWords(int action, int tcType) const {
  std::vector<uint8_t> words(BoardCheck::kIdentityWords.begin(), BoardCheck::kIdentityWords.end());
  auto add = [&words](uint8_t w) {
    if (std::find(words.begin(), words.end(), w) == words.end()) words.push_back(w);
  };
  auto writes = [this](uint8_t w) {
    return std::any_of(m_writes.begin(), m_writes.end(), [w](const PendingWrite& p) { return p.word == w; });
  };
  // A threshold left as shown: a thermocouple write carries it over, and the new one was checked
  // against it.
  if (m_max == m_shownMax) add(EE_THRESHOLD_MAX);
  if (m_min == m_shownMin) add(EE_THRESHOLD_MIN);
  if (writes(EE_THRESHOLD_MAX) || writes(EE_THRESHOLD_MIN))
    for (const uint8_t w : m_board.ThresholdWords()) add(w);
  // The action list as read writes the board's word 8 back; word 52 keeps the bits of a group
  // whose list was left alone.
  if (action == m_board.Signed(EE_ACTION)) add(EE_ACTION);
  const uint16_t flags = m_board.Raw(EE_FLAGS);
  const bool emergencyChanged =
      (m_emergencyIndex == 0 || m_emergencyIndex == 1) && m_emergencyIndex != EmergencyIndexOf(flags);
  if (!emergencyChanged || m_holdIndex == HoldIndexOf(flags)) add(EE_FLAGS);
  if (writes(EE_TC_GAIN))
    for (const uint8_t w : m_board.GainWords(tcType)) add(w);
  std::sort(words.begin(), words.end());
  return words;
}

void CTempViewDlg::ConfirmWriteBoard() {
  // A word the write has sent may hold the value sent: a write cut on its way reached the board
  // in part, and the same board passes when it goes again.
  CWriteBatch batch;
  for (const PendingWrite& w : m_writes) batch.AddCoded(w.word, w.coded);
  ConfirmBoard(m_check, &batch);
}

void CTempViewDlg::OnBoardConfirmed() {
  if (m_writeInProgress) SendNextWrite();
}

void CTempViewDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  if (!m_writeInProgress) return;
  if (m_productionMode == 1 && m_cycleBoard != nullptr) {
    m_writes.clear();
    m_writeInProgress = 0;
    m_writeWordsSent = false;
    m_writeCut = false;
    EndAsAnotherBoardInCycle();
    return;
  }
  // Nothing of the write goes to this board: what the user asked for is dropped with it, and the
  // board on the port is read and shown.
  std::vector<uint8_t> notWritten;
  for (const PendingWrite& w : m_writes) notWritten.push_back(w.word);
  m_writes.clear();
  m_nextWrite = 0;
  m_ackCount = 0;
  m_writeInProgress = 0;
  m_writeWordsSent = false;
  m_writeCut = false;
  m_endAfterWrite = 0;
  Progress(IDC_TV_PROGRESS).SetPos(0);
  m_writeButton.SetEnabled(true);
  ReadNewBoard(notWritten);
}

void CTempViewDlg::RestartWrite() {
  m_ackCount = 0;
  m_nextWrite = 0;
  Progress(IDC_TV_PROGRESS).SetPos(0);
  // The board on the port is confirmed again before anything is sent again.
  ConfirmWriteBoard();
}

void CTempViewDlg::SendNextWrite() {
  if (m_nextWrite >= m_writes.size()) return;
  const PendingWrite& w = m_writes[m_nextWrite];
  m_writeWordsSent = true;
  m_writeCut = false;
  SendCommand(CMD_EE_WRITE, w.coded, w.word);
}

void CTempViewDlg::OnWriteAcknowledged() {
  if (!m_writeInProgress || m_nextWrite >= m_writes.size()) return;
  ++m_nextWrite;
  if (m_ackCount < m_expectedAcks - 1) {
    ++m_ackCount;
    Progress(IDC_TV_PROGRESS).SetPos(m_ackCount);
    SendNextWrite();
    return;
  }
  FinishWrite();
}

void CTempViewDlg::FinishWrite() {
  m_ackCount = 0;
  m_initialRead = false;
  m_writeInProgress = 0;
  m_writeWordsSent = false;
  m_writeCut = false;
  m_shownMin = m_min;
  m_shownMax = m_max;
  // The board acknowledged the whole write: a production step ends at the next reading, unless
  // the read-back shows a value the board did not keep.
  if (m_productionMode == 1) m_endAfterWrite = 1;
  // What the device now holds is read back; the reply to word 8 starts the polling again.
  ReadBackWrite();
  m_writes.clear();
  m_nextWrite = 0;
  Progress(IDC_TV_PROGRESS).SetPos(0);
  m_writeButton.SetEnabled(true);
}

std::optional<UnfinishedWrite> CTempViewDlg::WriteOnTheWire() const {
  UnfinishedWrite write;
  write.tell = &TellUnfinishedWrite;
  if (m_directWriteFailed) {
    // The direct link's bytes go out within one call: only a write the failure cut is left, and
    // its Retry is what would send it again.
    write.cut = true;
    write.addresses = true;
    for (const uint16_t address : {SADDR_ACTION, SADDR_EMERGENCY, SADDR_HOLD, SADDR_THRESHOLD_MAX, SADDR_THRESHOLD_MIN})
      write.toGo.push_back({static_cast<uint8_t>(address), 0});
    write.describe = [](const std::vector<uint8_t>&) {
      return QStringList{SettingName("VIS_TEMP", "S18"), SettingName("VIS_TEMP", "s28"), SettingName("VIS_TEMP", "S31"),
                         SettingName("VIS_TEMP", "S22"), SettingName("VIS_TEMP", "S23")}
          .join(QStringLiteral(", "));
    };
    return write;
  }
  // Nothing of a write whose board is still being confirmed has gone out, unless an earlier go of
  // it was cut.
  if (!m_writeInProgress || !m_writeWordsSent || m_nextWrite >= m_writes.size()) return std::nullopt;
  if (!m_writeCut && ConfirmingBoard()) return std::nullopt;
  for (size_t i = m_nextWrite; i < m_writes.size(); ++i) write.toGo.push_back({m_writes[i].word, m_writes[i].coded});
  // One word at a time: the one not yet acknowledged is on the wire.
  write.queued = 1;
  write.cut = m_writeCut;
  write.describe = [this](const std::vector<uint8_t>& words) { return NotWrittenText(words); };
  return write;
}

// ---- the read-back --------------------------------------------------------------------------------

void CTempViewDlg::ReadBackWrite() {
  m_readBack = m_writes;
  m_notKept.clear();
  std::stable_partition(m_readBack.begin(), m_readBack.end(),
                        [](const PendingWrite& w) { return w.word != EE_ACTION; });
  std::vector<LinkRequest> reads;
  for (const PendingWrite& w : m_readBack) reads.push_back({CMD_EE_READ, w.word});
  if (reads.empty() || reads.back().word != EE_ACTION) SetTimer(TIMER_POLL, kPollPauseMs);
  if (reads.empty()) return;
  SendRequests(reads);
}

void CTempViewDlg::CheckReadBack(int word, uint16_t raw) {
  const auto it = std::find_if(m_readBack.begin(), m_readBack.end(),
                               [word](const PendingWrite& w) { return w.word == word; });
  if (it == m_readBack.end()) return;
  const auto written = static_cast<uint16_t>((it->coded >> 8) * 128 + (it->coded & 0x7F));
  if ((raw & EE_WORD_MASK) != written) m_notKept += WordNames(word, written, raw & EE_WORD_MASK);
  m_readBack.erase(it);
  if (!m_readBack.empty() || m_notKept.isEmpty()) return;
  // The write is not done: a production cycle does not end on it, and the user is told what the
  // device holds instead (the dialog shows it).
  m_endAfterWrite = 0;
  const QString text = NotKeptText(m_notKept);
  m_notKept.clear();
  MessageBox(text, ErrorText("s9"), plat::MB_ICONEXCLAMATION);
}

QStringList CTempViewDlg::WordNames(int word, uint16_t written, uint16_t held) const {
  switch (word) {
    case EE_THRESHOLD_MAX: return {SettingName("VIS_TEMP", "S22")};
    case EE_THRESHOLD_MIN: return {SettingName("VIS_TEMP", "S23")};
    case EE_ACTION: return {SettingName("VIS_TEMP", "S18")};
    case EE_SENSOR_TYPE: return {SettingName("VIS_TEMP", "S24")};
    case EE_TC_GAIN: return {SettingName("CONTROLLO_SCRITTURA", kGainNameKey)};
    case EE_FLAGS: {
      // The emergency action above bit 8, the hold status below.
      QStringList names;
      if ((written >> 8) != (held >> 8)) names += SettingName("VIS_TEMP", "s28");
      if ((written & 0xFF) != (held & 0xFF)) names += SettingName("VIS_TEMP", "S31");
      return names;
    }
    default: return {QString::number(word)};
  }
}
