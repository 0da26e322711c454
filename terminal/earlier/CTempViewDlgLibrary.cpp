// The live display's link half in the earlier build: the library link only. The opening asks the
// option word (52), whose reply sets the emergency-action and hold-status lists and asks the sensor
// type; from there on the replies chain as they do over the library link in every build (when the
// opening read failed, the calibration words ask word 52 again, so that no write carries a word 52
// that was never read). There are
// no link states and no link timer: timer 15 starts each polling batch, every failure offers Retry
// and Cancel, and closing drops whatever is still queued but leaves the library link open with RTS
// raised for the next dialog.
#include "ActivityLamp.h"
#include "CTempViewDlg.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "TempViewResources.h"
#include "WriteChecks.h"
#include "protocol/MemoryMap.h"
#include "ui/MessageBox.h"

namespace {
constexpr size_t kErrorSize = 200;
}  // namespace

CTempViewDlg::CTempViewDlg(QWidget* parent) : CLinkDialog(IDD, parent) {
  RegisterTempViewResources();
  SetReplyLamp(&m_lamp);
}

void CTempViewDlg::StartLink() {
  m_flagsOpening = true;
  SendRead(EE_FLAGS);
}

void CTempViewDlg::OnReplyArrived() {}

bool CTempViewDlg::ActionReplySetsGauge() const { return true; }

// This build has no direct link: nothing is ever written over it.
void CTempViewDlg::WriteDirectParameters() {}

void CTempViewDlg::OnTimer(int id) {
  if (m_ending || id != TIMER_POLL) return;
  KillTimer(TIMER_POLL);
  PollDevice();
}

void CTempViewDlg::OnLinkFailed() {
  m_lamp.SetValue(kLampRest);
  g_deviceLink.CancelPending();
  // A write whose words had begun to go out is cut: nothing more of it goes until Retry.
  if (m_writeInProgress && m_writeWordsSent) m_writeCut = true;
  MessageBeep(0);
  QString text = LanguageText("ERRORI", "s13", "", kErrorSize);
  if (m_writeInProgress) text += QLatin1Char('\n') + LanguageText("ERRORI", kWriteIncompleteKey, "", kErrorSize);
  if (MessageBox(text, QString(), plat::MB_RETRYCANCEL | plat::MB_ICONSTOP) == plat::IDRETRY) {
    // The adapter may have been pulled and put back: a port that hung up opens again first.
    ReopenLibraryLinkForRetry();
    if (!m_writeInProgress) {
      ReadSensorType();
    } else {
      // The whole write goes again at once, with the values the user asked for.
      RestartWrite();
      return;
    }
  } else {
    KillTimer(TIMER_POLL);
    m_result = -1;
    End(m_result);
  }
  m_writeButton.SetEnabled(true);
}

void CTempViewDlg::OnClose() {
  // A write on its way ends first, as it would have gone.
  FinishWriteOnTheWire(Closing::ByUser);
  g_deviceLink.CancelPending();
  KillTimer(TIMER_POLL);
  End(m_result);
}

void CTempViewDlg::OnDestroy() {
  // However the run ended (production mode ends it from a reply), nothing queued for it goes out.
  g_deviceLink.CancelPending();
}
