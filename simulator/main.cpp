// kelvast-sim: a simulated Kelvast(D) or Kelvast(T) on a pseudo-terminal.
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "protocol/MemoryMap.h"
#include "simulator/SimFiles.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimKelvastT.h"
#include "simulator/SimPort.h"

namespace {

const char kHelp[] =
    "Usage: kelvast-sim --kind D|T [options]\n"
    "A simulated Kelvast(D) (9600 baud) or Kelvast(T) (19200 baud) on a pseudo-terminal. Runs\n"
    "until SIGTERM or SIGINT; prints the pseudo-terminal's path on its first line.\n"
    "\n"
    "  --port PATH          place a symlink to the pseudo-terminal at PATH (removed at exit),\n"
    "                       e.g. a COMn entry of the port map folder\n"
    "  --family F           Kelvast(D) board: resistive (default), K or J\n"
    "  --sensor S           Kelvast(T) sensor: pt100 (default) or tck\n"
    "  --temp X             measured temperature in degC (default 21.5)\n"
    "  --ambient X          Kelvast(D) cold-junction / KTY temperature in degC (default 25)\n"
    "  --memory FILE        Kelvast(D) memory: lines 'WORD VALUE' (even word 0-62, 14-bit value\n"
    "                       or a negative number); other words keep the board's defaults\n"
    "  --map FILE           Kelvast(T) byte map: lines 'ADDRESS VALUE' (0-255)\n"
    "  --firmware N         firmware release x 10 (default 23)\n"
    "  --control FILE       re-read FILE whenever it changes (and on SIGHUP); lines:\n"
    "                         temp X | ambient X | word N VALUE (D) | byte A VALUE (T)\n"
    "Faults:\n"
    "  --silent             never answer       --echo-only        echo, never reply\n"
    "  --drop N             no answer at all to the first N requests\n"
    "  --garbage-before HEX bytes before each echo (e.g. 0a1b)\n"
    "  --garbage-between HEX  bytes between echo and reply\n"
    "  --garbage-after HEX  bytes after each reply\n"
    "  --chunk N            send replies in chunks of N bytes; --chunk-gap MS between them (10)\n"
    "  --partial N          send only the first N bytes of each reply\n"
    "  --delay MS           pause before the echo; --reply-delay MS between echo and reply\n"
    "  --disconnect-after N close the device side after N answered requests\n"
    "  --flip-reply-byte N  invert byte N of each reply (0: the first after the echo)\n"
    "  --no-store LIST      writes to these words (D) or addresses (T), comma-separated, are\n"
    "                       acknowledged as usual and not stored\n"
    "  --line-time          every byte takes its time on the line at the device's speed\n"
    "                       (10 bits: about 1.04 ms at 9600 baud), requests and answers alike\n";

// Reads two digits per byte: "0a1b" appends 0x0a and 0x1b. An odd number of digits is refused, and
// an empty text adds nothing. On failure, pairs read before the bad one stay in the output.
bool ParseHex(const std::string& text, std::vector<uint8_t>& out) {
  if (text.size() % 2) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    char* end = nullptr;
    std::string pair = text.substr(i, 2);
    long v = std::strtol(pair.c_str(), &end, 16);
    if (*end) return false;
    out.push_back(static_cast<uint8_t>(v));
  }
  return true;
}

struct Setup {
  // Zero means that no kind was given, which main refuses once all options are read.
  char kind = 0;
  std::string port, memoryFile, mapFile, controlFile;
  int family = FAMILY_RESISTIVE;
  bool pt100 = true;
  double temp = 21.5, ambient = 25.0;
  int firmware = 23;
  sim::SimFaults faults;
  std::vector<int> unstored;  // --no-store
};

// "3,7,52": numbers 0 to 255 separated by commas.
bool ParseList(const std::string& text, std::vector<int>& out) {
  // For "3,7,52" the start moves 0, 2, 4 and then 7, past the size of 6, which ends the loop. The
  // condition includes the size itself so that a trailing comma yields an empty item, which is
  // refused.
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    char* end = nullptr;
    const long v = std::strtol(item.c_str(), &end, 10);
    if (item.empty() || *end || v < 0 || v > 255) return false;
    out.push_back(int(v));
    start = comma + 1;
  }
  return !out.empty();
}

// Applies the control file on top of the device's present state, at start and again on each change
// or SIGHUP. Nothing is reset first, so removing a line does not undo its effect. One of the two
// device pointers is null, depending on the kind, and lines meant for the other kind end in the
// message below. Such a line is skipped and the rest still apply.
bool ApplyControl(const Setup& s, sim::SimKelvastD* d, sim::SimKelvastT* t) {
  std::vector<sim::SimFileEntry> entries;
  std::string error;
  if (!sim::ReadSimFile(s.controlFile, entries, error)) {
    std::fprintf(stderr, "kelvast-sim: %s\n", error.c_str());
    return false;
  }
  for (const auto& e : entries) {
    const auto& n = e.numbers;
    if (e.key == "temp" && n.size() == 1) {
      if (d) d->SetTemperature(n[0]);
      if (t) t->SetTemperature(n[0]);
    } else if (e.key == "ambient" && n.size() == 1 && d) {
      d->SetAmbient(n[0]);
    } else if (e.key == "word" && n.size() == 2 && d) {
      // A negative number is encoded as 14000 plus its magnitude, so -5 becomes 14005. The memory
      // file in main uses the same rule; keep the two alike.
      int v = int(n[1]);
      d->SetWord(static_cast<uint8_t>(n[0]), static_cast<uint16_t>(v < 0 ? 14000 - v : v));
    } else if (e.key == "byte" && n.size() == 2 && t) {
      t->SetByte(static_cast<uint16_t>(n[0]), static_cast<uint8_t>(n[1]));
    } else {
      std::fprintf(stderr, "kelvast-sim: control line not understood: %s\n", e.key.c_str());
    }
  }
  return true;
}

}  // namespace

// Reads the options, builds the device, starts the port, applies and watches the control file,
// then waits for signals and file changes. Bad options or input files end it with 2 before a
// pseudo-terminal is opened, a failed port or link with 1, and a normal stop with 0.
int main(int argc, char** argv) {
  Setup s;
  std::vector<std::string> args(argv + 1, argv + argc);
  auto fail = [](const std::string& m) {
    std::fprintf(stderr, "kelvast-sim: %s (see --help)\n", m.c_str());
    return 2;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument and moves the loop's index past it, so a value is not read again as
    // an option. The reference to the option's name stays bound to the earlier element and can
    // still be used in messages.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    auto number = [&](double& out) {
      if (!value(v)) return false;
      char* end = nullptr;
      out = std::strtod(v.c_str(), &end);
      // Both tests are needed: the first refuses text with no number at all, the second refuses
      // trailing characters as in "21.5x".
      return end != v.c_str() && *end == '\0';
    };
    double x = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--kind") {
      if (!value(v) || (v != "D" && v != "T" && v != "d" && v != "t")) return fail("--kind needs D or T");
      s.kind = static_cast<char>(std::toupper(v[0]));
    } else if (a == "--port") {
      if (!value(s.port)) return fail("--port needs a path");
    } else if (a == "--family") {
      if (!value(v)) return fail("--family needs a value");
      if (v == "resistive" || v == "0") s.family = FAMILY_RESISTIVE;
      else if (v == "K" || v == "k" || v == "1") s.family = FAMILY_TC_K;
      else if (v == "J" || v == "j" || v == "2") s.family = FAMILY_TC_J;
      else return fail("unknown family " + v);
    } else if (a == "--sensor") {
      if (!value(v) || (v != "pt100" && v != "tck")) return fail("--sensor needs pt100 or tck");
      s.pt100 = v == "pt100";
    } else if (a == "--temp") {
      if (!number(s.temp)) return fail("--temp needs a number");
    } else if (a == "--ambient") {
      if (!number(s.ambient)) return fail("--ambient needs a number");
    } else if (a == "--memory") {
      if (!value(s.memoryFile)) return fail("--memory needs a file");
    } else if (a == "--map") {
      if (!value(s.mapFile)) return fail("--map needs a file");
    } else if (a == "--control") {
      if (!value(s.controlFile)) return fail("--control needs a file");
    } else if (a == "--firmware") {
      if (!number(x)) return fail("--firmware needs a number");
      s.firmware = int(x);
    } else if (a == "--silent") {
      s.faults.silent = true;
    } else if (a == "--line-time") {
      s.faults.lineTime = true;
    } else if (a == "--echo-only") {
      s.faults.echoOnly = true;
    } else if (a == "--garbage-before" || a == "--garbage-between" || a == "--garbage-after") {
      // The bytes are appended to the chosen list, so giving the same option twice joins both
      // runs.
      std::vector<uint8_t>& target = a == "--garbage-before"    ? s.faults.garbageBeforeEcho
                                     : a == "--garbage-between" ? s.faults.garbageBeforeReply
                                                                : s.faults.garbageAfterReply;
      if (!value(v) || !ParseHex(v, target)) return fail(a + " needs hexadecimal bytes");
    } else if (a == "--drop" || a == "--chunk" || a == "--chunk-gap" || a == "--partial" ||
               a == "--delay" || a == "--reply-delay" || a == "--disconnect-after" || a == "--flip-reply-byte") {
      // Negative numbers are refused because SimPort takes a negative partialReply, flipReplyByte
      // or disconnectAfter as "fault off". A fraction is cut off: 2.9 counts as 2.
      if (!number(x) || x < 0) return fail(a + " needs a number");
      int n = int(x);
      if (a == "--drop") s.faults.dropFirst = n;
      else if (a == "--chunk") s.faults.chunkSize = n;
      else if (a == "--chunk-gap") s.faults.chunkGapMs = n;
      else if (a == "--partial") s.faults.partialReply = n;
      else if (a == "--delay") s.faults.answerDelayMs = n;
      else if (a == "--reply-delay") s.faults.replyDelayMs = n;
      else if (a == "--flip-reply-byte") s.faults.flipReplyByte = n;
      else s.faults.disconnectAfter = n;
    } else if (a == "--no-store") {
      // Only the range 0-255 is checked here. Whether a number is a memory word depends on the
      // kind, which may come later on the command line.
      if (!value(v) || !ParseList(v, s.unstored)) return fail("--no-store needs numbers 0-255 separated by commas");
    } else {
      return fail("unknown option " + a);
    }
  }
  if (!s.kind) return fail("--kind is required");

  std::shared_ptr<sim::SimKelvastD> d;
  std::shared_ptr<sim::SimKelvastT> t;
  std::shared_ptr<sim::SimDevice> device;
  std::vector<sim::SimFileEntry> entries;
  std::string error;
  if (s.kind == 'D') {
    d = std::make_shared<sim::SimKelvastD>(s.family);
    d->SetTemperature(s.temp);
    d->SetAmbient(s.ambient);
    d->SetFirmware(static_cast<uint8_t>(s.firmware));
    if (!s.memoryFile.empty()) {
      if (!sim::ReadSimFile(s.memoryFile, entries, error)) return fail(error);
      for (const auto& e : entries) {
        // A line with a key is refused as well: the memory file holds bare number pairs, unlike
        // the control file.
        if (!e.key.empty() || e.numbers.size() != 2 || !IsMemoryWord(unsigned(e.numbers[0])))
          return fail(s.memoryFile + ": each line is an even word number 0-62 and a value");
        int v = int(e.numbers[1]);
        d->SetWord(static_cast<uint8_t>(e.numbers[0]), static_cast<uint16_t>(v < 0 ? 14000 - v : v));
      }
    }
    // For a Kelvast(D) the list must name real memory words; a Kelvast(T) takes any address that
    // ParseList let through.
    for (int w : s.unstored)
      if (!IsMemoryWord(unsigned(w))) return fail("--no-store: " + std::to_string(w) + " is no memory word");
    d->IgnoreWrites(std::vector<uint8_t>(s.unstored.begin(), s.unstored.end()));
    device = d;
  } else {
    t = std::make_shared<sim::SimKelvastT>(s.pt100);
    t->SetTemperature(s.temp);
    // The release is an ordinary byte of this map, at address 13. The map file is applied
    // afterwards, so a line for address 13 in it wins over --firmware.
    t->SetByte(13, static_cast<uint8_t>(s.firmware));
    if (!s.mapFile.empty()) {
      if (!sim::ReadSimFile(s.mapFile, entries, error)) return fail(error);
      for (const auto& e : entries) {
        if (!e.key.empty() || e.numbers.size() != 2 || e.numbers[0] < 0 || e.numbers[0] > 255)
          return fail(s.mapFile + ": each line is an address 0-255 and a byte");
        t->SetByte(static_cast<uint16_t>(e.numbers[0]), static_cast<uint8_t>(e.numbers[1]));
      }
    }
    t->IgnoreWrites(std::vector<uint16_t>(s.unstored.begin(), s.unstored.end()));
    // The port shares ownership of the device, while the typed pointer stays here so that
    // ApplyControl can change it as the port runs.
    device = t;
  }

  // A new thread inherits the signal mask. If the port's thread had these signals unblocked,
  // SIGTERM could be delivered there and end the process by default action, leaving the symlink
  // behind. Blocked everywhere, they wait to be read from the signalfd.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before the port's thread starts
  int sfd = signalfd(-1, &signals, SFD_CLOEXEC);

  sim::SimPort port(device);
  // Set before Start, so that the very first request already meets the faults.
  port.SetFaults(s.faults);
  if (!port.Start()) {
    std::fprintf(stderr, "kelvast-sim: no pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  if (!s.port.empty() && !port.LinkAt(s.port)) {
    std::fprintf(stderr, "kelvast-sim: cannot link %s: %s\n", s.port.c_str(), std::strerror(errno));
    // Leaving here destroys the port, whose destructor stops the thread and closes the
    // pseudo-terminal.
    return 1;
  }
  // Stays -1 without a control file or when inotify is not available; the loop then polls signals
  // only, and SIGHUP can still trigger a re-read.
  int ifd = -1;
  std::string controlName;
  if (!s.controlFile.empty()) {
    // The result is not used: a file that cannot be read at start is reported, and the simulator
    // goes on with the values from the options.
    ApplyControl(s, d.get(), t.get());
    // The folder is watched and not the file, because a program may save by renaming a new file
    // over the old one, and a watch on the file would stay with the old one. "cfg/sim.txt" gives
    // "cfg" and "sim.txt", "/sim.txt" gives "/", and a bare name gives ".".
    std::string dir = ".";
    controlName = s.controlFile;
    if (auto slash = s.controlFile.rfind('/'); slash != std::string::npos) {
      dir = slash == 0 ? "/" : s.controlFile.substr(0, slash);
      controlName = s.controlFile.substr(slash + 1);
    }
    ifd = inotify_init1(IN_CLOEXEC);
    if (ifd >= 0) inotify_add_watch(ifd, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
  }
  // Announce the port only once the control file is watched, so a change made right after the
  // announcement is never missed.
  std::printf("%s\n", port.SlavePath().c_str());
  // Output to a pipe is buffered in blocks, so without the flush a program waiting for the path
  // would not see it while the simulator runs.
  std::fflush(stdout);

  for (;;) {
    pollfd fds[2] = {{sfd, POLLIN, 0}, {ifd, POLLIN, 0}};
    if (poll(fds, ifd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) {
      signalfd_siginfo info;
      // A read that does not deliver a whole record is ignored, and the loop polls again.
      if (read(sfd, &info, sizeof info) != sizeof info) continue;
      if (info.ssi_signo == SIGHUP) {
        if (!s.controlFile.empty()) ApplyControl(s, d.get(), t.get());
        continue;
      }
      break;
    }
    if (ifd >= 0 && (fds[1].revents & POLLIN)) {
      // One read can return several events, each a header followed by a name of varying length, so
      // the buffer needs the header's alignment.
      alignas(inotify_event) char buffer[4096];
      ssize_t n = read(ifd, buffer, sizeof buffer);
      bool changed = false;
      for (ssize_t off = 0; off < n;) {
        auto* ev = reinterpret_cast<inotify_event*>(buffer + off);
        // The folder reports its other files too, so the name must match. A create event does not
        // count: the file may still be empty then, and closing it after writing brings an event of
        // its own.
        if (ev->len && controlName == ev->name && !(ev->mask & IN_CREATE)) changed = true;
        // The length covers the name with its padding, so this lands on the next header.
        off += ssize_t(sizeof(inotify_event) + ev->len);
      }
      // However many matching events one read brought, the file is applied once. A failed read
      // leaves the loop above unentered and the flag false.
      if (changed) ApplyControl(s, d.get(), t.get());
    }
  }
  // Ends the port's thread and removes the symlink; the destructor's second Stop then finds
  // nothing left to do.
  port.Stop();
  return 0;
}
