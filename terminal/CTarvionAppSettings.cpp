// The application's registry handling: its settings key, the start-message setting read at start
// and written at the end, and the state the first live display starts from. A variant build
// replaces this file.
#include "CTarvionApp.h"
#include "registry/RegistryStore.h"
#include "ui/Resources.h"

namespace {
constexpr const char* kSection = "Param";
constexpr const char* kStartMessage = "StartMessage";
}  // namespace

void CTarvionApp::SetUpBuild() {}

void CTarvionApp::LoadRegistrySettings() {
  m_registryKey = "BRUNVELT Kelvast";
  const std::string key =
      plat::RegistryStore::AppKey(m_registryKey, plat::Resources::AppTitle().toStdString(), kSection);
  m_startMessage = static_cast<int>(plat::RegistryStore().GetDword(key, kStartMessage).value_or(0));
}

void CTarvionApp::PrepareLinkState() {
  m_skipReconnect = 1;
  m_firmwareRelease = 99;
}

int CTarvionApp::ExitInstance() {
  if (!m_registryKey.empty()) {
    const std::string key =
        plat::RegistryStore::AppKey(m_registryKey, plat::Resources::AppTitle().toStdString(), kSection);
    plat::RegistryStore().SetDword(key, kStartMessage, static_cast<uint32_t>(m_startMessage));
  }
  return 0;
}
