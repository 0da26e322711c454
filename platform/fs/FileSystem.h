#pragma once
// Files and folders as the programs use them: the program folder, the current directory, file
// names that match without regard to case, whole-file atomic writes, appends of whole records and
// CRLF text lines. Paths are joined with '/'. Nothing here knows what the files hold.
#include <string>
#include <vector>

namespace plat {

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

// Reads the whole file into data. False (data emptied) when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& data);
// Replaces the file's content as a whole: temporary file ".<name>.XXXXXX" in the same folder,
// fsync, rename over the old one, fsync of the folder. A failure leaves the old content (and no
// temporary file). A symbolic link is followed: its target is replaced. A new file gets
// newFileMode less the umask; an existing file keeps its mode.
// Refused (EACCES, the file untouched) when the file could not be written in place: it has no
// write permission bit at all (read-only, even for root), or the process may not write it.
// After a successful write, temporaries of the same file left by writers that died are removed;
// a temporary a live writer still holds is left alone.
bool WriteFileAtomic(const std::string& path, const std::string& data, unsigned newFileMode = 0666);
// Appends data to the file (created when missing) in one write with O_APPEND, so records of
// concurrent writers never interleave. False when not all of it was written.
bool AppendRecord(const std::string& path, const std::string& data);

// Text lines: reading splits on CRLF or LF (a last line without line end counts; a final line
// end adds no empty line); writing ends every line with CRLF, atomically.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);
bool WriteTextLines(const std::string& path, const std::vector<std::string>& lines);
std::vector<std::string> SplitTextLines(const std::string& data);

}  // namespace plat
