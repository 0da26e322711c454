#pragma once
// The production cycle for one board (the frame's "Ciclo di Taratura" command): the lot question,
// a new lot's presets or the current lot's preset check, the calibration sequence of the board
// kind, the next serial number into word 62 and into the lot state, and the board's record in the
// lot's calibration report.
//
// The calibration and live-display steps belong to their own dialogs; they are reached through
// the virtual Run... members (tests replace them), and a build without the live display stops the
// sequence there.
#include <QString>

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

 private:
  int WriteWord(int word, int value);
};
