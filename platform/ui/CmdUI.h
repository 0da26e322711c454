#pragma once
// The state a command-update handler gives one command: enabled and checked. The frame applies
// it to every menu item and toolbar button of that command.
namespace plat {

class CmdUI {
 public:
  explicit CmdUI(int id, bool enabled = true, bool checked = false)
      : m_nID(id), m_enabled(enabled), m_checked(checked) {}

  const int m_nID;
  void Enable(bool enable = true) { m_enabled = enable; }
  void SetCheck(int check = 1) { m_checked = check != 0; }
  bool IsEnabled() const { return m_enabled; }
  bool IsChecked() const { return m_checked; }

 private:
  bool m_enabled;
  bool m_checked;
};

}  // namespace plat
