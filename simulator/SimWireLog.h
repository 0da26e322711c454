#pragma once
// What a simulated device saw break the wire rules: a frame with bit 7 in a data byte, a wrong
// check byte, an unknown command or word. The device rejects such a frame (no answer) and records
// it here; every record also goes to one process-wide handler, which a test program sets so that
// the test running at that moment fails. A test that sends broken frames on purpose marks the
// device's log as expecting them; they are then only kept.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class SimWireLog {
 public:
  using Handler = std::function<void(const std::string&)>;

  // Replaces the process-wide handler (none at start: records are only kept).
  static void SetHandler(Handler handler);

  void Record(const std::string& what);
  std::vector<std::string> Entries() const;
  void Clear();
  // While set, records are kept and not handed to the process-wide handler.
  void ExpectViolations(bool expect);

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_entries;
  bool m_expected = false;
};

}  // namespace sim
