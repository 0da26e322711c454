#pragma once
// Files and folders as the programs use them: the program folder, the current directory, file
// names that match without regard to case, whole-file atomic writes, appends of whole records and
// CRLF text lines. Paths are joined with '/'. Nothing here knows what the files hold.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace plat {

// Why a write of this layer did not happen, as far as it tells the user what to do about it.
enum class WriteFault {
  None,
  FileReadOnly,    // the file itself may not be written: no write permission bit, or not ours
  FolderReadOnly,  // its folder takes no new file (no write permission bit, not ours to write, or
                   // on a read-only file system), so nothing there can be created or replaced
  NoRoom,          // the disk or the user's quota is full, or the file would pass its size limit
  NotAFile,        // a folder, a FIFO, a device or a socket has the file's name
  Other,           // anything else: errno tells
};

// Folder of the running executable (from /proc/self/exe), without a trailing '/'.
std::string ExeFolder();

// The program folder: where the programs, modules and their files lie. Defaults to ExeFolder();
// tests and start-up code may set another.
std::string ProgramFolder();
void SetProgramFolder(const std::string& folder);

// Current directory (empty when it cannot be had) and changing it.
std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& folder);

// a + "/" + b, without doubling the '/'; b absolute is returned as it is.
std::string JoinPath(const std::string& a, const std::string& b);
// Folder part of a path ("." for a bare name) and the last component.
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);

// The existing entry of folder whose name equals name without regard to (ASCII) case, else
// name as given; returned joined to folder. Among several that differ only in case the first in
// byte order is taken, whatever the spelling asked for, so every program picks the same file.
std::string ResolveFileName(const std::string& folder, const std::string& name);
// The same for the last component of a path.
std::string ResolvePath(const std::string& path);

bool FileExists(const std::string& path);      // any kind of entry
bool IsDirectory(const std::string& path);
// Creates the folder and its missing parents (mode 0755 less the umask). True when it exists.
bool CreateDirectories(const std::string& path);

// True when path leads (through symbolic links) to a regular file.
bool IsRegularFile(const std::string& path);

// What tells one version of a file from another: a rewrite in place changes the size or the
// modification and change times, a replacement by rename the device and inode (and the times).
struct FileStamp {
  unsigned long long device = 0, inode = 0, size = 0;
  long long modifiedNs = 0, changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// Reads the whole file into data. False (data emptied, errno set) when it cannot be opened or
// read. Only a regular file is read: anything else is refused at once, before it is opened, so
// that a FIFO, a terminal or a device in a file's place never blocks the reader nor feels the
// open: errno EISDIR for a folder, EINVAL for a FIFO, a device or a socket.
bool ReadWholeFile(const std::string& path, std::string& data);
// The same, with the stamp of the file as it was read. steady is false when the stamp changed
// while the file was read (a writer was at work in place): data may then mix two versions.
bool ReadWholeFile(const std::string& path, std::string& data, FileStamp& stamp, bool& steady);
// The stamp of the file path leads to; false (errno set as ReadWholeFile sets it) when there is
// none or it is not a regular file.
bool StampOf(const std::string& path, FileStamp& stamp);
// Replaces the file's content as a whole: temporary file ".<name>.XXXXXX" in the same folder,
// fsync, rename over the old one, fsync of the folder. A failure leaves the old content (and no
// temporary file). A symbolic link is followed: its target is replaced. A new file gets
// newFileMode less the umask; an existing file keeps its mode.
// Refused (EACCES, the file untouched) when the file could not be written in place: it has no
// write permission bit at all (read-only, even for root), or the process may not write it
// (FileReadOnly); and when its folder takes no new file: it has no write permission bit at all
// (again even for root), or the process may not write it (FolderReadOnly).
// Refused (EISDIR or EINVAL, as ReadWholeFile) when something other than a regular file is in
// its place: a FIFO or a device is never replaced by a file.
// After a successful write, temporaries of the same file left by writers that died are removed;
// a temporary a live writer still holds is left alone. `why`, when given, gets what kept a write
// from happening (None after a success).
bool WriteFileAtomic(const std::string& path, const std::string& data, unsigned newFileMode = 0666,
                     WriteFault* why = nullptr);

// One write(2) of an append; tests put one in its place to make the disk fill up part-way.
using WriteCall = std::function<ssize_t(int fd, const char* data, size_t size)>;
// Appends data whole to the end of the file (created when missing), or leaves the file as it was.
// Appenders of one file take turns through an flock on it, so records of several writers never
// interleave; a record that does not go in whole is cut back to where this write began (what other
// writers appended before it stays), and what was written is fsync'ed before the call returns.
// While the appender waited for its turn, the name may have been given to another file (see
// MoveAside): the record then goes into the file that has the name.
// Refused at once, nothing written, as WriteFileAtomic refuses: a file that is not a regular file's
// (errno as ReadWholeFile sets it), a read-only file, a missing file whose folder takes no new file.
// `why` as for WriteFileAtomic; `writeCall` replaces write(2) when given.
bool AppendRecord(const std::string& path, const std::string& data, WriteFault* why = nullptr,
                  const WriteCall& writeCall = nullptr);

// Gives the regular file at path the name newPath and takes its own name from it, as one step for
// the appenders of the file: one that waits for its turn meanwhile appends to a new file under the
// old name afterwards. newPath must be free: false with errno EEXIST (nothing done) when it is
// taken. Where the file system has no hard links the content is copied under the new name. False
// (the file as it was) when anything fails; `why` as for WriteFileAtomic.
bool MoveAside(const std::string& path, const std::string& newPath, WriteFault* why = nullptr);

// Text lines: reading splits on CRLF or LF (a last line without line end counts; a final line
// end adds no empty line); writing ends every line with CRLF, atomically.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines);
std::vector<std::string> SplitTextLines(const std::string& data);

}  // namespace plat
