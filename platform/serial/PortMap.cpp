#include "serial/PortMap.h"

namespace plat {
std::string PortMapFolder() { return ""; }
int ParseComName(const std::string&) { return 0; }
std::string ResolveComPort(int) { return ""; }
PortPresence QueryPortPresence(int) { return PortPresence::Absent; }
std::vector<int> ListComPorts(int) { return {}; }
}  // namespace plat
