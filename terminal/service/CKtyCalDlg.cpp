#include "CKtyCalDlg.h"

#include <cmath>

#include "ActivityLamp.h"
#include "CalibrationSupport.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "OtherBoardNotice.h"
#include "TarvionGlobals.h"
#include "components/ComResult.h"
#include "profile/PrivateProfile.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/ReadBatches.h"
#include "protocol/ReplyFrame.h"
#include "ui/Resources.h"

namespace {

constexpr size_t kTextSize = 200;

QString Text(const char* key) { return LanguageText("TARATURA", key, "", kTextSize); }

// What a write carries over from the board's read: the KTY line's temperatures and counts.
const std::vector<uint8_t>& CheckedWords() {
  static const std::vector<uint8_t> words = calib::IdentityAnd({EE_CAL_14, EE_CAL_16, EE_CAL_22, EE_CAL_24});
  return words;
}

}  // namespace

CKtyCalDlg::CKtyCalDlg(QWidget* parent) : CLinkDialog(IDD, parent) {
  RegisterTemplate();
  SetReplyLamp(&m_lamp);
}

CKtyCalDlg::~CKtyCalDlg() = default;

void CKtyCalDlg::RegisterTemplate() {
  using namespace calib;
  plat::DialogTemplate t;
  t.caption = QStringLiteral("TARATURA");
  t.width = 262;
  t.height = 196;
  t.items.push_back(FormsLabelItem(IDC_TITLE, 7, 6, 200, 22));
  t.items.push_back(LampItem(IDC_LAMP, 236, 9, 16, 16));
  t.items.push_back(FormsLabelItem(IDC_SUBTITLE, 7, 31, 248, 11));
  t.items.push_back(FormsLabelItem(IDC_CURRENT_HEADING, 7, 51, 120, 12));
  t.items.push_back(FormsLabelItem(IDC_CURRENT, 132, 47, 80, 20));
  t.items.push_back(FormsButtonItem(IDC_MEMO_LOW, 7, 73, 80, 16));
  t.items.push_back(FormsButtonItem(IDC_MEMO_HIGH, 91, 73, 80, 16));
  t.items.push_back(FormsButtonItem(IDC_DEFAULT, 175, 73, 80, 16));
  t.items.push_back(FormsLabelItem(IDC_COUNTS_HEADING, 91, 97, 80, 12));
  t.items.push_back(FormsLabelItem(IDC_DEGREES_HEADING, 175, 97, 80, 12));
  t.items.push_back(FormsLabelItem(IDC_LOW_HEADING, 7, 115, 80, 12));
  t.items.push_back(FormsLabelItem(IDC_LOW_COUNT, 91, 112, 80, 18));
  t.items.push_back(EditItem(IDC_LOW_TEMP, 175, 112, 80, 18));
  t.items.push_back(FormsLabelItem(IDC_HIGH_HEADING, 7, 137, 80, 12));
  t.items.push_back(FormsLabelItem(IDC_HIGH_COUNT, 91, 134, 80, 18));
  t.items.push_back(EditItem(IDC_HIGH_TEMP, 175, 134, 80, 18));
  t.items.push_back(ProgressItem(IDC_PROGRESS, 7, 159, 248, 9));
  t.items.push_back(FormsButtonItem(IDC_WRITE, 7, 173, 164, 17));
  t.items.push_back(FormsButtonItem(IDC_EXIT, 175, 173, 80, 17));
  plat::Resources::RegisterDialog(IDD, t);
}

void CKtyCalDlg::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, IDC_HIGH_TEMP, m_highTemp);
  plat::DDX_Text(dx, IDC_LOW_TEMP, m_lowTemp);
}

// ---- opening ------------------------------------------------------------------------------------

bool CKtyCalDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  m_lamp.Attach(GetControl(IDC_LAMP));
  if (g_lcdFont) {
    SetDlgItemFont(IDC_LOW_TEMP, *g_lcdFont);
    SetDlgItemFont(IDC_HIGH_TEMP, *g_lcdFont);
  }
  SetTexts();
  m_lamp.SetValue(NextActivityColour(kLampRest));  // opens one step past the rest colour
  Progress(IDC_PROGRESS).SetRange(0, kWriteWords);
  Progress(IDC_PROGRESS).SetPos(0);
  m_writeStep = 0;
  m_batch.Clear();
  m_confirming = false;
  EnsureLibraryLink();
  SendOpeningBatch();
  return true;
}

void CKtyCalDlg::SetTexts() {
  using calib::SetFormsCaption;
  SetWindowText(Text("S1"));
  SetFormsCaption(*this, IDC_TITLE, Text("S1"), false);
  calib::SetLcdFont(*this, IDC_TITLE);
  SetFormsCaption(*this, IDC_SUBTITLE, Text("S2"), false);
  SetFormsCaption(*this, IDC_CURRENT_HEADING, Text("S3"), true);
  SetFormsCaption(*this, IDC_MEMO_LOW, Text("S4"), false);
  SetFormsCaption(*this, IDC_MEMO_HIGH, Text("S5"), false);
  SetFormsCaption(*this, IDC_DEFAULT, Text("S6"), false);
  SetFormsCaption(*this, IDC_COUNTS_HEADING, Text("S7"), true);
  SetFormsCaption(*this, IDC_DEGREES_HEADING, Text("S8"), true);
  SetFormsCaption(*this, IDC_LOW_HEADING, Text("S9"), true);
  SetFormsCaption(*this, IDC_HIGH_HEADING, Text("S10"), true);
  SetFormsCaption(*this, IDC_WRITE, Text("S11"), false);
  SetFormsCaption(*this, IDC_EXIT, Text("S12"), false);
  for (int id : {IDC_CURRENT, IDC_LOW_COUNT, IDC_HIGH_COUNT}) {
    SetFormsCaption(*this, id, QString(), false);
    calib::SetLcdField(*this, id);
  }
}

void CKtyCalDlg::SendOpeningBatch() {
  m_read.Clear();
  m_countCaptured = false;
  // One batch: the lot and serial number go first.
  std::vector<LinkRequest> reads(ReadBatches::LotAndSerial().begin(), ReadBatches::LotAndSerial().end());
  reads.insert(reads.end(), ReadBatches::KtyOpening().begin(), ReadBatches::KtyOpening().end());
  SendRequests(reads);
}

void CKtyCalDlg::SendPollBatch() {
  SendRequests(ReadBatches::KtyPoll());
}

void CKtyCalDlg::OnTimer(int id) {
  if (id != TIMER_POLL) return;
  KillTimer(TIMER_POLL);
  // While the board is confirmed before a write, nothing else goes on the wire.
  if (m_confirming) return;
  SendPollBatch();
}

// ---- replies --------------------------------------------------------------------------------------

void CKtyCalDlg::OnReply(plat::WPARAM command, const ReplyFrame& frame) {
  if (command == CMD_READ_CH2) {
    calib::SetFormsCaption(*this, IDC_CURRENT, QString::number(frame.Raw()), false);
  } else if (command == CMD_EE_READ) {
    m_board.TakeReply(frame);
    // The polls read word 58 again and again; the check keeps what the opening read gave.
    calib::RecordFirst(m_read, frame, CheckedWords());
    OnWordReply(WordOfReply(frame));
  } else if (command == CMD_EE_WRITE) {
    // The board holds the whole write now: a later write is confirmed against it.
    if (m_batch.Acknowledge()) m_read.RecordWrites(m_batch);
    ++m_writeStep;
    if (m_writeStep < kWriteWords) {
      Progress(IDC_PROGRESS).SetPos(m_writeStep);
    } else {
      Progress(IDC_PROGRESS).SetPos(0);
      m_writeStep = 0;
      ReleaseWaitCursor();
    }
  }
}

void CKtyCalDlg::OnWordReply(uint8_t word) {
  switch (word) {
    case EE_CAL_24:
      m_highTemp = m_board.KtyHighCelsius();
      UpdateData(false);
      break;
    case EE_CAL_22:
      m_lowTemp = m_board.KtyLowCelsius();
      UpdateData(false);
      break;
    case EE_CAL_14:
    case EE_CAL_16:
      // The KTY line's counts, signed as the board stores them.
      calib::SetFormsCaption(*this, word == EE_CAL_14 ? IDC_LOW_COUNT : IDC_HIGH_COUNT,
                             QString::number(m_board.Signed(word)), false);
      break;
    case EE_SENSOR_TYPE:
      if (m_board.Family() == FAMILY_RESISTIVE) {
        SetTimer(TIMER_POLL, kPollMs);
      } else {
        KillTimer(TIMER_POLL);
        ReleaseWaitCursor();
        g_deviceLink.CancelPending();
        EndDialog(1221);
      }
      break;
    default:
      break;
  }
}

void CKtyCalDlg::OnLinkFailed() {
  ReleaseWaitCursor();
  m_writeStep = 0;
  Progress(IDC_PROGRESS).SetPos(0);
  m_lamp.SetValue(kLampRest);
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  // A write cut short goes out again whole, with the values the user asked for, once the board
  // on the port has been confirmed as the one they were meant for; so does a write whose board
  // was being confirmed. Counts captured on a board no read can tell from another: the question
  // says what Retry writes.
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
    SendCommand(CMD_EE_READ, EE_SENSOR_TYPE);
    return;
  }
  KillTimer(TIMER_POLL);
  g_deviceLink.CancelPending();
  EndDialog(0);
}

// ---- buttons --------------------------------------------------------------------------------------

void CKtyCalDlg::OnClick(int id) {
  switch (id) {
    case IDC_MEMO_LOW: OnMemoLow(); break;
    case IDC_MEMO_HIGH: OnMemoHigh(); break;
    case IDC_DEFAULT: OnDefault(); break;
    case IDC_WRITE: OnWrite(); break;
    case IDC_EXIT: OnExit(); break;
    default: break;
  }
}

void CKtyCalDlg::OnMemoLow() {
  m_countCaptured = true;
  calib::SetFormsCaption(*this, IDC_LOW_COUNT, calib::FormsCaption(*this, IDC_CURRENT), false);
}

void CKtyCalDlg::OnMemoHigh() {
  m_countCaptured = true;
  calib::SetFormsCaption(*this, IDC_HIGH_COUNT, calib::FormsCaption(*this, IDC_CURRENT), false);
}

void CKtyCalDlg::OnDefault() {
  auto setting = [](const char* key) {
    return QString::fromStdString(plat::GetPrivateProfileString("VALORI_DEFAULT", key, "", kTextSize, g_configFile));
  };
  SetDlgItemText(IDC_HIGH_TEMP, setting("KTY_DEFAULT_TEMP_HIGH"));
  SetDlgItemText(IDC_LOW_TEMP, setting("KTY_DEFAULT_TEMP_LOW"));
  calib::SetFormsCaption(*this, IDC_HIGH_COUNT, setting("KTY_DEFAULT_CONT_HIGH"), false);
  calib::SetFormsCaption(*this, IDC_LOW_COUNT, setting("KTY_DEFAULT_CONT_LOW"), false);
}

void CKtyCalDlg::OnWrite() {
  if (m_batch.Running() || m_confirming) return;  // one write at a time
  m_writeStep = 0;
  long low = 0, high = 0;
  if (!calib::ParseCount(calib::FormsCaption(*this, IDC_HIGH_COUNT), high) ||
      !calib::ParseCount(calib::FormsCaption(*this, IDC_LOW_COUNT), low)) {
    MessageBox(LanguageText("ERRORI", "S14", "ERRORE STRINGHE", kTextSize),
               LanguageText("ERRORI", "S9", "ERRORE STRINGHE", kTextSize), plat::MB_ICONEXCLAMATION);
    return;
  }
  // A temperature that does not read as a number (its message has been shown) writes nothing.
  if (!UpdateData(true)) return;
  // The counts as the labels show them (never cut to 16 bits first), from 0 up; the temperatures in
  // tenths. One value out of range and nothing is written.
  const BoardCalibration::WriteSet kty = BoardCalibration::KtyWrites(m_lowTemp, m_highTemp, low, high);
  if (kty.refusal == BoardCalibration::Refusal::NoSpan) {
    calib::ShowWriteRefusal(*this, "s25", {QString::number(low), Text("S11")});
    return;
  }
  if (!kty) {
    calib::ShowWriteRefusal(*this, kty.refusal == BoardCalibration::Refusal::Quantity ? "s1" : "s10");
    return;
  }
  CWriteBatch batch;
  for (const BoardCalibration::WordWrite& w : kty.words) batch.AddCoded(w.word, w.coded);
  HoldWaitCursor();
  m_batch = batch;
  // The board on the port must be the one read: its identity and the words the write carries over.
  calib::PrepareCheck(m_check, nullptr, m_read, CheckedWords());
  KillTimer(TIMER_POLL);
  m_confirming = true;
  ConfirmBoard(m_check, &m_batch);
}

void CKtyCalDlg::OnBoardConfirmed() {
  if (!m_confirming) return;  // given up meanwhile
  m_confirming = false;
  {
    const LinkPause pause;
    m_batch.Send(Handle());
  }
  // The confirmation emptied the queue, the polling with it: it starts again beside the write.
  SetTimer(TIMER_POLL, kPollMs);
}

void CKtyCalDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  if (!m_confirming) return;  // given up meanwhile
  m_confirming = false;
  m_batch.Clear();
  m_writeStep = 0;
  Progress(IDC_PROGRESS).SetPos(0);
  ReleaseWaitCursor();
  TellOtherBoard(*this, LanguageText("CONTROLLO_SCRITTURA", "s52", "", kTextSize));
  if (!IsRunning()) return;
  // The board on the port is read: its own temperatures and counts replace the earlier board's.
  KillTimer(TIMER_POLL);
  SendOpeningBatch();
}

// ---- leaving --------------------------------------------------------------------------------------

std::optional<UnfinishedWrite> CKtyCalDlg::WriteOnTheWire() const {
  return calib::NamedWrite(m_batch.Unfinished(), LanguageText("CONTROLLO_SCRITTURA", "s52", "", kTextSize));
}

void CKtyCalDlg::OnExit() {
  // A write on its way ends first, under the closing's own wait cursor.
  ReleaseWaitCursor();
  FinishWriteOnTheWire(Closing::ByUser);
  m_lamp.SetValue(kLampRest);
  BeginWaitCursor();
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  ReleaseWaitCursor();
  EndDialog(1);
  EndWaitCursor();
}

void CKtyCalDlg::OnOK() { OnExit(); }
void CKtyCalDlg::OnCancel() { OnExit(); }
void CKtyCalDlg::OnClose() { OnExit(); }

bool CKtyCalDlg::OnCtlColor(int id, QColor& background, QColor& text) {
  if (id == IDC_LOW_TEMP || id == IDC_HIGH_TEMP) {
    background = Qt::black;
    text = QColor(0, 198, 0);
    return true;
  }
  return plat::DialogBase::OnCtlColor(id, background, text);
}

void CKtyCalDlg::OnDestroy() {
  g_deviceLink.CancelPending();
  ReleaseWaitCursor();
  m_lamp.Detach();
}
