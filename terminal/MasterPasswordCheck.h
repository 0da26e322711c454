#pragma once
// Whether an entry of the password dialog is the master password. Tarvion's MasterPasswordCheck.cpp
// asks CMasterPassword; a build without a master password gives its own file that answers false.
#include <string>

bool IsMasterPassword(const std::string& entry);

// Whether the build has a master password at all: its commands are offered only where it does.
bool HasMasterPassword();
