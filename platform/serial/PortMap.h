#pragma once
// Which device a COM name stands for.
//
// The port map is the folder named by KELVAST_PORTS, else ~/.config/kelvast/ports/ (under
// XDG_CONFIG_HOME when set). An entry "COMn" there (case does not matter) is a symlink to a device:
// /dev/ttyUSB0, /dev/serial/by-id/..., a pseudo-terminal slave. When the folder holds any COM entry
// it alone defines the machine's COM ports and nothing else is probed.
//
// Without entries, COMn is the n-th serial device of the machine (found with libserialport) in
// this order: the real UARTs among /dev/ttyS* (those with a UART type) by number, then ttyUSB*,
// then ttyACM*, then any other serial devices by name.
#include <string>
#include <vector>

namespace plat {

// The folder of the port map (it may not exist).
std::string PortMapFolder();
// n for "COMn", "COMn:" or "\\.\COMn" (any case, n >= 1), else 0.
int ParseComName(const std::string& name);
// The device path of COMn, or "" when there is none.
std::string ResolveComPort(int n);

enum class PortPresence { Present, Absent, Busy };
// Only terminals are ports (pseudo-terminals included). Present: the device opens as a terminal,
// or is a terminal denied to us. Busy: another user holds it. Absent: no device, or one that is
// no terminal (a regular file, a FIFO, /dev/null).
PortPresence QueryPortPresence(int n);
// The numbers of the present and busy ports from 1 to maxPort, ascending.
std::vector<int> ListComPorts(int maxPort = 255);

}  // namespace plat
