#include "CTcCalDlg.h"

#include <cstdlib>
#include <utility>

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
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReadBatches.h"
#include "protocol/ReplyFrame.h"
#include "protocol/TemperatureConversions.h"
#include "ui/Resources.h"

namespace {

constexpr size_t kTextSize = 200;

QString Text(const char* key) { return LanguageText("TARATURA_TC", key, "", kTextSize); }

// The gain factor from ZYL.INI (URCA/MUL_PRECIS) works out a gain only when it is positive and a
// word holds it; start-up keeps a value no word holds as 0.
bool GainFactorUsable() { return g_gainMultiplier >= 1 && g_gainMultiplier <= INT16_MAX; }

// What the write carries over from the board's read (the counts not captured anew, the
// reference temperature, the sensor type the gain belongs to) and works the gain out from.
const std::vector<uint8_t>& CheckedWords() {
  static const std::vector<uint8_t> words =
      calib::IdentityAnd({EE_CAL_04, EE_CAL_10, EE_CAL_12, EE_CAL_14, EE_CAL_16});
  return words;
}

}  // namespace

CTcCalDlg::CTcCalDlg(QWidget* parent) : CLinkDialog(IDD, parent) {
  RegisterTemplate();
  SetReplyLamp(&m_lamp);
}

CTcCalDlg::~CTcCalDlg() = default;

void CTcCalDlg::RegisterTemplate() {
  using namespace calib;
  plat::DialogTemplate t;
  t.caption = QStringLiteral("TARATURA");
  t.width = 300;
  t.height = 280;
  t.items.push_back(FormsLabelItem(IDC_TITLE, 7, 6, 200, 22));
  t.items.push_back(LampItem(IDC_LAMP, 276, 9, 16, 16));
  t.items.push_back(FormsLabelItem(IDC_SUBTITLE, 7, 31, 286, 11));
  t.items.push_back(FormsLabelItem(IDC_SENSOR_HEADING, 7, 48, 80, 12));
  t.items.push_back(FormsLabelItem(IDC_SENSOR, 91, 45, 96, 18));
  t.items.push_back(FormsLabelItem(IDC_CURRENT_HEADING, 7, 69, 286, 11));
  t.items.push_back(FormsLabelItem(IDC_TC_HEADING, 7, 86, 50, 12));
  t.items.push_back(FormsLabelItem(IDC_TC_CURRENT, 61, 83, 86, 18));
  t.items.push_back(FormsLabelItem(IDC_PT_HEADING, 153, 86, 50, 12));
  t.items.push_back(FormsLabelItem(IDC_PT_CURRENT, 207, 83, 86, 18));
  t.items.push_back(FormsLabelItem(IDC_DEGREES_HEADING, 7, 123, 80, 12));
  t.items.push_back(FormsLabelItem(IDC_MIN_HEADING, 91, 106, 96, 12));
  t.items.push_back(FormsLabelItem(IDC_MAX_HEADING, 191, 106, 102, 12));
  t.items.push_back(FormsLabelItem(IDC_LOW_TEMP, 91, 120, 96, 18));
  t.items.push_back(EditItem(IDC_REF_TEMP, 191, 120, 102, 18));
  t.items.push_back(FormsLabelItem(IDC_COUNTS_HEADING, 7, 145, 80, 12));
  t.items.push_back(FormsLabelItem(IDC_TC_COLUMN, 91, 145, 96, 12));
  t.items.push_back(FormsLabelItem(IDC_PT_COLUMN, 191, 145, 102, 12));
  t.items.push_back(FormsLabelItem(IDC_LOW_HEADING, 7, 162, 80, 12));
  t.items.push_back(FormsLabelItem(IDC_POINT_A, 91, 159, 96, 18));
  t.items.push_back(FormsLabelItem(IDC_COUNT_100, 191, 159, 102, 18));
  t.items.push_back(FormsLabelItem(IDC_HIGH_HEADING, 7, 184, 80, 12));
  t.items.push_back(FormsLabelItem(IDC_POINT_B, 91, 181, 96, 18));
  t.items.push_back(FormsLabelItem(IDC_COUNT_REF, 191, 181, 102, 18));
  t.items.push_back(FormsButtonItem(IDC_MEMO_LOW_TC, 7, 204, 69, 16));
  t.items.push_back(FormsButtonItem(IDC_MEMO_HIGH_TC, 79, 204, 69, 16));
  t.items.push_back(FormsButtonItem(IDC_MEMO_LOW_PT, 152, 204, 69, 16));
  t.items.push_back(FormsButtonItem(IDC_MEMO_HIGH_PT, 224, 204, 69, 16));
  t.items.push_back(FormsLabelItem(IDC_GAIN_HEADING, 7, 228, 66, 12));
  t.items.push_back(FormsLabelItem(IDC_GAIN, 75, 225, 58, 18));
  t.items.push_back(FormsButtonItem(IDC_COMPUTE, 137, 225, 24, 18));
  t.items.push_back(FormsLabelItem(IDC_NEW_GAIN_HEADING, 165, 228, 66, 12));
  t.items.push_back(FormsLabelItem(IDC_NEW_GAIN, 235, 225, 58, 18));
  t.items.push_back(ProgressItem(IDC_PROGRESS, 7, 248, 286, 8));
  t.items.push_back(FormsButtonItem(IDC_WRITE, 7, 259, 200, 17));
  t.items.push_back(FormsButtonItem(IDC_EXIT, 211, 259, 82, 17));
  plat::Resources::RegisterDialog(IDD, t);
}

void CTcCalDlg::DoDataExchange(plat::DataExchange& dx) { plat::DDX_Text(dx, IDC_REF_TEMP, m_refTemp); }

// ---- opening ------------------------------------------------------------------------------------

bool CTcCalDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  m_result = -1;
  m_refPresetPending = m_guided == 1 ? 1 : 0;
  m_writePending = 0;
  m_writeRunning = 0;
  m_writeStep = 0;
  m_channel1Read = m_channel2Read = false;
  m_batch.Clear();
  m_confirming = false;
  m_lamp.Attach(GetControl(IDC_LAMP));
  SetTexts();
  m_gain = m_refCount = m_count100 = m_pointB = m_pointA = -1;
  m_lamp.SetValue(kLampRest);
  Progress(IDC_PROGRESS).SetRange(0, kWriteWords);
  Progress(IDC_PROGRESS).SetPos(0);
  EnsureLibraryLink();
  ReadBoard();
  return true;
}

void CTcCalDlg::ReadBoard() {
  m_read.Clear();
  m_countCaptured = false;
  // One batch with the opening read: the lot and serial number go first.
  std::vector<LinkRequest> reads(ReadBatches::LotAndSerial().begin(), ReadBatches::LotAndSerial().end());
  reads.insert(reads.end(), ReadBatches::ThermocoupleOpening().begin(), ReadBatches::ThermocoupleOpening().end());
  SendRequests(reads);
  SendPollBatch();
}

void CTcCalDlg::SetTexts() {
  using calib::SetFormsCaption;
  SetWindowText(Text("s1"));
  SetFormsCaption(*this, IDC_TITLE, Text("s1"), false);
  calib::SetLcdFont(*this, IDC_TITLE);
  SetFormsCaption(*this, IDC_SUBTITLE, Text("S2"), false);
  struct Caption {
    int id;
    const char* key;
  };
  for (const Caption& c :
       {Caption{IDC_SENSOR_HEADING, "S3"}, Caption{IDC_CURRENT_HEADING, "S4"}, Caption{IDC_TC_HEADING, "s5"},
        Caption{IDC_PT_HEADING, "s6"}, Caption{IDC_DEGREES_HEADING, "s7"}, Caption{IDC_MIN_HEADING, "s8"},
        Caption{IDC_MAX_HEADING, "s9"}, Caption{IDC_COUNTS_HEADING, "s10"}, Caption{IDC_TC_COLUMN, "s5"},
        Caption{IDC_PT_COLUMN, "s6"}, Caption{IDC_LOW_HEADING, "s11"}, Caption{IDC_HIGH_HEADING, "s12"},
        Caption{IDC_GAIN_HEADING, "s17"}, Caption{IDC_NEW_GAIN_HEADING, "s18"}})
    SetFormsCaption(*this, c.id, Text(c.key), true);
  for (const Caption& c : {Caption{IDC_MEMO_LOW_TC, "s13"}, Caption{IDC_MEMO_HIGH_TC, "s14"},
                           Caption{IDC_MEMO_LOW_PT, "s15"}, Caption{IDC_MEMO_HIGH_PT, "s16"},
                           Caption{IDC_WRITE, "s19"}, Caption{IDC_EXIT, "s20"}})
    SetFormsCaption(*this, c.id, Text(c.key), false);
  SetFormsCaption(*this, IDC_COMPUTE, QStringLiteral("=>"), false);
  for (int id : {IDC_SENSOR, IDC_TC_CURRENT, IDC_PT_CURRENT, IDC_POINT_A, IDC_POINT_B, IDC_COUNT_100,
                 IDC_COUNT_REF, IDC_GAIN, IDC_NEW_GAIN}) {
    SetFormsCaption(*this, id, QString(), false);
    calib::SetLcdField(*this, id, calib::kLcdBrightGreen);
  }
  SetFormsCaption(*this, IDC_LOW_TEMP, QStringLiteral("0"), false);
  calib::SetLcdField(*this, IDC_LOW_TEMP, calib::kLcdBrightGreen);
  if (g_lcdFont) SetDlgItemFont(IDC_REF_TEMP, *g_lcdFont);
}

void CTcCalDlg::SendPollBatch() {
  SendRequests(ReadBatches::ThermocouplePoll());
}

void CTcCalDlg::OnTimer(int id) {
  if (id != TIMER_POLL) return;
  KillTimer(TIMER_POLL);
  // While the board is confirmed before a write, nothing else goes on the wire.
  if (m_confirming) return;
  SendPollBatch();
}

// ---- replies --------------------------------------------------------------------------------------

void CTcCalDlg::OnReply(plat::WPARAM command, const ReplyFrame& frame) {
  switch (command) {
    case CMD_READ_CH1:
      m_channel1Read = true;
      m_channel1 = frame.Raw();
      calib::SetFormsCaption(*this, IDC_PT_CURRENT, QString::number(m_channel1), false);
      break;
    case CMD_READ_CH2:
      m_channel2Read = true;
      m_channel2 = static_cast<int16_t>(frame.Raw() - m_zero);
      calib::SetFormsCaption(*this, IDC_TC_CURRENT, QString::number(m_channel2), false);
      break;
    case CMD_READ_ZERO:
      m_zero = frame.Raw();
      break;
    case CMD_EE_READ:
      m_board.TakeReply(frame);
      // The polls read word 58 again and again; the check keeps what the first read gave.
      calib::RecordFirst(m_read, frame, CheckedWords());
      OnWordReply(WordOfReply(frame));
      break;
    case CMD_EE_WRITE:
      ++m_writeStep;
      if (!m_batch.Acknowledge()) {
        Progress(IDC_PROGRESS).SetPos(m_writeStep);
        break;
      }
      // The board holds the whole write now: a later write is confirmed against it.
      m_read.RecordWrites(m_batch);
      if (m_cycleBoard != nullptr) m_cycleBoard->RecordWrites(m_batch);
      m_writeStep = 0;
      Progress(IDC_PROGRESS).SetPos(0);
      ReleaseWaitCursor();
      if (m_guided == 1 && m_writeRunning == 1) {
        m_writeRunning = 0;
        m_result = 0;
        Close();
      }
      break;
    default:
      break;
  }
}

void CTcCalDlg::SetCount(int id, int32_t& member, int32_t value) {
  member = value;
  calib::SetFormsCaption(*this, id, QString::number(value), false);
}

void CTcCalDlg::OnWordReply(uint8_t word) {
  switch (word) {
    // The reference counts are raw counts of the Pt100 channel; the gain points are signed words.
    case EE_CAL_04: SetCount(IDC_COUNT_100, m_count100, m_board.Raw(word)); break;
    case EE_CAL_10: SetCount(IDC_COUNT_REF, m_refCount, m_board.Raw(word)); break;
    case EE_CAL_12: SetCount(IDC_POINT_A, m_pointA, m_board.Signed(word)); break;
    case EE_CAL_14: SetCount(IDC_POINT_B, m_pointB, m_board.Signed(word)); break;
    case EE_CAL_16:
      m_refTemp = m_board.ReferenceCelsius();
      UpdateData(false);
      break;
    case EE_SENSOR_TYPE:
      m_sensorType = m_board.Family();
      if (m_sensorType == FAMILY_TC_K) {
        calib::SetFormsCaption(*this, IDC_SENSOR, Text("s22"), false);
      } else if (m_sensorType == FAMILY_TC_J) {
        calib::SetFormsCaption(*this, IDC_SENSOR, Text("s21"), false);
      } else {
        m_result = 1221;
        Close();
      }
      break;
    case EE_TC_GAIN:
      calib::SetFormsCaption(*this, IDC_GAIN, QString::number(m_board.Signed(word)), false);
      OnGainReply(m_board.Signed(word));
      break;
    default:
      break;
  }
}

void CTcCalDlg::OnGainReply(int16_t) {
  if (!IsRunning()) return;
  if (m_guided == 1 && m_refPresetPending == 1) {
    m_refPresetPending = 0;
    m_refTemp = std::atoi(Text("s23").toStdString().c_str());
    UpdateData(false);
    GotoDlgCtrl(IDC_MEMO_LOW_TC);
    for (int id : {IDC_MEMO_HIGH_TC, IDC_MEMO_LOW_PT, IDC_MEMO_HIGH_PT, IDC_COMPUTE, IDC_WRITE, IDC_EXIT})
      calib::SetFormsEnabled(*this, id, false);
  }
  if (m_guided == 1 && m_writePending == 1) {
    m_writePending = 0;
    m_writeRunning = 1;
    if (!Write()) {
      m_writeRunning = 0;
      m_result = -1;
      Close();
      return;
    }
    return;  // the write queued its own poll batch
  }
  SetTimer(TIMER_POLL, kPollMs);
}

void CTcCalDlg::OnLinkFailed() {
  ReleaseWaitCursor();
  m_writeStep = 0;
  Progress(IDC_PROGRESS).SetPos(0);
  m_lamp.SetValue(kLampRest);
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  // A write cut short goes out again whole on Retry, with the counts and the gain it was given,
  // once the board on the port has been confirmed as the one they were meant for; so does a write
  // whose board was being confirmed. Counts captured on a board no read can tell from another:
  // the question says what Retry writes.
  const bool unsent = m_confirming;
  m_confirming = false;
  const bool unnumbered = m_countCaptured && calib::Unnumbered(m_read);
  const AfterFailure answer =
      AskRetryAfterCut(m_batch, unnumbered ? calib::AskRetryAfterFailureUnnumbered : calib::AskRetryAfterFailure);
  if (answer == AfterFailure::Ended) return;
  if (answer == AfterFailure::Retry) {
    if (m_batch.Cut() || unsent) {
      HoldWaitCursor();
      m_confirming = true;
      ConfirmBoard(m_check, &m_batch);
      return;
    }
    // The whole poll batch, so that its gain reply starts the polling again.
    SendPollBatch();
    return;
  }
  m_result = -1;
  Close();
}

// ---- buttons --------------------------------------------------------------------------------------

void CTcCalDlg::OnClick(int id) {
  switch (id) {
    case IDC_MEMO_LOW_TC:
      if (!CanCapture(id)) break;
      if (m_guided == 1) {
        calib::SetFormsEnabled(*this, IDC_MEMO_LOW_TC, false);
        calib::SetFormsEnabled(*this, IDC_MEMO_HIGH_TC, true);
        GotoDlgCtrl(IDC_MEMO_HIGH_TC);
      }
      Capture(id);
      break;
    case IDC_MEMO_HIGH_TC:
      if (!CanCapture(id)) break;
      if (m_guided == 1) {
        calib::SetFormsEnabled(*this, IDC_MEMO_HIGH_TC, false);
        calib::SetFormsEnabled(*this, IDC_MEMO_LOW_PT, true);
        GotoDlgCtrl(IDC_MEMO_LOW_PT);
      }
      Capture(id);
      break;
    case IDC_MEMO_LOW_PT:
      if (!CanCapture(id)) break;
      if (m_guided == 1) {
        calib::SetFormsEnabled(*this, IDC_MEMO_LOW_PT, false);
        calib::SetFormsEnabled(*this, IDC_MEMO_HIGH_PT, true);
        GotoDlgCtrl(IDC_MEMO_HIGH_PT);
      }
      Capture(id);
      break;
    case IDC_MEMO_HIGH_PT:
      if (!CanCapture(id)) break;
      Capture(id);
      if (m_guided == 1) OnGuidedLastCapture();
      break;
    case IDC_COMPUTE:
      ComputeGain();
      break;
    case IDC_WRITE:
      Write();
      break;
    case IDC_EXIT:
      OnExit();
      break;
    default:
      break;
  }
}

bool CTcCalDlg::CanCapture(int id) {
  const bool thermocouple = id == IDC_MEMO_LOW_TC || id == IDC_MEMO_HIGH_TC;
  const bool read = thermocouple ? m_channel2Read : m_channel1Read;
  const int32_t count = thermocouple ? m_channel2 : m_channel1;
  // A count below 0 (a zero reading above the channel's count) or beyond a word is no point.
  if (read && count >= 0 && CValueCodec::Fits16(count)) return true;
  calib::ShowWriteRefusal(*this, "s10");
  return false;
}

void CTcCalDlg::Capture(int id) {
  m_countCaptured = true;
  switch (id) {
    case IDC_MEMO_LOW_TC: SetCount(IDC_POINT_A, m_pointA, m_channel2); break;
    case IDC_MEMO_HIGH_TC: SetCount(IDC_POINT_B, m_pointB, m_channel2); break;
    case IDC_MEMO_LOW_PT: SetCount(IDC_COUNT_100, m_count100, m_channel1); break;
    case IDC_MEMO_HIGH_PT: SetCount(IDC_COUNT_REF, m_refCount, m_channel1); break;
    default: break;
  }
}

void CTcCalDlg::ShowMissingCount() {
  MessageBox(LanguageText("ERRORI", "S18", "ERRORE SUL FILE DELLE STRINGHE", kTextSize),
             LanguageText("ERRORI", "S9", "ERRORE SUL FILE DELLE STRINGHE", kTextSize), plat::MB_OK);
}

void CTcCalDlg::ShowGainRefused() {
  // With a factor no gain can be worked out with, the fault is the setting's, not the board's.
  const char* key = GainFactorUsable() ? "s23" : "s261";
  MessageBox(LanguageText("ERRORI", key, "", kTextSize * 2), QStringLiteral(""), plat::MB_ICONHAND);
}

bool CTcCalDlg::ComputeGain() {
  if (m_refCount == -1 || m_count100 == -1 || m_pointB == -1 || m_pointA == -1) {
    ShowMissingCount();
    return false;
  }
  if (m_pointB == m_pointA) {
    m_gain = -1;
    calib::SetFormsCaption(*this, IDC_NEW_GAIN, QString(), false);
    return false;
  }
  // Reference counts that do not run forward, or a gain no word holds, give 0: a gain the board
  // cannot use, which the write refuses. A backwards line is never read as a huge forward span.
  m_gain = BoardCalibration::CheckedGain(m_refCount, m_count100, m_pointB, m_pointA,
                                         GainFactorUsable() ? static_cast<int16_t>(g_gainMultiplier) : int16_t{0})
               .value_or(0);
  calib::SetFormsCaption(*this, IDC_NEW_GAIN, QString::number(m_gain), false);
  return true;
}

void CTcCalDlg::OnGuidedLastCapture() {
  const bool missing = m_refCount == -1 || m_count100 == -1 || m_pointB == -1 || m_pointA == -1;
  bool accepted = ComputeGain() && m_gain >= kGuidedGainMin && m_gain <= kGuidedGainMax;
  if (!accepted) {
    if (!missing) calib::SetFormsCaption(*this, IDC_NEW_GAIN, QString(), false);
    ShowGainRefused();
    m_result = -1;
    Close();
    return;
  }
  m_writePending = 1;
}

bool CTcCalDlg::Write() {
  if (m_batch.Running() || m_confirming) return true;  // one write at a time
  m_writeStep = 0;
  const bool thermocouple = m_sensorType == FAMILY_TC_K || m_sensorType == FAMILY_TC_J;
  if (m_refCount == -1 || m_count100 == -1 || m_pointB == -1 || m_pointA == -1 || !thermocouple) {
    ShowMissingCount();
    return false;
  }
  // No gain computed, or no factor to compute one with: the device keeps its own.
  if (m_gain == -1 || !GainFactorUsable()) {
    ShowGainRefused();
    return false;
  }
  // A reference temperature that does not read as a number writes nothing.
  if (!UpdateData(true)) return false;
  // A gain of 0 or one no word holds, a count below 0 or beyond a word, a reference temperature
  // or resistance no word holds: nothing is written.
  const BoardCalibration::WriteSet words = BoardCalibration::ThermocoupleWrites(
      m_sensorType, m_count100, m_refCount, m_pointB, m_pointA, m_gain, m_refTemp);
  if (!words) {
    const BoardCalibration::Refusal why = words.refusal;
    calib::ShowWriteRefusal(*this, why == BoardCalibration::Refusal::Gain    ? "s11"
                                   : why == BoardCalibration::Refusal::Count ? "s10"
                                                                             : "s1");
    return false;
  }
  CWriteBatch batch;
  for (const BoardCalibration::WordWrite& w : words.words) batch.AddCoded(w.word, w.coded);
  HoldWaitCursor();
  KillTimer(TIMER_POLL);
  m_batch = batch;
  // The board on the port must be the one read: its identity and what the write carries over.
  calib::PrepareCheck(m_check, m_cycleBoard, m_read, CheckedWords());
  m_confirming = true;
  ConfirmBoard(m_check, &m_batch);
  return true;
}

void CTcCalDlg::OnBoardConfirmed() {
  if (!m_confirming) return;  // given up meanwhile
  m_confirming = false;
  KillTimer(TIMER_POLL);
  bool queued = false;
  {
    const LinkPause pause;
    queued = m_batch.Send(Handle());
  }
  // A write the link turned away has posted its failure: nothing more follows it.
  if (queued) SendPollBatch();
}

void CTcCalDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  if (!m_confirming) return;  // given up meanwhile
  m_confirming = false;
  KillTimer(TIMER_POLL);
  m_batch.Clear();
  m_writeStep = 0;
  m_writeRunning = 0;
  Progress(IDC_PROGRESS).SetPos(0);
  ReleaseWaitCursor();
  if (m_guided == 1) {
    // A production step goes on with no board but the one its cycle started on.
    production::TellOtherBoardInCycle(this, "s32");
    m_result = -1;
    Close();
    return;
  }
  TellOtherBoard(*this, LanguageText("CONTROLLO_SCRITTURA", "s53", "", kTextSize));
  if (!IsRunning()) return;
  // The board on the port is read: its own counts replace the earlier board's captures, and no
  // gain worked out from those stands.
  m_gain = m_refCount = m_count100 = m_pointB = m_pointA = -1;
  for (int id : {IDC_POINT_A, IDC_POINT_B, IDC_COUNT_100, IDC_COUNT_REF, IDC_NEW_GAIN})
    calib::SetFormsCaption(*this, id, QString(), false);
  ReadBoard();
}

// ---- leaving --------------------------------------------------------------------------------------

void CTcCalDlg::Close() {
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  ReleaseWaitCursor();
  m_lamp.SetValue(kLampRest);
  EndDialog(m_result);
}

std::optional<UnfinishedWrite> CTcCalDlg::WriteOnTheWire() const {
  return calib::NamedWrite(m_batch.Unfinished(), LanguageText("CONTROLLO_SCRITTURA", "s53", "", kTextSize));
}

// The user's ways out: a write on its way ends first, under the closing's own wait cursor.

void CTcCalDlg::OnExit() {
  ReleaseWaitCursor();
  FinishWriteOnTheWire(Closing::ByUser);
  m_lamp.SetValue(kLampRest);
  BeginWaitCursor();
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  ReleaseWaitCursor();
  m_result = 0;
  EndDialog(0);
  EndWaitCursor();
}

void CTcCalDlg::OnOK() {}  // Enter does not end the dialog

void CTcCalDlg::OnCancel() {
  ReleaseWaitCursor();
  FinishWriteOnTheWire(Closing::ByUser);
  m_result = -2;
  Close();
}

void CTcCalDlg::OnClose() {
  ReleaseWaitCursor();
  FinishWriteOnTheWire(Closing::ByUser);
  Close();
}

bool CTcCalDlg::OnCtlColor(int id, QColor& background, QColor& text) {
  if (id == IDC_REF_TEMP) {
    background = Qt::black;
    text = QColor(0, 255, 0);
    return true;
  }
  return plat::DialogBase::OnCtlColor(id, background, text);
}

void CTcCalDlg::OnDestroy() {
  g_deviceLink.CancelPending();
  ReleaseWaitCursor();
  m_lamp.Detach();
}
