#pragma once
// Puts a complete calibration record into a lot's report file so that no failure leaves the file
// shorter than before or holding part of a record: every record is appended through the file
// layer, which cuts a record that did not go in whole back to where it began and leaves what other
// terminals appended meanwhile as it is. A lot started anew starts its report anew: the report an
// earlier run of that lot left is set aside under a name of its own before the new run's first
// record, so that no record of a run in progress is ever moved.
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "fs/FileSystem.h"

class CReportWriter {
 public:
  virtual ~CReportWriter() = default;

  // `record` is added at the end of the file (created when missing). False, with the file as it
  // was, when it could not be written whole; at once, with nothing written, when the name is not a
  // regular file's or the file or its folder is read-only.
  bool Append(const std::string& path, const std::string& record);

  // The report at path, when it holds anything, gets the first free name RTlllss.001, .002 ... and
  // its own name is free for the next record; kept gets the new name (empty when there was
  // nothing to set aside: no file, an empty one, or none that is a regular file). False (the file
  // as it was, kept empty) when it cannot be set aside.
  bool SetAside(const std::string& path, std::string& kept);
  // A report set aside goes back under its own name, unless a new one has been started there
  // meanwhile (false, both left as they are).
  static bool PutBack(const std::string& path, const std::string& kept);

  // What kept the last Append or SetAside from happening.
  plat::WriteFault Fault() const { return m_fault; }

  // Something other than a regular file (a FIFO, a device, a folder) has the report's name. Such a
  // file is refused at once and never opened: opening a FIFO would wait for a reader.
  static bool NotARegularFile(const std::string& path);

  // The writer the report dialog and the cycle start use unless told otherwise.
  static CReportWriter& Default();

 protected:
  // One write(2) of the data; the fault seam for a full disk.
  virtual ssize_t WriteSome(int fd, const char* data, size_t size);

 private:
  plat::WriteFault m_fault = plat::WriteFault::None;
};
