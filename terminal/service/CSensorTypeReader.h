#pragma once
// Reads the board's sensor type (memory word EE_SENSOR_TYPE) over the library link without a
// window of its own: the reply comes to this object, and Read waits for it in a local event loop
// (the link answers or gives up after its sends; a guard time-out bounds the wait all the same).
#include <cstdint>
#include <memory>

class CSensorTypeReader {
 public:
  // The result when the device does not answer.
  static constexpr int kNoAnswer = 239;

  // The word's value (0, 1, 2 or whatever the board holds) or kNoAnswer.
  int Read();

 private:
  class Target;
};
