#pragma once
// Where the external temperature calibrator is connected. The setting lives in the user's
// settings store under the key kKey:
//   Port      text, the calibrator's serial port, "COMn" (n 1 to 255, any case)
//   Settings  text, its line settings "baud,parity,data bits,stop bits" (default "9600,N,8,1")
// Without a Port value no calibrator is set up. ZylS.ini is not involved.
#include <string>

namespace plat {
class CommControl;
}

class CalibratorPort {
 public:
  static constexpr char kKey[] = "HKCU\\Software\\BRUNVELT Kelvast\\KelvastT\\Calibrator";
  static constexpr char kPortValue[] = "Port";
  static constexpr char kSettingsValue[] = "Settings";
  static constexpr char kDefaultSettings[] = "9600,N,8,1";

  // The port number of a "COMn" text, 0 when the text names no port.
  static int PortNumber(const std::string& text);
  // Puts the stored port and line settings on a closed control and opens it. False when no port
  // is set up, the setting cannot be used or the port does not open; the control is then closed.
  static bool Open(plat::CommControl& control);
};
