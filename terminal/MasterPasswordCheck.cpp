/*
 * Hands the entry to a temporary CMasterPassword and answers that this build has one.
 */
#include "MasterPasswordCheck.h"

#include "CMasterPassword.h"

bool IsMasterPassword(const std::string& entry) { return CMasterPassword().Matches(entry); }

bool HasMasterPassword() { return true; }
