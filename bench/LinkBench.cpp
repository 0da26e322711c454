// Measures the serial link with the device link on it against a simulated Kelvast(D) on a
// pseudo-terminal whose line takes the real time of every byte at 9600 baud, and prints the
// figures side by side:
//  (a) three references, the CPU time per exchange: one thread on a pseudo-terminal whose other
//      end answers at once (write 4 bytes, poll, read the 8-byte answer); one thread with a second
//      simulated Kelvast(D) on its 9600-baud line (write a read request, poll and read its echo
//      and reply as they come); two threads in the link's shape with nothing else of it (a
//      writer that sleeps the pause, a reader that waits for input and reads) on that line;
//  (b) the link's CPU time per exchange (all its threads) over batches of 12 commands, how often
//      its threads woke from a wait or were pre-empted per exchange, and the
//      batch time against its physical minimum: the reply comes within the 16 ms pause at 9600
//      baud, so sends x max(pause, line time of request, echo and reply); sends x (pause + line
//      time) is printed beside it;
//  (c) the reply overhead: from the later of the 16 ms pause's end and the reply's last byte on
//      the line, to the reply reaching the window (median and 99th percentile);
//  (d) the link's CPU while the port is open and idle;
//  (e) removing the pending commands (CDeviceLink::CancelPending) while a send waits for its
//      answer: with the device answering 100 ms after the request, the time from the answer's
//      last byte on the line to the removal's return (median and largest); with a device that
//      does not answer, how long one removal takes against the send's time-out.
// Usage: kelvast-link-bench [single commands, default 300] [batches, default 50]
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <stdlib.h>
#include <time.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <termios.h>
#include <vector>

#include "CDeviceLink.h"
#include "CSerial.h"
#include "protocol/CommandFrame.h"
#include "CpuClock.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimPort.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimedTarget : public plat::MessageTarget {
 public:
  // Wakes the waiting bench at every reply, as a window's thread is woken by each posted reply,
  // but after letting go of the lock: woken under it, the bench's thread would wait for the lock
  // the poster still holds, and the poster would pay for waking it twice.
  bool Post(uint32_t, uintptr_t wParam, intptr_t lParam, Dropper) override {
    const Clock::time_point now = Clock::now();
    std::free(reinterpret_cast<void*>(lParam));
    {
      std::lock_guard lk(m_mutex);
      m_arrivals.push_back({wParam, now});
    }
    m_changed.notify_all();
    return true;
  }
  bool WaitFor(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lk(m_mutex);
    return m_changed.wait_for(lk, timeout, [&] { return m_arrivals.size() >= n; });
  }
  std::pair<uintptr_t, Clock::time_point> At(size_t i) {
    std::lock_guard lk(m_mutex);
    return m_arrivals.at(i);
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::pair<uintptr_t, Clock::time_point>> m_arrivals;
};

double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One bare round trip, as both references below make it: writes the request, then polls and reads
// until `answerLength` bytes are in. False when the write fails or the answer stops coming.
bool WriteAndCollect(int fd, const void* request, size_t length, size_t answerLength,
                     int timeoutMs) {
  if (write(fd, request, length) != static_cast<ssize_t>(length)) return false;
  uint8_t answer[16];
  if (answerLength > sizeof answer) return false;
  size_t got = 0;
  while (got < answerLength) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    const ssize_t n = read(fd, answer + got, answerLength - got);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return true;
}

// CPU seconds of this thread per bare round trip: write 4 bytes to a pseudo-terminal, poll, read
// the 8 bytes a peer thread writes back. The peer's own CPU is not counted.
double BarePtyRoundTripCpu(int rounds) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (slave < 0) return -1;
  for (int fd : {master, slave}) {
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  std::thread peer([&] {
    char in[4];
    const char out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < rounds; ++i) {
      size_t got = 0;
      while (got < sizeof in) {
        const ssize_t n = read(master, in + got, sizeof in - got);
        if (n <= 0) return;
        got += static_cast<size_t>(n);
      }
      if (write(master, out, sizeof out) != static_cast<ssize_t>(sizeof out)) return;
    }
  });
  const double cpu0 = ThreadCpu();
  const char request[4] = {'Q', '0', '0', '0'};
  int done = 0;
  while (done < rounds && WriteAndCollect(slave, request, sizeof request, 8, 5000)) ++done;
  const double cpu = ThreadCpu() - cpu0;
  close(slave);  // a peer still waiting for a request reads the hang-up and ends
  peer.join();
  close(master);
  return done == rounds ? cpu / rounds : -1;
}

// A second simulated Kelvast(D) on its own pseudo-terminal, its line timed at 9600 baud, and the
// program's end of it opened raw at that speed, for the references below.
class SimulatedLine {
 public:
  SimulatedLine() : m_port(Device()) {
    if (!m_port.Start()) return;
    sim::SimFaults line;
    line.lineTime = true;
    m_port.SetFaults(line);
    m_fd = open(m_port.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) return;
    termios t{};
    tcgetattr(m_fd, &t);
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    tcsetattr(m_fd, TCSANOW, &t);
  }
  ~SimulatedLine() {
    if (m_fd >= 0) close(m_fd);
  }
  SimulatedLine(const SimulatedLine&) = delete;
  SimulatedLine& operator=(const SimulatedLine&) = delete;
  int Fd() const { return m_fd; }

 private:
  static std::shared_ptr<sim::SimKelvastD> Device() {
    auto device = std::make_shared<sim::SimKelvastD>();
    device->SetWord(58, 2);  // the word the link bench reads too
    return device;
  }
  sim::SimPort m_port;
  int m_fd = -1;
};

// CPU seconds of this thread per bare round trip with a simulated Kelvast(D) on a pseudo-terminal
// whose line takes the time of every byte: write the 4-byte read of a word, poll and read until
// its echo and reply (8 bytes) are in. No pause and no second thread: the least any program pays
// for one exchange on that line. The device's own CPU is not counted.
double BareRoundTripOnTheLine(int rounds) {
  SimulatedLine simulated;
  const int fd = simulated.Fd();
  const std::optional<CommandFrame> frame = CommandFrame::Read(58);
  if (fd < 0 || !frame) return -1;
  const double cpu0 = ThreadCpu();
  int done = 0;
  for (; done < rounds; ++done)
    if (!WriteAndCollect(fd, frame->bytes.data(), frame->bytes.size(), 8, 1000)) break;
  const double cpu = ThreadCpu() - cpu0;
  return done == rounds ? cpu / rounds : -1;
}

// CPU seconds of two threads per exchange, in the link's shape but with nothing else of it: a
// writer that writes the read request, sleeps the 16 ms pause and waits for the reply when it is
// not in yet; a reader that waits for input, reads it and tells the writer when the echo and
// reply (8 bytes) are in. With the simulated Kelvast(D) on its 9600-baud line. The least the
// link's way of working costs.
double TwoThreadsOnTheLine(int rounds) {
  SimulatedLine simulated;
  const int fd = simulated.Fd();
  const std::optional<CommandFrame> frame = CommandFrame::Read(58);
  if (fd < 0 || !frame) return -1;

  std::mutex mutex;
  std::condition_variable writerWake;
  int answered = 0;
  bool awaitingReply = false;  // the pause is over and the reply is not in
  bool stop = false;
  double readerCpu = 0;
  std::thread reader([&] {
    const double cpu0 = ThreadCpu();
    size_t got = 0;
    // Waits through an epoll that asks for input alone, as the port does: a poll of the tty
    // itself would also wake when the writer's bytes leave.
    const int ep = epoll_create1(EPOLL_CLOEXEC);
    epoll_event interest{};
    interest.events = EPOLLIN;
    if (ep < 0 || epoll_ctl(ep, EPOLL_CTL_ADD, fd, &interest) != 0) return;
    for (;;) {
      epoll_event ready{};
      if (epoll_wait(ep, &ready, 1, 200) <= 0) {
        std::lock_guard lk(mutex);
        if (stop) break;
        continue;
      }
      uint8_t buffer[64];
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) continue;
      got += static_cast<size_t>(n);
      if (got >= 8) {
        got -= 8;
        bool writerWaits;
        {
          std::lock_guard lk(mutex);
          ++answered;
          writerWaits = awaitingReply;
        }
        if (writerWaits) writerWake.notify_one();  // never during the pause
      }
    }
    readerCpu = ThreadCpu() - cpu0;
    close(ep);
  });
  const double cpu0 = ThreadCpu();
  int done = 0;
  {
    std::unique_lock lk(mutex);
    for (; done < rounds; ++done) {
      lk.unlock();
      if (write(fd, frame->bytes.data(), frame->bytes.size()) != 4) break;
      lk.lock();
      const auto pauseEnd = Clock::now() + std::chrono::milliseconds(16);
      while (Clock::now() < pauseEnd) writerWake.wait_until(lk, pauseEnd);
      awaitingReply = true;
      const bool in =
          writerWake.wait_for(lk, std::chrono::seconds(1), [&] { return answered > done; });
      awaitingReply = false;
      if (!in) break;
    }
    stop = true;
  }
  const double writerCpu = ThreadCpu() - cpu0;
  reader.join();
  return done == rounds ? (writerCpu + readerCpu) / rounds : -1;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * (values.size() - 1) + 0.5));
  return values[i];
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::atoi(argv[1]) : 300;
  const int batches = argc > 2 ? std::atoi(argv[2]) : 50;
  char folder[] = "/tmp/kelvast-bench-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  setenv("KELVAST_PORTS", folder, 1);

  auto device = std::make_shared<sim::SimKelvastD>();
  device->SetWord(58, 2);
  sim::SimPort port(device);
  if (!port.Start() || !port.LinkAt(std::string(folder) + "/COM1")) {
    std::fprintf(stderr, "no pseudo-terminal\n");
    return 1;
  }
  sim::SimFaults line;
  line.lineTime = true;
  port.SetFaults(line);
  const double byteMs = 10.0 * 1000.0 / 9600.0;
  const double exchangeLineMs = 12 * byteMs;  // request, echo and reply
  constexpr double kPauseMs = 16.0;

  CSerial serial;
  CDeviceLink link(serial);
  auto target = std::make_shared<TimedTarget>();
  if (serial.AttivaComunicazione(1u, 9600ul, 0, static_cast<unsigned char>(8), MODO_MESSAGGI,
                                 nullptr) != SER_OK) {
    std::fprintf(stderr, "COM1 did not open\n");
    return 1;
  }

  size_t posted = 0;
  auto exchange = [&](int commands) {
    const Clock::time_point start = Clock::now();
    serial.InsON();
    for (int i = 0; i < commands; ++i) link.SendCommand(0xC0, target, 58, 0);
    serial.InsOFF();
    posted += static_cast<size_t>(commands);
    if (!target->WaitFor(posted, std::chrono::seconds(60))) {
      std::fprintf(stderr, "no reply\n");
      std::exit(1);
    }
    return start;
  };

  for (int i = 0; i < 5; ++i) exchange(1);  // warm-up

  // (a) the bare round trip
  const double bareMs = 1000 * BarePtyRoundTripCpu(2000);
  const double lineBareMs = 1000 * BareRoundTripOnTheLine(200);
  const double twoThreadsMs = 1000 * TwoThreadsOnTheLine(150);

  // (b) batches of 12
  double link0 = LinkThreadsCpu();
  const ThreadSwitches switches0 = LinkThreadsSwitches();
  Clock::time_point t0 = Clock::now();
  std::vector<double> batchMs;
  for (int b = 0; b < batches; ++b) {
    const Clock::time_point start = exchange(12);
    batchMs.push_back(
        std::chrono::duration<double, std::milli>(target->At(posted - 1).second - start).count());
  }
  const double batchWall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double linkCpu = LinkThreadsCpu() - link0;
  const ThreadSwitches switches = LinkThreadsSwitches() - switches0;
  const double perExchangeMs = 1000 * linkCpu / (12.0 * batches);
  const double minimumMs = 12 * (kPauseMs + exchangeLineMs);

  // (c) reply overhead of single commands
  std::vector<double> overhead, naive;
  for (int i = 0; i < samples; ++i) {
    const Clock::time_point start = exchange(1);
    const auto [code, arrival] = target->At(posted - 1);
    if (code != 0xC0) std::fprintf(stderr, "unexpected reply %#lx\n", static_cast<unsigned long>(code));
    const Clock::time_point ready =
        std::max(start + std::chrono::microseconds(static_cast<long>(kPauseMs * 1000)), port.LastSent());
    overhead.push_back(std::chrono::duration<double, std::milli>(arrival - ready).count());
    naive.push_back(std::chrono::duration<double, std::milli>(arrival - start).count() - kPauseMs);
  }

  // (d) idle
  link0 = LinkThreadsCpu();
  const double proc0 = ProcessCpu();
  t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(5));
  const double idleWall = std::chrono::duration<double>(Clock::now() - t0).count();
  const double idleLinkCpu = LinkThreadsCpu() - link0;
  const double idleProcCpu = ProcessCpu() - proc0;

  // (e) removal during a send
  constexpr int kRemovals = 20;
  constexpr int kAnswerDelayMs = 100;
  sim::SimFaults slow = line;
  slow.answerDelayMs = kAnswerDelayMs;
  port.SetFaults(slow);
  std::vector<double> afterAnswer, removalCall;
  for (int i = 0; i < kRemovals; ++i) {
    const int requests = port.Requests();
    link.SendCommand(0xC0, target, 58, 0);
    if (!port.WaitForRequests(requests + 1, std::chrono::seconds(5))) {
      std::fprintf(stderr, "the command did not reach the device\n");
      return 1;
    }
    const Clock::time_point asked = Clock::now();
    link.CancelPending();
    const Clock::time_point returned = Clock::now();
    afterAnswer.push_back(std::chrono::duration<double, std::milli>(returned - port.LastSent()).count());
    removalCall.push_back(std::chrono::duration<double, std::milli>(returned - asked).count());
  }
  sim::SimFaults silent = line;
  silent.silent = true;
  port.SetFaults(silent);
  const int requests = port.Requests();
  link.SendCommand(0xC0, target, 58, 0);
  port.WaitForRequests(requests + 1, std::chrono::seconds(5));
  t0 = Clock::now();
  link.CancelPending();
  const double unansweredMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  port.SetFaults(line);

  std::printf("line time modelled: %.2f ms a byte at 9600 baud, %.2f ms per exchange on the line\n",
              byteMs, exchangeLineMs);
  std::printf("%-44s %10s %10s\n", "figure", "measured", "goal");
  std::printf("%-44s %7.4f ms %10s\n", "bare pty round trip, answered at once, CPU", bareMs, "");
  std::printf("%-44s %7.4f ms %10s\n", "bare round trip on the simulated line, CPU", lineBareMs, "");
  std::printf("%-44s %7.4f ms %10s\n", "two bare threads on the line, CPU", twoThreadsMs, "");
  std::printf("%-44s %7.4f ms %7.4f ms\n", "link CPU per exchange", perExchangeMs, 0.1);
  std::printf("%-44s %7.2f x  %7.2f x\n", "  ... against the round trip answered at once",
              perExchangeMs / bareMs, 3.0);
  std::printf("%-44s %7.2f x  %7.2f x\n", "  ... against the round trip on the line",
              perExchangeMs / lineBareMs, 3.0);
  std::printf("%-44s %7.2f x  %10s\n", "  ... against the two bare threads", perExchangeMs / twoThreadsMs,
              "");
  std::printf("%-44s %7.2f %10s\n", "link threads' wake-ups per exchange",
              static_cast<double>(switches.voluntary) / (12.0 * batches), "");
  std::printf("%-44s %7.2f %10s\n", "link threads pre-empted per exchange",
              static_cast<double>(switches.involuntary) / (12.0 * batches), "");
  std::printf("%-44s %7.2f %% %10s\n", "link threads while batches run, one core", 100 * linkCpu / batchWall, "");
  std::printf("%-44s %7.1f ms %7.1f ms\n", "batch of 12, median (12 x max(pause, line))",
              Percentile(batchMs, 0.5), 12 * std::max(kPauseMs, exchangeLineMs));
  std::printf("%-44s %10s %7.1f ms\n", "  12 x (pause + line time)", "", minimumMs);
  std::printf("%-44s %7.3f ms %7.3f ms\n", "reply overhead, median", Percentile(overhead, 0.5), 0.5);
  std::printf("%-44s %7.3f ms %10s\n", "reply overhead, 99th percentile", Percentile(overhead, 0.99), "");
  std::printf("%-44s %7.3f ms %10s\n", "send to reply less 16 ms, median", Percentile(naive, 0.5), "");
  std::printf("%-44s %7.3f %% %10s\n", "idle, link threads, one core", 100 * idleLinkCpu / idleWall, "");
  std::printf("%-44s %7.3f %% %10s\n", "idle, whole process, one core", 100 * idleProcCpu / idleWall, "");
  std::printf("%-44s %7.3f ms %7.1f ms\n", "removal during a send, answer to return, med",
              Percentile(afterAnswer, 0.5), 100.0);
  std::printf("%-44s %7.3f ms %7.1f ms\n", "  ... largest", Percentile(afterAnswer, 1.0), 100.0);
  std::printf("%-44s %7.1f ms %10s\n", "  ... call to return, median", Percentile(removalCall, 0.5), "");
  std::printf("%-44s %7.1f ms %7.1f ms\n", "removal during an unanswered send", unansweredMs,
              static_cast<double>(link.SendTimeout()));
  std::printf("(%d single commands, %d batches, %d removals answered %d ms after the request)\n", samples,
              batches, kRemovals, kAnswerDelayMs);

  serial.DisattivaComunicazione();
  std::filesystem::remove_all(folder);
  return 0;
}
