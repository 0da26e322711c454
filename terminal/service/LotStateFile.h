#pragma once
// The production state of a lot, kept in section INIT_CICLO_TARATURA of a language file: the
// output type of each board kind (s103, s203), the lot (s300), the serial number given last
// (s301), the sensor type (s302), and the serial numbers handed out whose board has no record in
// its lot's report yet (s303, entries "lot/sensor type/number/terminal" separated by blanks, the
// terminal being the process that took the number; the key is there only while one is awaited).
//
// Every change is one replacement of the whole file through the file layer: all of it or none,
// under the lock every writer of the program folder takes, so two terminals sharing a folder
// neither lose each other's change nor hand out one number twice.
#include <string>
#include <vector>

#include "fs/FileSystem.h"

class LotStateFile {
 public:
  // A serial number handed out, with the lot and sensor type whose report takes its record.
  struct Serial {
    int lot = 0;
    int sensorType = 0;
    int number = 0;
    std::string owner;  // the process that took it (plat::ProcessTag)
    bool operator==(const Serial&) const = default;
  };
  enum class Take { Taken, CounterInvalid, NotSaved, LotChanged };

  explicit LotStateFile(std::string file) : m_file(std::move(file)) {}

  // A new lot: the output type under outputKey (s103 or s203), the lot, the counter back to 0,
  // the sensor type. False (the file as it was) when the file could not be written (Fault says
  // why).
  bool StartLot(const char* outputKey, int outputType, int lot, int sensorType);

  // Takes the next serial number: the counter is read, advanced and saved in one holding of the
  // lock, and the number is noted as awaiting its record. `taken` gets the number with the lot
  // and sensor type of that moment, `counter` the counter as it was. CounterInvalid (nothing
  // written) when the next number is none a board holds (1 to 13999); NotSaved when the file
  // could not be written (nothing changed; Fault says why).
  Take TakeSerial(Serial& taken, int& counter);
  // The same for a board that holds the presets of `lot` and `sensorType`: LotChanged (nothing
  // written; `taken` gets the lot and sensor type the file holds now) when another terminal has
  // started another lot meanwhile, whose numbers and report are not this board's.
  Take TakeSerial(int lot, int sensorType, Serial& taken, int& counter);
  // The board did not take the number: it no longer awaits a record, and the counter goes back
  // to the number before unless a later one has been taken meanwhile.
  bool GiveBack(const Serial& serial);
  // The numbers no longer await their record (it was written, or the technician was told).
  bool Settle(const std::vector<Serial>& serials);
  // The numbers handed out that still await their record, oldest first.
  std::vector<Serial> Awaited() const;
  // Those of them whose terminal no longer works on them: this process (which takes one number at
  // a time, and only between the take and the record), or a process that has ended.
  std::vector<Serial> Orphaned() const;

  // What kept the last change from being saved (None after one that was).
  plat::WriteFault Fault() const { return m_fault; }

 private:
  std::string m_file;
  plat::WriteFault m_fault = plat::WriteFault::None;
};
