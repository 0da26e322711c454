#pragma once
// A simulated device as a byte-in, bytes-out state machine: the port feeds it what the program
// sent and sends back its answers, one per complete request frame.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

struct SimAnswer {
  std::vector<uint8_t> echo;   // the request as received
  std::vector<uint8_t> reply;  // empty when the device does not answer the request
};

class SimDevice {
 public:
  virtual ~SimDevice() = default;
  // Takes received bytes; appends an answer for every complete, valid frame among them. Bytes
  // that are no frame are skipped.
  virtual void Feed(const uint8_t* data, size_t size, std::vector<SimAnswer>& answers) = 0;
  // Forgets a partly received frame (the line speed changed, the port was reopened).
  virtual void ResetInput() = 0;
  // The only line speed at which the device understands the program.
  virtual uint32_t Baud() const = 0;
};

}  // namespace sim
