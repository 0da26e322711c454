// The earlier build has no master password: only the password of ZYL.INI opens the offset setting.
#include "MasterPasswordCheck.h"

bool IsMasterPassword(const std::string&) { return false; }

bool HasMasterPassword() { return false; }
