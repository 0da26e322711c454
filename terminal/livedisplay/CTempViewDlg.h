#pragma once
// The live display (dialog 131): the terminal's main screen for a connected device. It shows the
// measured temperature on an LCD-style label and on the gauge, the thresholds, action, sensor and
// output type, alarm, lot and serial number, and steps the activity lamp with every reply.
//
// It first talks to a Kelvast(D) over the library link: word 58 (sensor type), then word 52 (the
// emergency action and hold status), the calibration words of that type, the display offset and
// the thresholds, then polling batches of twelve requests 500 ms apart. A write is read back, and
// the user is told which values the device did not keep. When the first word-58 request gets no answer it closes the library
// link and probes a Kelvast(T) over the direct link, whose status it then polls at every tick of
// the link timer. The link state lives in theApp.m_linkState (values below), so that it is shared
// by all openings.
//
// Ways out: the exit button (result 0), Esc (-2) and the close box (the stored result, -1 unless a
// write set another) all drop whatever the device link still has queued; replies that were already
// posted to a closed dialog are freed, never delivered. When the dialog ends the direct link and
// the library link are closed; the next live display opens the library link again, and every other
// device dialog calls EnsureLibraryLink (LibraryLink.h) before its first command.
//
// How the dialog reaches its device (the link states, the timers' work, the failure box, the ways it
// closes its links) is the class's link half, in CTempViewDlgDirect.cpp; a build without the direct
// link compiles a file of its own in its place, which talks over the library link only. The
// library-link writes and the production mode are in CTempViewDlgWrite.cpp.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>

#include "BoardCheck.h"
#include "CCalorix.h"
#include "CCommandButton.h"
#include "CLabelControl.h"
#include "CLinkDialog.h"
#include "CRedmark.h"
#include "protocol/BoardCalibration.h"

class CDirectLink;
class DirectBoardCheck;

// Link states of the live display (theApp.m_linkState).
enum LinkState {
  LINK_OPEN_LIBRARY = 0,    // open (or keep) the library link
  LINK_READ_TYPE = 1,       // ask the sensor type over the library link
  LINK_OPEN_DIRECT = 2,     // switch to the direct link and probe a Kelvast(T)
  LINK_LIBRARY_FAILED = 3,  // the library link did not answer; the direct link at the next tick
  LINK_DIRECT_FAILED = 4,   // the direct link did not answer; ask the user
  LINK_LIBRARY_ACTIVE = 5,  // a Kelvast(D) answers; polling by batches
  LINK_DIRECT_ACTIVE = 6,   // a Kelvast(T) answers; polling by status requests
};

class CTempViewDlg : public CLinkDialog {
 public:
  enum { IDD = 131 };
  static constexpr int TIMER_LINK = 1;   // runs the link state machine
  static constexpr int TIMER_POLL = 15;  // one-shot: starts the next polling batch
  static constexpr int kLinkTickMs = 160;
  static constexpr int kPollPauseMs = 500;
  // Pause between raising RTS on the direct port and the probe.
  static constexpr unsigned kDirectWakeMs = 2300;
  static constexpr uint32_t kDirectBaud = 19200;
  // Pause after a direct-link write before the polling goes on.
  static constexpr unsigned kDirectSettleMs = 200;

  explicit CTempViewDlg(QWidget* parent = nullptr);
  ~CTempViewDlg() override;

  // Production mode, set by the caller before the dialog is shown.
  int m_productionMode = 0;  // 1 = production mode
  int m_boardKind = -1;      // 1 or 2 selects the preset set
  // The production cycle's record of the board it runs on (with production mode): every read of
  // the board must agree with it, and another board on the port ends the step with -1, told, with
  // nothing written into it.
  BoardCheck* m_cycleBoard = nullptr;

  // The sensor type as last read: 0, 1, 2, or -1 (none read yet, or unrecognised).
  int SensorType() const { return m_sensorType; }

  // To the library link (closed and opened again; with waitForRts the device gets its wake-up
  // time and RTS) or to the direct link (probes a Kelvast(T); not in state 6).
  enum class LinkTarget { Library, Direct };
  void SwitchLink(LinkTarget target, bool waitForRts = false);
  // Restart: requests word 58.
  void ReadSensorType();
  // The calibration words, display offset, thresholds and action of a sensor type, in one batch.
  void ReadCalibrationWords(int type);
  // One polling batch of twelve requests.
  void PollDevice();
  // Scale of the gauge by sensor type; with setValue the gauge also goes to the lower end.
  void SetGaugeRange(bool setValue = false);
  // Direct-link replies in the link's receive list.
  void DecodeDirectStatus();
  void StoreDirectParam(uint16_t address);
  // The write button: on a Kelvast(T) the writes run at once; on a Kelvast(D) at the next
  // channel-1 reply (WriteParameters).
  void OnWrite();
  // Checks before a library-link write: 0, or the negative code of the refused check (its box has
  // been shown).
  int ValidateLimits();
  // The library-link write of thresholds, action, gain, flags and thermocouple type: 0 started (or
  // nothing to do), -1 refused by the checks or for a board of unknown type (nothing sent).
  int WriteParameters();
  // Production mode: MIN, MAX and the action from the production presets of the board kind; 0, or
  // -1 when the board kind has no preset or a preset value is missing.
  int LoadCyclePreset();
  // Production mode: the exit button off, the focus on the write button.
  void FocusWriteButton();
  // The exit button.
  void OnExit();

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  void OnTimer(int id) override;
  // A reply that was already waiting when the dialog was told to end belongs to no one.
  bool TakesReplies() const override { return !m_ending; }
  void OnReply(plat::WPARAM command, const ReplyFrame& frame) override;
  void OnLinkFailed() override;
  void OnClick(int id) override;
  // The board at hand: the write goes out once the board is the one read, else it is dropped and
  // the new board read.
  void OnBoardConfirmed() override;
  void OnOtherBoard(const std::vector<uint8_t>& differing) override;
  // A library-link write whose words have begun to go out and are not all acknowledged, or a
  // direct-link write that a failure cut.
  std::optional<UnfinishedWrite> WriteOnTheWire() const override;
  // The end of every run: PostNcDestroy.
  void OnDestroy() override;
  void PostNcDestroy();

 private:
  // Ends the run; replies and ticks that were already waiting are dropped from here on.
  void End(int code);
  // Texts, colours, fonts and lists of the controls.
  void SetUpControls();
  void ShowStartMessage();
  void RunLinkState();
  void OnChannelReply(int channel, uint16_t count);
  void OnWordReply(int word, const ReplyFrame& frame);
  // A label text that polled replies show again and again: read from the language file once.
  const QString& PolledText(const char* key);
  // The channel-1 reply's production and write steps; true when the reply is not to be decoded.
  bool OnChannel1BeforeDecoding();
  // Library-link writes go one at a time: the next one is sent on the acknowledgement of the one
  // before, so a failed write is known exactly and Retry sends it again.
  void SendNextWrite();
  void OnWriteAcknowledged();
  // Ends a library-link write: polling resumes, the write button comes back.
  void FinishWrite();
  // Word 52 as the lists show it (signed, as it is coded): a group whose list still shows what
  // the board holds keeps its stored bits.
  int FlagsWord() const;
  // The list entries a stored word 52 stands for: the emergency action's (-1 for a group no entry
  // stands for) and the hold status's.
  static int EmergencyIndexOf(uint16_t flags14);
  static int HoldIndexOf(uint16_t flags14);
  // After a library-link write: the words written are read back (word 8 last, its reply starts
  // the polling); each reply is compared with what was written, and once all have come the user
  // is told which values the device did not keep.
  void ReadBackWrite();
  void CheckReadBack(int word, uint16_t raw);
  // The names of the values a word stands for, for the user.
  QStringList WordNames(int word, uint16_t written, uint16_t held) const;
  // Direct link: the read-back after a write against what was written.
  void CheckDirectReadBack();
  // Retry of a failed library-link write: the whole write again, from its first word.
  void RestartWrite();
  void ShowNoReading(double gaugeValue);
  void SendRead(uint8_t word);

  // The board at hand. Before a library-link write and before each resend, the identity words
  // and the stored words the write carries over or converts with are read again and compared with
  // the read (m_check); a poll that brings another identity than the read reads the board on the
  // port before any write.
  std::vector<uint8_t> CheckedWords(int action, int tcType) const;
  void ConfirmWriteBoard();
  bool PollShowsAnotherBoard(int word, uint16_t raw) const;
  void OnAnotherBoardPolled();
  // Drops whatever is queued, tells the user what was not written (when anything), reads the
  // board on the port as at the opening.
  void ReadNewBoard(const std::vector<uint8_t>& notWritten);
  QString NotWrittenText(const std::vector<uint8_t>& words) const;
  // The words a write of the board read would send (thresholds, action, word 52, and on a
  // thermocouple board the gain and the sensor type), for telling what was not written.
  std::vector<uint8_t> WordsOfAWrite() const;
  // A read of the board is over: a production step goes on only on the cycle's board, and a write
  // asked for before the read goes out with what the user asked, into the board it was asked for.
  void OnBoardRead();
  // The board read agrees with the production cycle's record of its board (identity and every word
  // a step wrote that this window does not write itself).
  bool IsCycleBoard() const;
  // Another board in a production step: the user is told as every step of the cycle tells, and the
  // step ends with -1.
  void EndAsAnotherBoardInCycle();

  // The link half (see above). StartLink ends the opening; OnReplyArrived comes with every reply
  // but a failure; ActionReplySetsGauge tells whether the reply to word 8 also puts the gauge at the
  // lower end of its range.
  void StartLink();
  void OnReplyArrived();
  bool ActionReplySetsGauge() const;
  void SwitchToDirect();
  void PollDirect();
  void CloseDirect();
  bool DirectIsOpen() const;
  bool WriteDirectByte(uint16_t address, uint8_t value);
  bool WriteDirectWord(uint16_t address, uint16_t value);
  // The write button on the direct link: action, emergency action, hold status, MAX and MIN.
  void WriteDirectParameters();
  // Before a direct-link write and before its resend after Retry: the device on the port must be
  // the one read. True when the write may go out; otherwise nothing is sent, and either the link
  // failed (the Retry box follows) or the user was told of another device, which is read now.
  bool ConfirmDirectDevice();

  CRedmark m_lamp;
  CCalorix m_gauge;
  CLabelControl m_value;
  CCommandButton m_exitButton;
  CCommandButton m_writeButton;

  // Sensor type as word 58 holds it (0, 1, 2), or -1: none read yet, or unrecognised.
  int16_t m_sensorType = -1;
  // Set when word 58 is asked anew: its reply asks for the calibration words.
  bool m_initialRead = false;
  // From the request of word 58 until the reply to word 8 ends the read: nothing is polled,
  // compared with the read or written meanwhile.
  bool m_readingBoard = false;
  BoardCheck m_check;
  int m_writeInProgress = 0;
  // A write asked for on the library link before its channel-1 reply: the entries and lists as the
  // user left them, and the board they were read from. A read of the board before the write begins
  // (Retry after a link failure) puts them back when the board is the same, and drops them, told,
  // when it is another.
  struct AskedWrite {
    QString max, min;
    int action, emergency, hold, tcType;
    BoardCalibration board;
  };
  std::optional<AskedWrite> m_asked;
  // A word of the write in progress has gone out; a link failure cut the write after that, and it
  // has not gone out again since.
  bool m_writeWordsSent = false;
  bool m_writeCut = false;

  // The board's words as read over the library link, and what they mean: the calibration lines,
  // the display offset, the thresholds in degrees and back. It starts with the resistance offset
  // of ZYL.INI (CONFIGURAZIONE/OFFSET_EST).
  BoardCalibration m_board;

  double m_max = 0, m_min = 0;    // edits 1029 and 1031
  int m_result = -1;
  bool m_ending = false;

  // Direct link: the first status reply also sets the lists; read the parameters with the next
  // status poll.
  int m_firstStatusShown = 0;
  int m_parametersPending = 1;

  // Writes and production mode.
  int m_presetPending = 0;
  int m_writeRequested = 0;
  int m_endAfterWrite = 0;
  int m_expectedAcks = 0;
  int m_ackCount = 0;
  int m_emergencyIndex = 0;
  int m_holdIndex = 0;
  // Word 52: the earlier build's opening read, whose reply asks the sensor type; a read that has
  // just come, so the calibration batch need not ask it again.
  bool m_flagsOpening = false;
  bool m_flagsFresh = false;
  // Direct link: a write that did not reach the device whole, sent again whole on Retry.
  bool m_directWriteFailed = false;
  // Direct link: a write that did not go out at all because the device check got no answer;
  // Retry checks the device and sends it.
  bool m_directWriteUnsent = false;
  uint16_t m_directMax = 0, m_directMin = 0;
  uint8_t m_directBytes[3] = {0, 0, 0};
  bool SendDirectWrite();
  // The thresholds as last read from the device or written to it: a resistive board's write
  // sends only the ones the user changed.
  double m_shownMin = 0, m_shownMax = 0;
  struct PendingWrite {
    uint8_t word;
    uint16_t coded;
  };
  std::vector<PendingWrite> m_writes;
  size_t m_nextWrite = 0;
  // The words of the last library-link write whose read-back has not come yet, and the names of
  // the values the read-back showed the device did not keep.
  std::vector<PendingWrite> m_readBack;
  QStringList m_notKept;
  // Direct link: a write whose read-back is still to come, and what that read-back holds.
  bool m_directCheckPending = false;
  uint8_t m_directFlags = 0;
  // The sensor and output flags of the status the device's values were read with.
  uint8_t m_directKindFlags = 0;
  uint16_t m_directHeldMax = 0, m_directHeldMin = 0;

  // Made and deleted by the link half; none in a build without the direct link.
  std::unique_ptr<CDirectLink, void (*)(CDirectLink*)> m_directLink{nullptr, nullptr};
  // What the direct link's reads gave of the device, checked before a write; made with the link.
  std::unique_ptr<DirectBoardCheck, void (*)(DirectBoardCheck*)> m_directCheck{nullptr, nullptr};
  std::map<std::string, QString> m_polledTexts;
};
