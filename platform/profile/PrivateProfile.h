#pragma once
// Private-profile INI functions with the behaviour the programs were written against:
//  - section and key names match without regard to case; the first match wins;
//  - a missing file, section or key gives the default (trailing blanks of the default removed);
//    a key present with an empty value gives the empty text, not the default;
//  - values are trimmed of blanks and enclosing quotes ("..." or '...') are removed;
//  - a text is cut to the buffer size less one, counted in characters: a cut never splits a
//    UTF-8 character;
//  - the file name's last component matches an existing file without regard to case
//    (ZYL.INI finds zyl.ini);
//  - writes create the file, the section or the key and leave every other line as it was;
//    the file is replaced atomically (temporary file + fsync + rename), keeping its line ends
//    and its byte-order mark; new lines take the file's dominant line end (CRLF in a new file).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

// The value (or default) cut to size - 1 characters; size 0 gives the empty text.
std::string GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                    size_t size, const std::string& file);

// Buffer form: copies at most size - 1 characters that also fit in size - 1 bytes, always
// terminated. Returns the number of bytes copied (without the terminator). A null section lists
// the section names, a null key the keys of the section, each terminated, the list ending in a
// second terminator (cut to the buffer as a whole; then the return value is size - 2).
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                 char* buffer, uint32_t size, const std::string& file);

// The integer value of the key's leading digits, an optional sign allowed ("12abc" gives 12,
// "-7" gives -7, "abc" gives 0); a missing file, section or key, or an empty value, gives
// defaultValue. A leading "0x" is read as hexadecimal. The digits are taken modulo 2^32 and the
// result read as a signed 32-bit number: "4294967295" gives -1, "4294967296" gives 0.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                         const std::string& file);

// Writes section/key = value. A null value deletes the key; a null key deletes the whole section.
// False (errno set) when the file cannot be written or the names or the value contain a line
// break (or the key an '=', the section a ']'), which the file format cannot hold.
bool WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const std::string& file);

class IniDocument;
enum class WriteFault;
// Several changes of one file as a single write, all of them or none: under the same locks as
// every write above, `change` gets the file as it stands (empty when there is none) and edits it,
// returning whether anything is to be written; the edited file then replaces the old one whole.
// The name matches as for the reads, a link is followed, the file keeps its mode, and a file the
// user could not write is refused. False (errno set, the file as it was) when the file could not
// be read or written; a change that asked for no write gives true. `why`, when given, gets what
// kept the file from being written, as the file layer tells it (WriteFileAtomic).
bool UpdatePrivateProfile(const std::string& file, const std::function<bool(IniDocument&)>& change,
                          WriteFault* why = nullptr);

// All entries of a section (first of each key), values trimmed as above.
std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(const char* section,
                                                                           const std::string& file);
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& file);

}  // namespace plat
