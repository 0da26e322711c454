#pragma once
// A seam through which tests make port operations fail where a pseudo-terminal cannot. Each hook
// returns 0 to let the operation run, or the error number the operation fails with. Hooks run on
// the calling thread (reads also on the layer's own worker threads), so they must be thread-safe.
#include <cstdint>
#include <string>

namespace plat {

class SerialFaults {
 public:
  virtual ~SerialFaults() = default;
  // SerialPort::Open of COM port `com` (resolved to `device`).
  virtual uint32_t OnOpen(int com, const std::string& device) { (void)com; (void)device; return 0; }
  // SetCommState and SetupComm.
  virtual uint32_t OnSetup(int com) { (void)com; return 0; }
  // EscapeCommFunction (SETRTS, CLRRTS, SETDTR, ...).
  virtual uint32_t OnEscape(int com, uint32_t function) { (void)com; (void)function; return 0; }
  // ReadFile and WaitCommEvent, before they touch the line. A hook may also set lineErrors (CE_*
  // flags): ClearCommError reports them next, and an event wait with EV_ERR in its mask returns it.
  virtual uint32_t OnRead(int com, uint32_t& lineErrors) { (void)com; (void)lineErrors; return 0; }
};

// Installs the hooks for every port of the process; nullptr restores normal behaviour. The object
// must outlive its installation.
void SetSerialFaults(SerialFaults* faults);
SerialFaults* GetSerialFaults();

}  // namespace plat
