// Linked into every test program that drives a simulated device: a frame that breaks the wire
// rules fails the test that is running when the device receives it.
#include <gtest/gtest.h>

#include "simulator/SimWireLog.h"

namespace {

const bool kInstalled = [] {
  sim::SimWireLog::SetHandler([](const std::string& what) { ADD_FAILURE() << "device rejected a frame: " << what; });
  return true;
}();

}  // namespace
