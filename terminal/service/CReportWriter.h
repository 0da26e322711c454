#pragma once
// Puts a complete calibration record into a lot's report file so that no failure leaves the file
// shorter than before or holding part of a record: a record that starts the file anew replaces it
// through the file layer's atomic write; an append that comes out short is cut back to the old
// length.
#include <sys/types.h>

#include <cstddef>
#include <string>

class CReportWriter {
 public:
  virtual ~CReportWriter() = default;

  // The file becomes `record` alone. A file there before is kept beside it under the first free
  // name RTlllss.001, .002 ... False (and the file as it was) when anything fails, and at once
  // when the name is not a regular file's.
  bool StartAnew(const std::string& path, const std::string& record);
  // `record` is added at the end of the file (created when missing). False, with the file at its
  // old length, when it could not be written whole; at once, with nothing written, when the name
  // is not a regular file's.
  bool Append(const std::string& path, const std::string& record);

  // Something other than a regular file (a FIFO, a device, a folder) has the report's name. Such a
  // file is refused at once and never opened: opening a FIFO would wait for a reader.
  static bool NotARegularFile(const std::string& path);

  // The writer the report dialog uses unless told otherwise.
  static CReportWriter& Default();

 protected:
  // One write(2) of the data; the fault seam for a full disk.
  virtual ssize_t WriteSome(int fd, const char* data, size_t size);

 private:
  bool WriteAll(int fd, const std::string& data);
  // Gives the file at path the second name `kept` (a copy where the file system has no hard
  // links). False, errno EEXIST, when that name is taken.
  static bool KeepAs(const std::string& path, const std::string& kept);
};
