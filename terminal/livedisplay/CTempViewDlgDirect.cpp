// The live display's link half in Tarvion: the link states that go from the library link to a
// Kelvast(T) over the direct link and back, the switch itself, the status polling of a Kelvast(T),
// the decoding of its replies and its writes, and the ways the dialog closes its links. A build
// without the direct link has a file of its own in place of this one.
#include <cmath>
#include <string>

#include "ActivityLamp.h"
#include "CDirectLink.h"
#include "CTarvionApp.h"
#include "CTempViewDlg.h"
#include "DirectBoardCheck.h"
#include "DirectExchange.h"
#include "LanguageText.h"
#include "LibraryLink.h"
#include "LinkGlobals.h"
#include "OtherBoardNotice.h"
#include "TarvionGlobals.h"
#include "TempViewIds.h"
#include "TempViewResources.h"
#include "WriteChecks.h"
#include "protocol/MemoryMap.h"
#include "protocol/SCommands.h"
#include "registry/RegistryStore.h"
#include "serial/CommTypes.h"
#include "serial/SerialPort.h"
#include "sync/TimeScale.h"
#include "ui/BusyCursor.h"
#include "ui/Resources.h"

namespace {

QString ErrorText(const char* key) { return LanguageText("ERRORI", key, "", 200); }

// The reply proper starts after the 7-byte echo and two bytes that are not examined.
constexpr int kReplyHeadLength = 9;

void DropReplyHead(CDirectLink& link) {
  for (int i = 0; i < kReplyHeadLength; ++i) link.RemoveHead();
}

uint16_t TakeWord(CDirectLink& link) {
  const unsigned high = link.RemoveHead();
  return static_cast<uint16_t>(high << 8 | link.RemoveHead());
}

}  // namespace

CTempViewDlg::CTempViewDlg(QWidget* parent)
    : CLinkDialog(IDD, parent),
      m_directLink(new CDirectLink, [](CDirectLink* link) { delete link; }),
      m_directCheck(new DirectBoardCheck, [](DirectBoardCheck* check) { delete check; }) {
  SetReplyLamp(&m_lamp);
  RegisterTempViewResources();
  RegisterTempViewWarnings();
}

void CTempViewDlg::StartLink() {
  theApp.m_linkState = LINK_OPEN_LIBRARY;
  m_firstStatusShown = 0;
  m_parametersPending = 1;
  SetTimer(TIMER_LINK, kLinkTickMs);
  if (theApp.m_startMessage != 1) ShowStartMessage();
}

void CTempViewDlg::OnReplyArrived() { theApp.m_linkState = LINK_LIBRARY_ACTIVE; }

bool CTempViewDlg::ActionReplySetsGauge() const { return false; }

void CTempViewDlg::ShowStartMessage() {
  const int text = g_languageIndex == 0 ? IDS_CONNECT_WARNING_ITA : IDS_CONNECT_WARNING_OTHER;
  if (MessageBox(plat::Resources::LoadString(text), QString(), plat::MB_OKCANCEL | plat::MB_ICONQUESTION) !=
      plat::IDCANCEL)
    return;
  theApp.m_startMessage = 1;
  plat::RegistryStore().SetDword(
      plat::RegistryStore::AppKey("BRUNVELT Kelvast", plat::Resources::AppTitle().toStdString(), "Param"),
      "StartMessage", 1);
}

void CTempViewDlg::OnTimer(int id) {
  if (m_ending) return;
  if (id == TIMER_LINK) {
    RunLinkState();
  } else if (id == TIMER_POLL && theApp.m_linkState == LINK_LIBRARY_ACTIVE) {
    KillTimer(TIMER_POLL);
    PollDevice();
  }
}

void CTempViewDlg::RunLinkState() {
  switch (theApp.m_linkState) {
    case LINK_OPEN_LIBRARY:
      if (theApp.m_skipReconnect) {
        // The start-up dialog has just opened the link.
        theApp.m_skipReconnect = 0;
      } else {
        KillTimer(TIMER_LINK);
        SwitchLink(LinkTarget::Library, true);
        SetTimer(TIMER_LINK, kLinkTickMs);
      }
      theApp.m_linkState = LINK_READ_TYPE;
      break;
    case LINK_READ_TYPE:
      KillTimer(TIMER_LINK);
      CloseDirect();
      ReadSensorType();
      break;
    case LINK_OPEN_DIRECT:
      KillTimer(TIMER_LINK);
      SwitchLink(LinkTarget::Direct);
      SetTimer(TIMER_LINK, kLinkTickMs);
      break;
    case LINK_LIBRARY_FAILED: theApp.m_linkState = LINK_OPEN_DIRECT; break;
    case LINK_DIRECT_FAILED:
      KillTimer(TIMER_LINK);
      MessageBeep(0);
      if (MessageBox(m_directWriteFailed ? ErrorText("s13") + QLatin1Char('\n') + ErrorText(kWriteIncompleteKey)
                                         : ErrorText("s13"),
                     QString(), plat::MB_RETRYCANCEL | plat::MB_ICONSTOP) == plat::IDRETRY) {
        // Nothing says the device that answers now is the one read: it is read again whole. A
        // write still to go out is the exception: its device check comes first, and the device is
        // read again after the write anyway.
        const bool writeWaiting = m_directWriteFailed || m_directWriteUnsent;
        m_firstStatusShown = 0;
        if (!writeWaiting) {
          m_parametersPending = 1;
          // A write's read-back that the failure cut off may come from another device now.
          m_directCheckPending = false;
        }
        theApp.m_linkState = LINK_DIRECT_ACTIVE;
        // The adapter may have been pulled and put back: a port that hung up opens again first,
        // with the device's wake-up time. A port that does not open or answer brings the box back.
        if (m_directLink->HasHungUp()) {
          plat::BusyCursor busy;
          CloseDirect();
          theApp.m_linkState = LINK_DIRECT_FAILED;
          SwitchToDirect();
        }
        // A write that did not reach the device whole goes again whole, to the device it was
        // read from only; a failure again brings the box back at the next tick.
        if (writeWaiting && theApp.m_linkState == LINK_DIRECT_ACTIVE && ConfirmDirectDevice()) {
          m_directWriteUnsent = false;
          m_directWriteFailed = !SendDirectWrite();
        }
        SetTimer(TIMER_LINK, kLinkTickMs);
      } else {
        theApp.m_linkState = LINK_OPEN_LIBRARY;
        End(m_result);
      }
      break;
    case LINK_LIBRARY_ACTIVE: KillTimer(TIMER_LINK); break;
    case LINK_DIRECT_ACTIVE: PollDirect(); break;
    default: break;
  }
}

void CTempViewDlg::SwitchLink(LinkTarget target, bool waitForRts) {
  BeginWaitCursor();
  // Replies already posted are handled before the links change under them.
  PumpWaitingMessages();
  if (target == LinkTarget::Library) {
    // The reopening drops whatever was still queued; the sensor type is asked by the next state.
    ReopenLibraryLink(waitForRts);
  } else if (theApp.m_linkState != LINK_DIRECT_ACTIVE) {
    SwitchToDirect();
  }
  EndWaitCursor();
}

void CTempViewDlg::OnLinkFailed() {
  m_lamp.SetValue(kLampRest);
  g_deviceLink.CancelPending();
  if (theApp.m_linkState == LINK_READ_TYPE) {
    // No Kelvast(D) answers: the direct link is tried next.
    theApp.m_linkState = LINK_LIBRARY_FAILED;
    SetTimer(TIMER_LINK, kLinkTickMs);
    return;
  }
  // A write whose words had begun to go out is cut: nothing more of it goes until Retry.
  if (m_writeInProgress && m_writeWordsSent) m_writeCut = true;
  MessageBeep(0);
  QString text = ErrorText("s13");
  if (m_writeInProgress) text += QLatin1Char('\n') + ErrorText(kWriteIncompleteKey);
  if (MessageBox(text, QString(), plat::MB_RETRYCANCEL | plat::MB_ICONSTOP) == plat::IDRETRY) {
    // The adapter may have been pulled and put back: a port that hung up opens again first.
    ReopenLibraryLinkForRetry();
    theApp.m_linkState = LINK_LIBRARY_ACTIVE;
    if (!m_writeInProgress) {
      ReadSensorType();
    } else {
      // Nothing else is queued and the polling is stopped during a write: the whole write goes
      // again at once, with the values the user asked for.
      RestartWrite();
      return;
    }
  } else {
    KillTimer(TIMER_POLL);
    m_result = -1;
    End(m_result);
    theApp.m_linkState = LINK_LIBRARY_FAILED;
  }
  m_writeButton.SetEnabled(true);
}

void CTempViewDlg::OnClose() {
  // A write on its way ends first, as it would have gone.
  FinishWriteOnTheWire(Closing::ByUser);
  g_deviceLink.CancelPending();
  SwitchLink(LinkTarget::Library, false);
  theApp.m_linkState = LINK_OPEN_LIBRARY;
  CloseDirect();
  KillTimer(TIMER_POLL);
  End(m_result);
}

void CTempViewDlg::OnDestroy() { PostNcDestroy(); }

void CTempViewDlg::PostNcDestroy() {
  // Nothing queued for this dialog may be sent once the link opens again.
  g_deviceLink.CancelPending();
  CloseDirect();
  g_serialLink.DisattivaComunicazione();
}

bool CTempViewDlg::DirectIsOpen() const { return m_directLink->GetPort().IsOpen(); }

void CTempViewDlg::CloseDirect() { m_directLink->Close(); }

void CTempViewDlg::SwitchToDirect() {
  // The direct link uses the library link's port.
  g_serialLink.DisattivaComunicazione();
  m_directLink->SetPortName("COM" + std::to_string(g_comPort));
  // A port that does not open leaves the state as it is: the switch is tried again at the next tick.
  if (!m_directLink->Open(kDirectBaud)) return;
  if (plat::SerialPort* port = m_directLink->GetPort().GetHandle()) port->EscapeCommFunction(plat::SETRTS);
  plat::SleepScaledMs(kDirectWakeMs);
  m_directLink->GetPort().PurgeBuffers();
  m_directLink->Send(SCMD_STATUS, 0, 0);
  const bool answered =
      m_directLink->Receive(kDirectReceiveMs, kDirectReceiveBudget) == CDirectLink::kReceiveComplete;
  theApp.m_linkState = answered ? LINK_DIRECT_ACTIVE : LINK_DIRECT_FAILED;
}

void CTempViewDlg::PollDirect() {
  if (!DirectIsOpen()) return;
  if (DirectStatusExchange(*m_directLink))
    DecodeDirectStatus();
  else
    theApp.m_linkState = LINK_DIRECT_FAILED;
  if (!m_parametersPending) return;
  bool allRead = true;
  // The sensor and output type bytes last: they are kept for the device check of a write, not
  // shown (the status flags show them).
  for (uint16_t address : {SADDR_THRESHOLD_MAX, SADDR_THRESHOLD_MIN, SADDR_SERIAL, SADDR_LOT, SADDR_FIRMWARE,
                           SADDR_SENSOR_TYPE}) {
    if (DirectReadExchange(*m_directLink, address)) {
      StoreDirectParam(address);
    } else {
      theApp.m_linkState = LINK_DIRECT_FAILED;
      allRead = false;
    }
  }
  // A value that did not arrive is asked again at the next poll.
  if (allRead) m_parametersPending = 0;
  if (m_directCheckPending && !m_parametersPending && m_firstStatusShown) CheckDirectReadBack();
}

void CTempViewDlg::CheckDirectReadBack() {
  m_directCheckPending = false;
  // The status flags mirror the three setting bytes; the thresholds were read whole.
  QStringList notKept;
  if (((m_directFlags & SFLAG_ACTION) != 0) != (m_directBytes[0] != 0)) notKept += SettingName("VIS_TEMP", "S18");
  if (((m_directFlags & SFLAG_EMERGENCY) != 0) != (m_directBytes[1] != 0)) notKept += SettingName("VIS_TEMP", "s28");
  if (((m_directFlags & SFLAG_HOLD) != 0) != (m_directBytes[2] != 0)) notKept += SettingName("VIS_TEMP", "S31");
  if (m_directHeldMax != m_directMax) notKept += SettingName("VIS_TEMP", "S22");
  if (m_directHeldMin != m_directMin) notKept += SettingName("VIS_TEMP", "S23");
  if (notKept.isEmpty()) return;
  // The polling waits while the user reads what the device holds instead.
  KillTimer(TIMER_LINK);
  MessageBox(NotKeptText(notKept), ErrorText("s9"), plat::MB_ICONEXCLAMATION);
  if (!m_ending) SetTimer(TIMER_LINK, kLinkTickMs);
}

void CTempViewDlg::DecodeDirectStatus() {
  StepActivityLamp(m_lamp);
  CDirectLink& link = *m_directLink;
  DropReplyHead(link);
  if (link.GetReceiveCount() > 2) {
    const uint16_t value = TakeWord(link);
    m_value.SetCaption(QString::number(value));
    m_gauge.SetValue(value);
  }
  if (link.GetReceiveCount() == 0) return;
  const uint8_t flags = link.RemoveHead();

  auto setLabel = [this](int id, const QString& text) {
    CLabelControl label;
    label.Attach(GetControl(id));
    label.SetCaption(text);
  };
  setLabel(IDC_TV_ALARM, PolledText(flags & SFLAG_ALARM ? "S14" : "S15"));
  const bool resistive = flags & SFLAG_RESISTIVE;
  setLabel(IDC_TV_SENSOR, PolledText(resistive ? "S6" : "S7"));
  m_sensorType = static_cast<int16_t>(resistive ? FAMILY_RESISTIVE : FAMILY_TC_K);
  SetGaugeRange(false);
  setLabel(IDC_TV_OUTPUT, PolledText(flags & SFLAG_OUTPUT ? "S9" : "S10"));

  m_directFlags = flags;
  // A status of another sensor or output kind comes from another device: it is read whole, as
  // after a Retry, so that the window never shows one device's values beside another's kind. A
  // write still to go out keeps its own device check instead.
  constexpr uint8_t kKindFlags = SFLAG_RESISTIVE | SFLAG_OUTPUT;
  if (m_firstStatusShown && (flags & kKindFlags) != (m_directKindFlags & kKindFlags) && !m_directWriteFailed &&
      !m_directWriteUnsent) {
    m_firstStatusShown = 0;
    m_parametersPending = 1;
    m_directCheckPending = false;
  }
  if (m_firstStatusShown) return;
  m_directKindFlags = flags;
  m_directCheck->RecordFlags(flags);
  // The entries by their place in the lists (action: S20 then S19; emergency: s29 then s30), so
  // that the device's own settings are shown whatever texts the language file holds.
  Combo(IDC_TV_ACTION).SetCurSel(flags & SFLAG_ACTION ? 0 : 1);
  Combo(IDC_TV_EMERGENCY).SetCurSel(flags & SFLAG_EMERGENCY ? 1 : 0);
  Combo(IDC_TV_HOLD).SetCurSel(flags & SFLAG_HOLD ? 1 : 0);
  m_firstStatusShown = 1;
}

void CTempViewDlg::StoreDirectParam(uint16_t address) {
  StepActivityLamp(m_lamp);
  CDirectLink& link = *m_directLink;
  DropReplyHead(link);
  if (link.GetReceiveCount() > 1) {
    const uint16_t value = TakeWord(link);
    auto setLabel = [this](int id, uint16_t v) {
      CLabelControl label;
      label.Attach(GetControl(id));
      label.SetCaption(QString::number(v));
    };
    switch (address) {
      case SADDR_THRESHOLD_MAX:
        m_max = m_directHeldMax = value;
        m_directCheck->Record(DirectBoardCheck::kMax, value);
        break;
      case SADDR_THRESHOLD_MIN:
        m_min = m_directHeldMin = value;
        m_directCheck->Record(DirectBoardCheck::kMin, value);
        break;
      case SADDR_FIRMWARE: theApp.m_firmwareRelease = value / 256; break;
      case SADDR_SERIAL:
        setLabel(IDC_TV_SERIAL, value);
        m_directCheck->Record(DirectBoardCheck::kSerial, value);
        break;
      case SADDR_LOT:
        setLabel(IDC_TV_LOT, value);
        m_directCheck->Record(DirectBoardCheck::kLot, value);
        break;
      case SADDR_SENSOR_TYPE: m_directCheck->Record(DirectBoardCheck::kSensorOutput, value); break;
      default: break;
    }
  }
  UpdateData(false);
}

bool CTempViewDlg::WriteDirectByte(uint16_t address, uint8_t value) {
  if (DirectWriteByte(*m_directLink, address, value)) return true;
  theApp.m_linkState = LINK_DIRECT_FAILED;
  return false;
}

bool CTempViewDlg::WriteDirectWord(uint16_t address, uint16_t value) {
  if (DirectWriteWord(*m_directLink, address, value)) return true;
  theApp.m_linkState = LINK_DIRECT_FAILED;
  return false;
}

void CTempViewDlg::WriteDirectParameters() {
  // Every byte of the write goes out: the lists and the entries must show what the device holds
  // before the user's changes, or a value never read would reach it.
  if (m_parametersPending || !m_firstStatusShown) {
    MessageBox(ErrorText(kNotReadKey), ErrorText("s9"), plat::MB_ICONEXCLAMATION);
    return;
  }
  if (!UpdateData(true)) return;
  // The device holds its thresholds as unsigned 16-bit numbers (the entries are taken whole):
  // anything else is refused before a byte goes out.
  auto fits = [](double value) {
    const double whole = std::trunc(value);
    return std::isfinite(whole) && whole >= 0 && whole <= 65535;
  };
  if (!fits(m_max) || !fits(m_min)) {
    MessageBox(ErrorText(kDirectRangeKey), ErrorText("s9"), plat::MB_ICONEXCLAMATION);
    return;
  }
  const auto max = static_cast<uint16_t>(std::trunc(m_max));
  auto min = static_cast<uint16_t>(std::trunc(m_min));
  if (max < min) {
    const int text = g_languageIndex == 0 ? IDS_LIMITS_WARNING_ITA : IDS_LIMITS_WARNING_OTHER;
    MessageBox(plat::Resources::LoadString(text), QString(), plat::MB_ICONINFORMATION);
    min = max;
    m_min = m_max;
    UpdateData(false);
  }
  m_directBytes[0] = Combo(IDC_TV_ACTION).GetCurSel() == 0 ? 1 : 0;
  m_directBytes[1] = Combo(IDC_TV_EMERGENCY).GetCurSel() == 1 ? 1 : 0;
  m_directBytes[2] = Combo(IDC_TV_HOLD).GetCurSel() == 1 ? 1 : 0;
  m_directMax = max;
  m_directMin = min;
  m_directWriteUnsent = false;
  if (!ConfirmDirectDevice()) return;
  // A failed exchange leaves the link state at 4 and nothing more is sent; the next tick of the
  // link timer asks the user, and Retry sends the whole write again.
  m_directWriteFailed = !SendDirectWrite();
}

bool CTempViewDlg::ConfirmDirectDevice() {
  DirectBoardCheck::Values carried{};
  carried[DirectBoardCheck::kAction] = m_directBytes[0];
  carried[DirectBoardCheck::kEmergency] = m_directBytes[1];
  carried[DirectBoardCheck::kHold] = m_directBytes[2];
  carried[DirectBoardCheck::kMax] = m_directMax;
  carried[DirectBoardCheck::kMin] = m_directMin;
  switch (m_directCheck->Confirm(*m_directLink, carried)) {
    case DirectBoardCheck::Outcome::kSame: return true;
    case DirectBoardCheck::Outcome::kNoAnswer:
      // Nothing more of the write went out; the next tick asks the user, and Retry checks the
      // device again before the write goes.
      theApp.m_linkState = LINK_DIRECT_FAILED;
      if (!m_directWriteFailed) m_directWriteUnsent = true;
      return false;
    case DirectBoardCheck::Outcome::kOther: break;
  }
  // Another device: none of the values typed or read for the first one goes to it. It is read
  // whole at the next polls, and its own values are shown.
  m_directWriteFailed = false;
  m_directWriteUnsent = false;
  m_directCheckPending = false;
  m_directCheck->Clear();
  m_firstStatusShown = 0;
  m_parametersPending = 1;
  KillTimer(TIMER_LINK);
  const QStringList notWritten{SettingName("VIS_TEMP", "S22"), SettingName("VIS_TEMP", "S23"),
                               SettingName("VIS_TEMP", "S18"), SettingName("VIS_TEMP", "s28"),
                               SettingName("VIS_TEMP", "S31")};
  TellOtherBoard(*this, notWritten.join(QStringLiteral(", ")));
  if (!m_ending) SetTimer(TIMER_LINK, kLinkTickMs);
  return false;
}

bool CTempViewDlg::SendDirectWrite() {
  plat::ProgressCtrl progress = Progress(IDC_TV_PROGRESS);
  progress.SetRange(0, 5);
  progress.SetPos(0);
  const bool whole = WriteDirectByte(SADDR_ACTION, m_directBytes[0]) && (progress.SetPos(1), true) &&
                     WriteDirectByte(SADDR_EMERGENCY, m_directBytes[1]) && (progress.SetPos(2), true) &&
                     WriteDirectByte(SADDR_HOLD, m_directBytes[2]) && (progress.SetPos(3), true) &&
                     WriteDirectWord(SADDR_THRESHOLD_MAX, m_directMax) && (progress.SetPos(4), true) &&
                     WriteDirectWord(SADDR_THRESHOLD_MIN, m_directMin);
  if (whole) {
    progress.SetPos(5);
    plat::SleepScaledMs(kDirectSettleMs);
    // The next status polls show what the device holds now, and that is compared with the write.
    m_firstStatusShown = 0;
    m_parametersPending = 1;
    m_directCheckPending = true;
  }
  progress.SetPos(0);
  return whole;
}
