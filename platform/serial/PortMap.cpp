#include "serial/PortMap.h"

#include <fcntl.h>
#include <libserialport.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

namespace plat {
namespace fs = std::filesystem;

namespace {

bool StartsWithNoCase(const std::string& s, size_t at, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (at + i >= s.size()) return false;
    if (std::toupper(static_cast<unsigned char>(s[at + i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// The COM entries of the port map folder: number -> device path.
std::map<int, std::string> MapEntries() {
  std::map<int, std::string> entries;
  std::error_code ec;
  fs::path folder(PortMapFolder());
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    int n = ParseComName(name);
    if (n <= 0 || name.find_first_of(":\\") != std::string::npos) continue;
    fs::path device = it->path();
    std::error_code lec;
    if (fs::is_symlink(it->symlink_status(lec))) {
      fs::path target = fs::read_symlink(it->path(), lec);
      if (!lec) device = target.is_absolute() ? target : folder / target;
    }
    entries.emplace(n, device.string());  // the first of two spellings of one number wins
  }
  return entries;
}

// Sort key of a machine serial device: ttyS by number, then ttyUSB, ttyACM, then others by name.
std::pair<int, std::pair<long, std::string>> DeviceOrder(const std::string& path) {
  std::string base = fs::path(path).filename().string();
  auto number = [&](size_t at) {
    return (at < base.size() && std::isdigit(static_cast<unsigned char>(base[at])))
               ? std::strtol(base.c_str() + at, nullptr, 10)
               : 0L;
  };
  if (base.rfind("ttyUSB", 0) == 0) return {1, {number(6), base}};
  if (base.rfind("ttyACM", 0) == 0) return {2, {number(6), base}};
  if (base.rfind("ttyS", 0) == 0) return {0, {number(4), base}};
  return {3, {0, base}};
}

// The machine's serial devices in port order. libserialport lists them from sysfs and already
// leaves out the 8250 ports without a UART behind them.
std::vector<std::string> MachineDevices() {
  std::vector<std::string> devices;
  struct sp_port** list = nullptr;
  if (sp_list_ports(&list) == SP_OK && list) {
    for (int i = 0; list[i]; ++i) {
      const char* name = sp_get_port_name(list[i]);
      if (name) devices.emplace_back(name);
    }
    sp_free_port_list(list);
  }
  std::sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
    return DeviceOrder(a) < DeviceOrder(b);
  });
  return devices;
}

// Whether the kernel files a character device among the terminals (/sys/dev/char/M:m/subsystem
// leads to class/tty). Pseudo-terminal slaves have no such entry.
bool SysfsSaysTerminal(const struct stat& st) {
  const std::string link = "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":" +
                           std::to_string(minor(st.st_rdev)) + "/subsystem";
  std::error_code ec;
  return fs::read_symlink(link, ec).filename() == "tty" && !ec;
}

// Only a terminal is a port: a regular file, a FIFO, a folder or a character device that is no
// terminal (/dev/null) is absent, even though it may open. Nothing but a character device is
// opened to find out.
PortPresence PresenceOfDevice(const std::string& device) {
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return PortPresence::Absent;
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    switch (errno) {
      case EACCES:
      case EPERM:
        // There, but not ours: a terminal when the kernel says so.
        return SysfsSaysTerminal(st) ? PortPresence::Present : PortPresence::Absent;
      case EBUSY:
        return PortPresence::Busy;  // held exclusively, which only a terminal can be
      default:
        return PortPresence::Absent;
    }
  }
  PortPresence result = PortPresence::Present;
  if (!::isatty(fd))
    result = PortPresence::Absent;
  else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    result = (errno == EWOULDBLOCK) ? PortPresence::Busy : PortPresence::Present;
  ::close(fd);  // also drops our lock
  return result;
}

}  // namespace

std::string PortMapFolder() {
  if (const char* p = std::getenv("KELVAST_PORTS"); p && *p) return p;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
    return std::string(x) + "/kelvast/ports";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/kelvast/ports";
}

int ParseComName(const std::string& name) {
  size_t at = 0;
  if (StartsWithNoCase(name, 0, "\\\\.\\")) at = 4;
  if (!StartsWithNoCase(name, at, "COM")) return 0;
  at += 3;
  size_t end = name.size();
  if (end > at && name[end - 1] == ':') --end;
  if (at >= end || end - at > 6) return 0;
  long n = 0;
  for (size_t i = at; i < end; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n >= 1 ? static_cast<int>(n) : 0;
}

std::string ResolveComPort(int n) {
  if (n <= 0) return "";
  auto entries = MapEntries();
  if (!entries.empty()) {
    auto it = entries.find(n);
    return it == entries.end() ? "" : it->second;
  }
  auto devices = MachineDevices();
  return static_cast<size_t>(n) <= devices.size() ? devices[n - 1] : "";
}

PortPresence QueryPortPresence(int n) {
  std::string device = ResolveComPort(n);
  return device.empty() ? PortPresence::Absent : PresenceOfDevice(device);
}

std::vector<int> ListComPorts(int maxPort) {
  std::vector<int> ports;
  auto entries = MapEntries();
  if (entries.empty()) {
    auto devices = MachineDevices();
    for (size_t i = 0; i < devices.size(); ++i) entries.emplace(static_cast<int>(i + 1), devices[i]);
  }
  for (const auto& [n, device] : entries) {
    if (n > maxPort) break;
    if (PresenceOfDevice(device) != PortPresence::Absent) ports.push_back(n);
  }
  return ports;
}

}  // namespace plat
