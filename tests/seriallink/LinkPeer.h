#pragma once
// A device on the master side of a pseudo-terminal that a CSerial opens as COMn (through the port
// map folder of the test run). It cuts what it receives into messages of a fixed length, records
// them with their arrival times and answers each one through a script.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "serial/PseudoTerminal.h"

class LinkPeer {
 public:
  using Clock = std::chrono::steady_clock;
  // index: 0-based number of the message; returns the bytes to send back (empty: silence).
  using Script = std::function<std::string(int index, const std::string& message)>;

  LinkPeer(int com, size_t messageLength);
  ~LinkPeer();

  bool IsOpen() const { return m_pty.IsOpen(); }
  void SetScript(Script script);
  void Send(const std::string& bytes);

  bool WaitForMessages(size_t n, std::chrono::milliseconds timeout);
  std::vector<std::string> Messages();
  std::vector<Clock::time_point> Arrivals();
  // Largest number of messages received before the answer to the previous one was sent.
  int MostUnanswered();

 private:
  void Run();

  plat::PseudoTerminal m_pty;
  size_t m_messageLength;
  int m_stop[2] = {-1, -1};
  std::mutex m_mutex;
  std::condition_variable m_changed;
  Script m_script;
  std::string m_input;
  std::vector<std::string> m_messages;
  std::vector<Clock::time_point> m_arrivals;
  int m_unanswered = 0;
  int m_mostUnanswered = 0;
  std::thread m_thread;
};

// The folder of the port map this test run uses.
std::string PortMapFolder();
// Threads of this process named `name` (the link's threads; helpers they start take their name).
int CountThreadsNamed(const std::string& name);
// The link's writer and reader threads still listed, once they are gone or after a bound. A joined
// thread can stay listed for a moment after the join returns, until the kernel releases it.
int LinkThreadsLeft();
