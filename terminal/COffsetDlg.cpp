#include "COffsetDlg.h"

#include <QLineEdit>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "ActivityLamp.h"
#include "CCommandButton.h"
#include "CWriteBatch.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "OtherBoardNotice.h"
#include "TarvionGlobals.h"
#include "profile/PrivateProfile.h"
#include "text/FormatChecked.h"
#include "WriteChecks.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReadBatches.h"
#include "protocol/ReplyFrame.h"
#include "protocol/TemperatureConversions.h"
#include "ui/FontForFace.h"
#include "ui/Resources.h"
#include "ui/UiTypes.h"

using plat::ActiveXItem;
using plat::TemplateItem;

namespace {

constexpr size_t kTextSize = 100;
constexpr size_t kErrorSize = 200;
constexpr const char* kNoReading = "---";

QString Text(const char* key) { return LanguageText("IMPOSTA_OFFSET", key, "", kTextSize); }
QString ErrorText(const char* key) { return LanguageText("ERRORI", key, "", kErrorSize); }

bool Outside(double t, BoardCalibration::Range range) { return t < range.low || t > range.high; }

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
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_MAIN_HEADING, QRect(8, 8, 130, 12), plat::WS_TABSTOP));
  t.items.push_back(ActiveXItem(CRedmark::kClsid, IDC_LAMP, QRect(142, 8, 14, 14), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_MAIN_VALUE, QRect(8, 24, 148, 30), plat::WS_TABSTOP));
  t.items.push_back(ActiveXItem(CCalorix::kClsid, IDC_MAIN_GAUGE, QRect(164, 8, 128, 80), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_AUX_HEADING, QRect(8, 60, 148, 12), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_AUX_VALUE, QRect(8, 74, 148, 20), plat::WS_TABSTOP));
  t.items.push_back(ActiveXItem(CCalorix::kClsid, IDC_AUX_GAUGE, QRect(164, 92, 128, 60), plat::WS_TABSTOP));
  t.items.push_back(
      ActiveXItem(CLabelControl::kClsid, IDC_WANTED_CAPTION, QRect(8, 100, 148, 12), plat::WS_TABSTOP));
  t.items.push_back(TemplateItem(plat::ItemClass::Edit, IDC_WANTED, QRect(8, 114, 148, 22),
                                 plat::WS_TABSTOP | plat::ES_RIGHT));
  t.items.push_back(
      TemplateItem(plat::ItemClass::PushButton, IDC_SET, QRect(8, 142, 70, 16), plat::WS_TABSTOP));
  t.items.push_back(
      TemplateItem(plat::ItemClass::PushButton, IDC_RESET, QRect(86, 142, 70, 16), plat::WS_TABSTOP));
  t.items.push_back(TemplateItem(plat::ItemClass::Progress, IDC_PROGRESS, QRect(8, 164, 148, 10)));
  t.items.push_back(
      TemplateItem(plat::ItemClass::PushButton, plat::IDCANCEL, QRect(222, 178, 70, 16), plat::WS_TABSTOP));
  plat::Resources::RegisterDialog(IDD, t);
}

// ---- opening ------------------------------------------------------------------------------------

bool COffsetDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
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

  QFont lcd = plat::FontForFace("LcdD", 30);
  lcd.setWeight(QFont::Normal);
  SetDlgItemFont(IDC_WANTED, lcd);
  m_mainValue.SetFont(lcd);
  m_auxValue.SetFont(lcd);
  label.Attach(GetControl(IDC_AUX_HEADING));
  label.SetFontName(QStringLiteral("LcdD"));
  m_mainGauge.SetValue(0);
  m_auxGauge.SetValue(0);
  m_mainValue.SetCaption(QString::fromLatin1(kNoReading));
  m_auxValue.SetCaption(QString::fromLatin1(kNoReading));

  m_board = BoardCalibration(std::atof(
      plat::GetPrivateProfileString("CONFIGURAZIONE", "OFFSET_EST", "0", kTextSize, g_configFile).c_str()));
  plat::GetPrivateProfileString("CONFIGURAZIONE", "OFFSET_INT", "0", kTextSize, g_configFile);
  Progress(IDC_PROGRESS).SetPos(0);
  // Nothing can be written before the board's calibration is known.
  EnableWindow(IDC_SET, false);
  EnableWindow(IDC_RESET, false);

  SendRead(EE_FLAGS);
  return true;
}

// ---- requests -------------------------------------------------------------------------------------

void COffsetDlg::SendRead(uint8_t word) {
  const LinkRequest read[] = {{CMD_EE_READ, word}};
  SendRequests(read);
}

void COffsetDlg::ReadSensorType() {
  // A read-back still to come is read again with everything else.
  m_readBack.clear();
  m_notKept.clear();
  m_initialRead = true;
  m_readingBoard = true;
  // The reading on show may be of another board: a SET waits for one of the board read now.
  m_readingShown = false;
  m_sensorType = -1;
  m_wordsRead = 0;
  m_ready = false;
  EnableWindow(IDC_SET, false);
  EnableWindow(IDC_RESET, false);
  SendRead(EE_SENSOR_TYPE);
}

void COffsetDlg::ReadCalibrationWords() {
  // Lot and serial number first, so that a write can make sure it goes to this board; word 8
  // comes last and starts the polling.
  const std::span<const LinkRequest> words = ReadBatches::DisplayWords(m_sensorType);
  if (words.empty()) return;
  const std::span<const LinkRequest> identity = ReadBatches::BoardIdentity();
  std::vector<LinkRequest> batch(identity.begin(), identity.end());
  batch.insert(batch.end(), words.begin(), words.end());
  SendRequests(batch);
}

void COffsetDlg::PollDevice() {
  SendRequests(ReadBatches::OffsetPoll(m_sensorType));
}

void COffsetDlg::SetGaugeRanges() {
  if (m_sensorType != FAMILY_RESISTIVE && m_sensorType != FAMILY_TC_K && m_sensorType != FAMILY_TC_J) return;
  auto set = [](CCalorix& gauge, BoardCalibration::Range range) {
    gauge.SetUpperEnd(range.high);
    gauge.SetLowerEnd(range.low);
    gauge.SetValue(range.low);
  };
  set(m_mainGauge, m_board.MainRange());
  set(m_auxGauge, m_board.AuxRange());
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
      if (m_writeRequested && !m_readingBoard && m_readingShown) {
        m_writeRequested = false;
        m_askedOn.reset();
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

void COffsetDlg::ShowValue(bool main, double gaugeValue, const QString& text) {
  (main ? m_mainGauge : m_auxGauge).SetValue(gaugeValue);
  (main ? m_mainValue : m_auxValue).SetCaption(text);
}

void COffsetDlg::OnChannelReply(int channel, uint16_t count) {
  const QString none = QString::fromLatin1(kNoReading);
  char text[32];
  const bool resistive = m_sensorType == FAMILY_RESISTIVE;
  if (resistive ? channel == 2 : channel == 1) {
    // The other channel (the KTY of a resistive board, the Pt100 reference of a thermocouple
    // board): the last request of a batch.
    const std::optional<double> t = m_board.AuxCelsius(count);
    if (!t || Outside(*t, m_board.AuxRange()))
      ShowValue(false, 0, none);
    else
      ShowValue(false, *t, QString::fromLatin1(FormatFixed(*t, 1, text)));
    // A write, or a read of the board, under way starts the polling again when it is over.
    if (!m_writeInProgress && !m_readingBoard) SetTimer(TIMER_POLL, kPollPauseMs);
    return;
  }
  // A reply that comes while the board is read again was asked of the board read before.
  if (!m_readingBoard) m_readingShown = true;
  // The display offset is added before the range check.
  const BoardCalibration::Range range = m_board.MainRange();
  const std::optional<double> plain = m_board.MainCelsius(count);
  const double t = plain ? m_board.ShownCelsius(*plain) : 0;
  if (!plain || Outside(t, range)) return ShowValue(true, range.low, none);
  if (resistive) return ShowValue(true, t, QString::fromLatin1(FormatFixed(t, 1, text)));
  const char* shown = FormatFixed(t, 1, text);
  double figure = 0;
  std::from_chars(shown, shown + std::strlen(shown), figure);
  char whole[32];
  std::snprintf(whole, sizeof whole, "%.0f", RoundHalfAway(figure) + 0.0);
  ShowValue(true, t, QString::fromLatin1(whole));
}

void COffsetDlg::OnWordReply(int word, const ReplyFrame& frame) {
  // A polled sensor type other than the one read: another board is on the port, and it is read
  // before anything is written to it. (A type the dialog does not know shows as one, as before.)
  const uint16_t raw = frame.Raw() & EE_WORD_MASK;
  if (word == EE_SENSOR_TYPE && !m_readingBoard && !m_writeInProgress && m_readBack.empty() &&
      m_board.HasRead(EE_SENSOR_TYPE) && raw != m_board.Raw(EE_SENSOR_TYPE) && raw <= FAMILY_TC_J) {
    const bool asked = m_writeRequested;
    m_writeRequested = false;
    m_askedOn.reset();
    ReadNewBoard(asked);
    return;
  }
  if (m_board.TakeReply(frame)) m_wordsRead |= 1u << (word / 2);
  if (!m_readBack.empty()) CheckReadBack(word, frame.Raw());
  switch (word) {
    case EE_FLAGS: ReadSensorType(); return;
    case EE_SENSOR_TYPE:
      m_sensorType = static_cast<int16_t>(m_board.Family());
      if (m_sensorType >= 0) {
        if (m_initialRead) {
          ReadCalibrationWords();
          m_initialRead = false;
        }
      } else if (m_initialRead) {
        m_initialRead = false;
        MessageBox(ErrorText("s8"), ErrorText("s7"), plat::MB_ICONEXCLAMATION);
      }
      return;
    case EE_ACTION: {
      // The last word of the set: a write may be worked out once every word of it has come.
      uint32_t needed = 0;
      for (const LinkRequest& r : ReadBatches::DisplayWords(m_sensorType))
        if (r.command == CMD_EE_READ) needed |= 1u << (r.word / 2);
      if (needed != 0)
        for (const LinkRequest& r : ReadBatches::BoardIdentity()) needed |= 1u << (r.word / 2);
      m_ready = needed != 0 && (m_wordsRead & needed) == needed;
      m_readingBoard = false;
      if (m_writeRequested && m_askedOn && !m_askedOn->AgreesWith(m_board)) {
        // SET was asked for the board read before; nothing of it goes to this one.
        m_writeRequested = false;
        m_askedOn.reset();
        TellOtherBoard(*this, NotWrittenNames());
        if (m_ending) return;
      }
      if (m_ready && !m_writeInProgress) EnableButtons();
      SetGaugeRanges();
      SetTimer(TIMER_POLL, kPollPauseMs);
      return;
    }
    default: return;
  }
}

void COffsetDlg::SendNextWrite() {
  const PendingWrite& w = m_writes[m_nextWrite];
  m_writeWordsSent = true;
  m_writeCut = false;
  SendCommand(CMD_EE_WRITE, g_valueCodec.Encode16(w.value), w.word);
}

void COffsetDlg::OnWriteAcknowledged() {
  if (!m_writeInProgress || m_nextWrite >= m_writes.size()) return;
  Progress(IDC_PROGRESS).SetPos(static_cast<int>(++m_nextWrite));
  if (m_nextWrite < m_writes.size()) {
    SendNextWrite();
    return;
  }
  // The whole write has been acknowledged: the words are read back (word 48 first, so that the
  // display goes by what the board holds), then the polling goes on. The buttons come back once
  // the read-back is in.
  for (const PendingWrite& w : m_writes)
    if (w.word == EE_THRESHOLD_MAX || w.word == EE_THRESHOLD_MIN)
      m_board.TakeWord(w.word, BoardCalibration::StoredValue(w.value));
  m_readBack = m_writes;
  m_notKept.clear();
  std::vector<LinkRequest> reads;
  for (const PendingWrite& w : m_writes) reads.push_back({CMD_EE_READ, w.word});
  m_writes.clear();
  m_nextWrite = 0;
  m_writeInProgress = false;
  m_writeWordsSent = false;
  m_initialRead = false;
  SendRequests(reads);
  SetTimer(TIMER_POLL, kPollPauseMs);
  Progress(IDC_PROGRESS).SetPos(0);
}

void COffsetDlg::CheckReadBack(int word, uint16_t raw) {
  const auto it = std::find_if(m_readBack.begin(), m_readBack.end(),
                               [word](const PendingWrite& w) { return w.word == word; });
  if (it == m_readBack.end()) return;
  if ((raw & EE_WORD_MASK) != BoardCalibration::StoredValue(it->value)) {
    m_notKept += word == EE_DISPLAY_OFFSET  ? SettingName("CONTROLLO_SCRITTURA", kOffsetNameKey)
                 : word == EE_THRESHOLD_MAX ? SettingName("VIS_TEMP", "S22")
                                            : SettingName("VIS_TEMP", "S23");
  }
  m_readBack.erase(it);
  if (!m_readBack.empty()) return;
  if (!m_notKept.isEmpty()) {
    const QString text = NotKeptText(m_notKept);
    m_notKept.clear();
    MessageBox(text, ErrorText("s9"), plat::MB_ICONEXCLAMATION);
  }
  if (m_ready && !m_writeInProgress) EnableButtons();
}

void COffsetDlg::OnLinkFailed() {
  m_lamp.SetValue(kLampRest);
  g_deviceLink.CancelPending();
  // A write whose words had begun to go out is cut: nothing more of it goes until Retry.
  if (m_writeInProgress && m_writeWordsSent) m_writeCut = true;
  MessageBeep(0);
  QString text = ErrorText("s13");
  // Part of a write may have reached the board: the user is told, and Retry sends it all again.
  if (m_writeInProgress) text += QLatin1Char('\n') + ErrorText(kWriteIncompleteKey);
  if (MessageBox(text, QString(), plat::MB_RETRYCANCEL | plat::MB_ICONSTOP) == plat::IDRETRY) {
    // The adapter may have been pulled and put back: a port that hung up opens again first.
    ReopenLibraryLinkForRetry();
    if (m_writeInProgress) {
      // The board on the port is confirmed again before the write goes again.
      m_nextWrite = 0;
      Progress(IDC_PROGRESS).SetPos(0);
      ConfirmWriteBoard();
      return;
    }
    ReadSensorType();
  } else {
    KillTimer(TIMER_POLL);
    m_writeInProgress = false;
    m_writeWordsSent = false;
    m_writeCut = false;
    m_writes.clear();
    m_readBack.clear();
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
  if (id == IDC_WANTED && code == plat::EN_CHANGE) FilterEntry();
  CLinkDialog::OnCommand(id, code);
}

void COffsetDlg::OnClick(int id) {
  if (id == IDC_SET)
    OnSet();
  else if (id == IDC_RESET)
    OnReset();
}

void COffsetDlg::OnSet() {
  if (!m_ready || m_writeInProgress) return;
  m_writeRequested = true;
  m_askedOn = m_board;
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
  m_newOffset = std::atof(entry.toStdString().c_str()) - (shown - m_board.DisplayOffset());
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

  // The offset's count on the line word 48 is worked with, then the thresholds moved by what
  // that count really means.
  if (!m_board.OffsetLine().HasSpan()) {
    Refuse(ErrorText(kNoCalibrationKey), ErrorText("s9"));
    return -1;
  }
  const std::optional<int16_t> offsetCount = ChooseOffsetCount();
  if (!offsetCount) return -1;
  // An offset that stays what it was moves nothing: the thresholds keep their counts exactly.
  const double shift = m_board.OffsetCelsius(BoardCalibration::StoredValue(*offsetCount)) - m_board.DisplayOffset();
  const int16_t maxStored = m_board.Signed(EE_THRESHOLD_MAX), minStored = m_board.Signed(EE_THRESHOLD_MIN);
  std::optional<int16_t> maxCount = maxStored, minCount = minStored;
  if (shift != 0) {
    maxCount = m_board.MovedThreshold(maxStored, shift);
    minCount = m_board.MovedThreshold(minStored, shift);
  }
  if (!maxCount || !minCount) {
    const BoardCalibration::Range range = m_board.MainRange();
    const std::string format = ReadLanguageText("ERRORI", "s12", "", kErrorSize);
    Refuse(QString::fromStdString(plat::FormatChecked(format, 1, range.low, 1, range.high)), ErrorText("s9"));
    return -1;
  }

  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  m_writes = {{EE_DISPLAY_OFFSET, *offsetCount}, {EE_THRESHOLD_MAX, *maxCount}, {EE_THRESHOLD_MIN, *minCount}};
  m_nextWrite = 0;
  m_writeInProgress = true;
  m_writeWordsSent = false;
  m_writeCut = false;
  EnableWindow(IDC_SET, false);
  EnableWindow(IDC_RESET, false);
  plat::ProgressCtrl progress = Progress(IDC_PROGRESS);
  progress.SetRange(0, static_cast<int>(m_writes.size()));
  progress.SetPos(0);
  // The words the write is worked out from: the board's identity, the two thresholds it moves,
  // word 48 and the calibration lines the offset and the thresholds are converted on.
  m_check.Clear();
  for (const uint8_t w : BoardCheck::kIdentityWords) m_check.Record(w, m_board.Raw(w));
  for (const uint8_t w : {EE_THRESHOLD_MIN, EE_THRESHOLD_MAX}) m_check.Record(w, m_board.Raw(w));
  for (const uint8_t w : m_board.ThresholdWords()) m_check.Record(w, m_board.Raw(w));
  ConfirmWriteBoard();
  return 0;
}

void COffsetDlg::ConfirmWriteBoard() {
  // A word the write has sent may hold the value sent: a write cut on its way reached the board
  // in part, and the same board passes when it goes again.
  CWriteBatch batch;
  for (const PendingWrite& w : m_writes) batch.Add(w.word, w.value);
  ConfirmBoard(m_check, &batch);
}

void COffsetDlg::OnBoardConfirmed() {
  if (!m_writeInProgress || m_writes.empty()) return;
  m_nextWrite = 0;
  SendNextWrite();
}

void COffsetDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  if (!m_writeInProgress) return;
  m_writes.clear();
  m_nextWrite = 0;
  m_writeInProgress = false;
  m_writeWordsSent = false;
  m_writeCut = false;
  Progress(IDC_PROGRESS).SetPos(0);
  ReadNewBoard(true);
}

QString COffsetDlg::NotWrittenNames() {
  const QStringList names{SettingName("CONTROLLO_SCRITTURA", kOffsetNameKey), SettingName("VIS_TEMP", "S22"),
                          SettingName("VIS_TEMP", "S23")};
  return names.join(QStringLiteral(", "));
}

std::optional<UnfinishedWrite> COffsetDlg::WriteOnTheWire() const {
  // Nothing of a write whose board is still being confirmed has gone out, unless an earlier go of
  // it was cut.
  if (!m_writeInProgress || !m_writeWordsSent || m_nextWrite >= m_writes.size()) return std::nullopt;
  if (!m_writeCut && ConfirmingBoard()) return std::nullopt;
  UnfinishedWrite write;
  for (size_t i = m_nextWrite; i < m_writes.size(); ++i)
    write.toGo.push_back({m_writes[i].word, g_valueCodec.Encode16(m_writes[i].value)});
  // One word at a time: the one not yet acknowledged is on the wire.
  write.queued = 1;
  write.cut = m_writeCut;
  write.describe = [](const std::vector<uint8_t>& words) {
    QStringList names;
    for (const uint8_t word : words)
      names << (word == EE_DISPLAY_OFFSET  ? SettingName("CONTROLLO_SCRITTURA", kOffsetNameKey)
                : word == EE_THRESHOLD_MAX ? SettingName("VIS_TEMP", "S22")
                                           : SettingName("VIS_TEMP", "S23"));
    return names.join(QStringLiteral(", "));
  };
  write.tell = &TellUnfinishedWrite;
  return write;
}

void COffsetDlg::ReadNewBoard(bool tellNotWritten) {
  KillTimer(TIMER_POLL);
  g_deviceLink.CancelPending();
  // Replies still on their way belong to the board read before; nothing is written until the
  // board on the port has been read.
  m_readingBoard = true;
  m_ready = false;
  EnableWindow(IDC_SET, false);
  EnableWindow(IDC_RESET, false);
  m_board.Clear();
  if (tellNotWritten) TellOtherBoard(*this, NotWrittenNames());
  if (m_ending) return;
  ReadSensorType();
}

std::optional<int16_t> COffsetDlg::ChooseOffsetCount() {
  const std::optional<int16_t> storable = m_board.StorableOffsetCount(m_newOffset);
  if (!storable) {
    Refuse(ErrorText(kTooLargeKey), ErrorText("s9"));
    return std::nullopt;
  }
  // The display shows the offset to the tenth: a count that holds that tenth shows the
  // temperature asked. When the board can hold none, the user says whether the nearest it can
  // hold is written.
  const double held = m_board.OffsetOfCount(*storable);
  if (std::lround(held * 10.0) == std::lround(m_newOffset * 10.0)) return storable;
  const std::string format = ReadLanguageText("CONTROLLO_SCRITTURA", kOffsetNearestKey, "", kErrorSize);
  if (MessageBox(QString::fromStdString(plat::FormatChecked(format, m_newOffset, held)), ErrorText("s9"),
                 plat::MB_OKCANCEL | plat::MB_ICONINFORMATION) != plat::IDOK) {
    EnableButtons();
    return std::nullopt;
  }
  return storable;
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
  // A write on its way ends first, as it would have gone.
  FinishWriteOnTheWire(Closing::ByUser);
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  End(m_result);
}

void COffsetDlg::End(int code) {
  m_ending = true;
  EndDialog(code);
}
