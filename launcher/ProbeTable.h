#pragma once
// The requests the launcher sends to find a device: one row per device variant, each at the line
// speed that variant talks at. Every port is tried with row 0, then row 1.
#include <cstdint>

struct ProbeRow {
  uint32_t baud;
  uint32_t sendLength;   // bytes of the request (at most 7)
  uint32_t extraLength;  // bytes expected after the echo of the request
  int32_t bytes[7];      // the request, one byte value in each
  int32_t kind;          // the DeviceKind a passing row reports
};

constexpr int kProbeRows = 2;
extern const ProbeRow ProbeTable[kProbeRows];
