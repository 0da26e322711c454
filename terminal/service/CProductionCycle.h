#pragma once
// The production cycle for one board (the frame's "Ciclo di Taratura" command): the lot question,
// a new lot's presets or the current lot's preset check, the calibration sequence of the board
// kind, the next serial number taken from the lot state and written into word 62, and the board's
// record in the lot's calibration report. A number handed out stays noted in the lot state until
// its record is written; the next cycle names any that an interrupted cycle left without one.
//
// The calibration and live-display steps belong to their own dialogs; they are reached through
// the virtual Run... members (tests replace them), and a build without the live display stops the
// sequence there.
//
// Every step that writes into the board confirms first that it is the board the cycle started on
// (m_board: its identity as read at the start, and every word a step wrote since); a board put on
// the port in its place mid-cycle gets nothing, and no serial number.
#include <QString>

#include "BoardCheck.h"
#include "LotStateFile.h"

class CProductionCycle {
 public:
  virtual ~CProductionCycle() = default;

  void Run();
  // Resistive board: KTY defaults, calibration step 1, live display in production mode. Returns
  // the result of the first step that did not end with 0, or the last step's result.
  int RunCycleKty();
  // Thermocouple board: word 52 = 1, guided thermocouple calibration, calibration step 2, word
  // 52 = 22, live display in production mode.
  int RunCycleTc();

 protected:
  // The steps other dialogs carry out; each returns the dialog's result.
  virtual int RunCalibration(int step);
  virtual int RunTcCalibration();
  virtual int RunLiveDisplay(int boardKind);

  // What the cycle knows of the board it started on.
  BoardCheck m_board;

 private:
  // Names the serial numbers that ended cycles left without their record, with what to do.
  void NameMissingRecords();
  // Writes the number taken into word 62. False when the board is not known to hold it: the
  // cycle's board answering with another number gives the number back to the lot state; a silent
  // board, or another board answering in its place, leaves it taken (the board it went to may hold
  // it). The technician is told which.
  bool PutSerial(LotStateFile& state, const LotStateFile::Serial& serial);
  // The word written, without a box of its own when the link fails. `sent` tells whether the
  // write went out (not when the board on the port is not the cycle's, or the link failed before).
  int WriteWord(int word, int value, bool& sent);
  // What the cycle's board holds in a word after a write of `written` into it went unanswered:
  // its 14-bit value, or kNoAnswer / kOtherBoard when the board does not answer, or when the board
  // that answers is not the cycle's (its answer says nothing of the cycle's board).
  static constexpr int kNoAnswer = -1;
  static constexpr int kOtherBoard = -2;
  int ReadBack(int word, int written);
  // Notes the step of the sequence that did not end with 0 (its name's key) and passes its result.
  int StepFailed(const char* step, int result);
  // The live display's words (thresholds, action, option word, gain, sensor type) are its own to
  // write and read back: the cycle no longer knows what the board holds there.
  void ForgetLiveDisplayWords();

  const char* m_failedStep = nullptr;
};
