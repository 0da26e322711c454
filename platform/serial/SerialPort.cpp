#include "serial/SerialPort.h"

#include "serial/SerialErrors.h"
#include "sync/Event.h"

namespace plat {

struct SerialPort::Impl {
  std::string device;
};
struct SerialOverlapped::State {};

SerialPort::SerialPort() : m(std::make_unique<Impl>()) {}
SerialPort::~SerialPort() = default;
uint32_t SerialPort::Open(const std::string&, bool, std::unique_ptr<SerialPort>&) { return ERROR_FILE_NOT_FOUND; }
uint32_t SerialPort::Close() { return 0; }
bool SerialPort::IsOverlapped() const { return false; }
uint32_t SerialPort::GetCommState(Dcb&) const { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::SetCommState(const Dcb&) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::GetCommTimeouts(CommTimeouts&) const { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::SetCommTimeouts(const CommTimeouts&) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::SetupComm(uint32_t, uint32_t) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::GetDefaultConfig(Dcb& dcb) const { dcb = Dcb(); return 0; }
uint32_t SerialPort::SetCommMask(uint32_t) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::GetCommMask(uint32_t&) const { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::WaitCommEvent(uint32_t*, SerialOverlapped*) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::ReadFile(void*, uint32_t, uint32_t*, SerialOverlapped*) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::WriteFile(const void*, uint32_t, uint32_t*, SerialOverlapped*) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::GetOverlappedResult(SerialOverlapped*, uint32_t*, bool) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::CancelIo() { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::PurgeComm(uint32_t) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::ClearCommError(uint32_t*, ComStat*) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::EscapeCommFunction(uint32_t) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::GetCommModemStatus(uint32_t*) { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::SetCommBreak() { return ERROR_INVALID_FUNCTION; }
uint32_t SerialPort::ClearCommBreak() { return ERROR_INVALID_FUNCTION; }
const std::string& SerialPort::DevicePath() const { return m->device; }

}  // namespace plat
