#include "serial/PseudoTerminal.h"

namespace plat {
PseudoTerminal::PseudoTerminal() {}
PseudoTerminal::~PseudoTerminal() {}
uint32_t PseudoTerminal::SlaveBaud() const { return 0; }
void PseudoTerminal::CloseMaster() {}
bool PseudoTerminal::Write(const void*, size_t) { return false; }
size_t PseudoTerminal::Read(void*, size_t, int) { return 0; }
bool PseudoTerminal::LinkAsComPort(const std::string&, int) const { return false; }
}  // namespace plat
