/*
 * Walks a board's memory over the link and lets the user change it, with each reply deciding the
 * next step. StartDump asks for word 0, and OnDumpReply adds each answer to the text and the sum
 * and asks for the next word until FinishDump shows the result. The flag m_dumping tells a dump's
 * answers from those to a user's read, and m_readBackThenDump and m_dumpAfterChecksum say what
 * follows a write. Input stays disabled from StartDump to FinishDump, so nothing typed mixes with
 * the dump. The write paths lead back to a new dump, and the ways out meet in Leave.
 */
#include "CEepromDisplayDlg.h"

#include <QStringList>
#include <algorithm>

#include "CCommandButton.h"
#include "CWriteBatch.h"
#include "CLabelControl.h"
#include "LanguageText.h"
#include "LinkGlobals.h"
#include "LinkMessages.h"
#include "LibraryLink.h"
#include "OtherBoardNotice.h"
#include "ProductionSupport.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "text/FormatChecked.h"
#include "ui/FontForFace.h"
#include "ui/Resources.h"

using plat::ActiveXItem;
using plat::TemplateItem;

namespace {

constexpr size_t kTextSize = 256;
constexpr size_t kMessageSize = 200;
constexpr int kFieldChars = 20;
constexpr const char* kSection = "DISPLAY_EEPROM";
constexpr int kEditFontHeight = 22;
constexpr const char* kFixedFace = "Courier New";

// A hexadecimal number of at most 20 characters, as typed ("3e", "3E", "0x3e"); false for any
// other text, which then counts as out of range.
bool ParseHex(const QString& typed, int& value) {
  // Eight digits at most, and then the bound of 0x7FFFFFFF, keep the cast to int exact: "80000000"
  // passes the length test but is refused by the bound. A bare "0x" leaves nothing and is refused
  // too.
  QString text = typed.left(kFieldChars).trimmed();
  if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) text = text.mid(2);
  if (text.isEmpty() || text.size() > 8) return false;
  bool ok = false;
  const qlonglong n = text.toLongLong(&ok, 16);
  if (!ok || n < 0 || n > 0x7FFFFFFF) return false;
  value = static_cast<int>(n);
  return true;
}

// Pads to four upper-case digits, so word values line up in the dump: 62 gives "003E".
QString Hex4(unsigned v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }

}  // namespace

CEepromDisplayDlg::CEepromDisplayDlg(QWidget* parent) : CLinkDialog(IDD, parent) { RegisterTemplate(); }

CEepromDisplayDlg::~CEepromDisplayDlg() = default;

void CEepromDisplayDlg::RegisterTemplate() {
  plat::DialogTemplate t;
  t.caption = QStringLiteral("display EEPROM");
  t.width = 429;
  t.height = 308;
  const char* label = CLabelControl::kClsid;
  const char* button = CCommandButton::kClsid;
  t.items.push_back(ActiveXItem(label, IDC_ADDRESS_LABEL, QRect(8, 12, 70, 12)));
  t.items.push_back(TemplateItem(plat::ItemClass::Edit, IDC_ADDRESS, QRect(80, 8, 60, 18),
                                 plat::WS_TABSTOP | plat::WS_BORDER));
  t.items.push_back(ActiveXItem(label, IDC_CURRENT_LABEL, QRect(160, 12, 70, 12)));
  t.items.push_back(ActiveXItem(label, IDC_CURRENT, QRect(232, 8, 60, 18)));
  t.items.push_back(ActiveXItem(label, IDC_NEW_LABEL, QRect(8, 34, 70, 12)));
  t.items.push_back(TemplateItem(plat::ItemClass::Edit, IDC_NEW, QRect(80, 30, 60, 18),
                                 plat::WS_TABSTOP | plat::WS_BORDER));
  t.items.push_back(ActiveXItem(button, IDC_WRITE, QRect(160, 30, 80, 18)));
  t.items.push_back(ActiveXItem(label, IDC_DUMP_TITLE, QRect(8, 62, 200, 12)));
  t.items.push_back(ActiveXItem(label, IDC_DUMP, QRect(8, 78, 322, 221)));
  t.items.push_back(ActiveXItem(label, IDC_CHECKSUM_LABEL, QRect(340, 78, 82, 12)));
  t.items.push_back(ActiveXItem(label, IDC_CHECKSUM, QRect(340, 92, 82, 16)));
  t.items.push_back(ActiveXItem(button, IDC_WRITE_CHECKSUM, QRect(340, 114, 82, 18)));
  t.items.push_back(ActiveXItem(button, IDC_EXIT, QRect(340, 281, 82, 18)));
  plat::Resources::RegisterDialog(IDD, t);
}

// Puts the state of an earlier run back to its start before anything is sent. The link has to be
// ensured before StartDump, which sends the first read at once.
bool CEepromDisplayDlg::OnInitDialog() {
  CLinkDialog::OnInitDialog();
  m_result = -1;
  m_dumping = 0;
  m_readBackThenDump = 0;
  m_dumpAfterChecksum = 0;
  m_address = 0;
  m_newValue = 0;
  m_runningSum = 0;
  m_storedChecksum = 0;
  m_dumpText.clear();
  m_dumped.Clear();
  m_checksumToWrite = -1;
  m_unacknowledged.clear();
  m_writesCut = false;

  SetWindowText(LanguageText(kSection, "s0", "", kTextSize));
  struct Caption {
    int id;
    const char* key;
  };
  for (const Caption& c : {Caption{IDC_ADDRESS_LABEL, "s1"}, Caption{IDC_CURRENT_LABEL, "s2"},
                           Caption{IDC_NEW_LABEL, "s3"}, Caption{IDC_DUMP_TITLE, "s4"},
                           Caption{IDC_CHECKSUM_LABEL, "s5"}, Caption{IDC_WRITE, "s6"}, Caption{IDC_EXIT, "s7"},
                           Caption{IDC_WRITE_CHECKSUM, "s8"}}) {
    SetLabel(c.id, LanguageText(kSection, c.key, "", kTextSize));
  }
  // A fixed-width face keeps the hexadecimal digits in columns. Empty captions matter for the
  // checksum: WriteChecksum does nothing while that label is empty, so nothing can be written
  // before a first dump has ended.
  for (int id : {IDC_CURRENT, IDC_DUMP, IDC_CHECKSUM}) {
    CLabelControl fixed;
    fixed.Attach(GetControl(id));
    fixed.SetFontName(kFixedFace);
    fixed.SetCaption(QString());
    fixed.Detach();
  }
  CLabelControl dump;
  dump.Attach(GetControl(IDC_DUMP));
  // The dump is one string without line breaks, 32 words of four digits and a space (160
  // characters), so wrapping alone makes its rows.
  dump.SetWordWrap(true);
  dump.Detach();

  m_editFont = plat::FontForFace(kFixedFace, kEditFontHeight);
  m_editFont.setWeight(QFont::Normal);
  SetDlgItemFont(IDC_ADDRESS, m_editFont);
  SetDlgItemFont(IDC_NEW, m_editFont);
  LimitText(IDC_ADDRESS, kFieldChars);
  LimitText(IDC_NEW, kFieldChars);

  EnsureLibraryLink();
  StartDump();
  return true;
}

void CEepromDisplayDlg::SetLabel(int id, const QString& text) {
  CLabelControl any;  // caption is common to the Forms label and button
  any.Attach(GetControl(id));
  any.SetCaption(text);
  any.Detach();
}

QString CEepromDisplayDlg::Label(int id) const {
  CLabelControl any;
  any.Attach(GetControl(id));
  const QString text = any.GetCaption();
  any.Detach();
  return text;
}

// The exit button is left out on purpose: the dialog can be left during a dump.
void CEepromDisplayDlg::SetEditing(bool enable) {
  for (int id : {IDC_ADDRESS, IDC_NEW, IDC_WRITE, IDC_WRITE_CHECKSUM}) EnableWindow(id, enable);
}

void CEepromDisplayDlg::SendRead(int word) {
  SendCommand(CMD_EE_READ, static_cast<uint16_t>(word));
}

// The word joins m_unacknowledged before the command goes, so leaving or a link failure can name
// it until its acknowledgement takes it out. A value that has no coded form, or a number that is
// no memory word, sends nothing and records nothing.
void CEepromDisplayDlg::SendWrite(int word, int value) {
  const std::optional<uint16_t> coded = CWriteBatch::RawCoded(value);
  if (!coded || word < 0 || !IsMemoryWord(static_cast<unsigned>(word))) return;
  m_unacknowledged.push_back({static_cast<uint8_t>(word), *coded});
  SendCommand(CMD_EE_WRITE, *coded, static_cast<uint8_t>(word));
}

void CEepromDisplayDlg::StartDump() {
  // Must be set before SetEditing(false): disabling the address edit can fire its kill-focus, and
  // ReadWord ignores that only while this flag is set.
  m_dumping = 1;
  m_address = 0;
  m_runningSum = 0;
  m_dumpText.clear();
  m_dumped.Clear();
  SetEditing(false);
  SendRead(0);
}

bool CEepromDisplayDlg::TakeAddress() {
  // The number is hexadecimal: "3E" gives word 62, while "40" is 64, past the last word, and is
  // refused.
  const QString text = GetDlgItemText(IDC_ADDRESS).left(kFieldChars);
  if (text.isEmpty()) return false;
  int word = -1;
  // An odd number names no word: the board would turn its frame away.
  if (!ParseHex(text, word) || !IsMemoryWord(static_cast<unsigned>(word))) {
    m_address = 0;
    SetDlgItemText(IDC_ADDRESS, QString());
    SetLabel(IDC_CURRENT, QString());
    return false;
  }
  m_address = word;
  return true;
}

// Runs when the address edit loses focus, so moving on to another control is itself the request to
// read. The answer reaches label 1134 through OnReply.
void CEepromDisplayDlg::ReadWord() {
  // Disabling the edit for a dump takes its focus away; that is no request to read.
  if (m_dumping) return;
  if (TakeAddress()) SendRead(m_address);
}

void CEepromDisplayDlg::WriteWord() {
  if (m_dumping || !TakeAddress()) return;
  const QString text = GetDlgItemText(IDC_NEW).left(kFieldChars);
  if (text.isEmpty()) return;
  int value = -1;
  // A value wider than a memory word is refused whole, never cut to fit.
  if (!ParseHex(text, value) || value > EE_WORD_MASK) {
    m_newValue = 0;
    SetDlgItemText(IDC_NEW, QString());
    SetLabel(IDC_CURRENT, QString());
    return;
  }
  m_newValue = value;
  // Kept apart from m_address, which another typed address may change before the acknowledgement
  // comes; the read-back must ask for the word written.
  m_writtenWord = m_address;
  SendWrite(m_address, m_newValue);
}

// Takes the sum from the label, so what is written is what the user sees. Nothing goes out here:
// the value waits in m_checksumToWrite until OnBoardConfirmed sends it or OnOtherBoard drops it.
// Both lead to a dump, whose end enables the controls disabled here.
void CEepromDisplayDlg::WriteChecksum() {
  if (m_dumping) return;
  const QString text = Label(IDC_CHECKSUM).left(kFieldChars);
  if (text.isEmpty()) return;
  int checksum = 0;
  if (!ParseHex(text, checksum) || checksum > EE_WORD_MASK) return;
  // The sum holds for the board dumped: the words it sums are read again first.
  m_checksumToWrite = checksum;
  SetEditing(false);
  ConfirmBoard(m_dumped);
}

void CEepromDisplayDlg::OnBoardConfirmed() {
  // Taken out and reset to -1 at once, so one request gives at most one write.
  const int checksum = m_checksumToWrite;
  m_checksumToWrite = -1;
  if (checksum < 0) return;
  // Set before the write goes, so its acknowledgement starts a dump directly, without the
  // read-back a typed word gets.
  m_dumpAfterChecksum = 1;
  SendWrite(EE_CHECKSUM_ALL, checksum);
}

void CEepromDisplayDlg::OnOtherBoard(const std::vector<uint8_t>&) {
  const int checksum = m_checksumToWrite;
  m_checksumToWrite = -1;
  TellOtherBoard(*this, LanguageText("CONTROLLO_SCRITTURA", "s55", "", kMessageSize)
                            .arg(Hex4(static_cast<unsigned>(checksum))));
  // The message box handles events while it is open, so the dialog may have ended by now; a dump
  // must not start then.
  if (!IsRunning()) return;
  // The board on the port is dumped: its own words and checksum are shown.
  StartDump();
}

void CEepromDisplayDlg::OnCommand(int id, int code) {
  if (id == IDC_ADDRESS && code == plat::EN_KILLFOCUS) ReadWord();
  CLinkDialog::OnCommand(id, code);
}

void CEepromDisplayDlg::OnClick(int id) {
  if (id == IDC_WRITE) {
    WriteWord();
  } else if (id == IDC_WRITE_CHECKSUM) {
    WriteChecksum();
  } else if (id == IDC_EXIT) {
    OnCancel();
  }
}

void CEepromDisplayDlg::OnLinkFailed() {
  // A write not acknowledged yet goes no further.
  m_writesCut = !m_unacknowledged.empty();
  MessageBox(LanguageText("ERRORI", "s13", "", kMessageSize), QString(), plat::MB_OK | plat::MB_ICONHAND);
  // Goes straight to Leave and not through OnClose, which would first wait for an answer from a
  // link that has just failed.
  m_result = -1;
  Leave();
}

void CEepromDisplayDlg::OnReply(plat::WPARAM wParam, const ReplyFrame& frame) {
  if (wParam == CMD_EE_READ) {
    const uint16_t value = frame.Raw();  // the word as stored, a code above 14000 included
    if (m_dumping) {
      OnDumpReply(frame, value);
      return;
    }
    SetLabel(IDC_CURRENT, Hex4(value));
    if (m_readBackThenDump) {
      m_readBackThenDump = 0;
      StartDump();
    }
  } else if (wParam == CMD_EE_WRITE) {
    const uint8_t word = WordOfReply(frame);
    // One acknowledgement removes one entry, the oldest for that word: two writes to the same word
    // need two answers.
    const auto it = std::find_if(m_unacknowledged.begin(), m_unacknowledged.end(),
                                 [word](const UnfinishedWrite::Word& w) { return w.word == word; });
    if (it != m_unacknowledged.end()) m_unacknowledged.erase(it);
    if (m_dumpAfterChecksum) {
      m_dumpAfterChecksum = 0;
      StartDump();
    } else if (!m_dumping) {
      // The read-back shows what the device now holds and then starts the dump. The flag is set
      // here, not with the write, so that a read the user queued before the write does not start
      // the dump early.
      m_readBackThenDump = 1;
      SendRead(m_writtenWord);
    }
  }
}

void CEepromDisplayDlg::OnDumpReply(const ReplyFrame& frame, uint16_t value) {
  // Only the answer for the word asked for counts: a late answer to a read of the user's would
  // otherwise shift every word after it.
  if (frame.Header() != ((CMD_EE_WRITE + m_address) & 0xFF)) return;
  m_dumpText += Hex4(value) + QLatin1Char(' ');
  // The checksum word is shown in the dump but kept out of the sum and of m_dumped; counted in,
  // writing it would change the very sum it holds.
  if (m_address == EE_CHECKSUM_ALL) {
    m_storedChecksum = value;
  } else {
    // Carries past 16 bits fall away here (FFF0 + 0020 gives 0010); FinishDump then cuts the total
    // to a word's width.
    m_runningSum = static_cast<uint16_t>(m_runningSum + value);
    m_dumped.Record(static_cast<uint8_t>(m_address), value);
  }
  // Word numbers go up in twos: after word 60 comes 62, and its answer ends the dump.
  if (m_address < EE_LAST_WORD) {
    m_address += 2;
    SendRead(m_address);
    return;
  }
  FinishDump();
}

void CEepromDisplayDlg::FinishDump() {
  m_dumping = 0;
  m_address = 0;
  SetLabel(IDC_DUMP, m_dumpText);
  // Must come before the comparison, since the stored checksum is no wider than a memory word.
  m_runningSum &= EE_WORD_MASK;
  if (m_runningSum != m_storedChecksum) {
    const std::string format = ReadLanguageText("ERRORI", "s19", "", kMessageSize);
    MessageBox(QString::fromStdString(plat::FormatChecked(format, m_runningSum, m_storedChecksum)), QString(),
               plat::MB_OK | plat::MB_ICONHAND);
    if (!IsRunning()) return;
  }
  // Shows the computed sum, not the stored one, so after a mismatch the checksum button writes the
  // value that matches the words.
  SetLabel(IDC_CHECKSUM, Hex4(m_runningSum));
  // Enabled before the focus moves, because a disabled edit cannot take it.
  SetEditing(true);
  GotoDlgCtrl(IDC_ADDRESS);
}

void CEepromDisplayDlg::OnOK() {}  // Enter does not close the dialog

void CEepromDisplayDlg::OnCancel() {
  // Set before OnClose, as Leave ends the dialog with it. The close box enters at OnClose directly
  // and so keeps the -1 from OnInitDialog.
  m_result = -2;
  OnClose();
}

void CEepromDisplayDlg::OnClose() {
  // Has to come before Leave, which cancels pending requests and would take the awaited answer
  // with them.
  FinishWriteOnTheWire(Closing::ByUser);
  Leave();
}

void CEepromDisplayDlg::Leave() {
  g_deviceLink.CancelPending();
  EndDialog(m_result);
}

std::optional<UnfinishedWrite> CEepromDisplayDlg::WriteOnTheWire() const {
  // Each word is named with the value it was to take, as the display shows values.
  return production::TypedWordsOnTheWire(m_unacknowledged, m_writesCut, [](const UnfinishedWrite::Word& w) {
    // Undoes the wire coding, which holds seven bits in the low byte and the rest in the high
    // byte: 0x0768 is 7 * 128 + 104 = 1000, shown as "03E8".
    const QString value = Hex4((w.coded >> 8) * 128u + (w.coded & 0x7Fu));
    return w.word == EE_CHECKSUM_ALL ? LanguageText("CONTROLLO_SCRITTURA", "s55", "", kMessageSize).arg(value)
                                     : production::WithArgs(LanguageText("CONTROLLO_SCRITTURA", "s72", "", kMessageSize),
                                                            {QString::number(w.word), value});
  });
}

// Drops queued requests also when the window goes without passing through Leave.
void CEepromDisplayDlg::OnDestroy() { g_deviceLink.CancelPending(); }
