#pragma once
// Data exchange between a dialog's controls and its members, by control id, both ways. Loading
// (save = false) writes the members into the controls; saving reads and checks them. A field that
// does not parse, or fails its range check, shows the framework's message, puts the focus back on
// that control and stops the exchange: that member and the ones exchanged after it keep their
// values. DialogBase::UpdateData runs DoDataExchange and reports whether it went through.
#include <QString>
#include <functional>
#include <string>

namespace plat {

class DialogBase;

class DataExchange {
 public:
  DataExchange(DialogBase* dialog, bool saveAndValidate)
      : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  // Thrown by Fail; caught by UpdateData.
  struct Failure {};

  DialogBase* const m_pDlgWnd;
  const bool m_bSaveAndValidate;
  int m_idLastControl = 0;
  bool m_bEditLastControl = false;
  // Puts back the value the last exchanged member had before it was read, so a range check that
  // fails leaves that member as it was.
  std::function<void()> m_restoreLast;

  void PrepareCtrl(int id);
  void PrepareEditCtrl(int id);
  // Focus back on the last control (its text selected for an edit), then stop the exchange.
  [[noreturn]] void Fail();
};

// Text exchange: int and unsigned as "%d"/"%u", double as "%.15g", strings as they stand.
void DDX_Text(DataExchange& dx, int id, int& value);
void DDX_Text(DataExchange& dx, int id, unsigned& value);
void DDX_Text(DataExchange& dx, int id, double& value);
void DDX_Text(DataExchange& dx, int id, QString& value);
void DDX_Text(DataExchange& dx, int id, std::string& value);

// Range checks of the member just exchanged; they act only while saving.
void DDV_MinMaxInt(DataExchange& dx, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(DataExchange& dx, unsigned value, unsigned minVal, unsigned maxVal);
void DDV_MinMaxDouble(DataExchange& dx, double value, double minVal, double maxVal);
// While loading: limits the edit's length; while saving: refuses a longer text.
void DDV_MaxChars(DataExchange& dx, const QString& value, int maxChars);

}  // namespace plat
