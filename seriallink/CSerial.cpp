#include "CSerial.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "serial/SerialErrors.h"
#include "serial/SerialPort.h"
#include "sync/Event.h"

namespace {
constexpr uint32_t kMaxChunk = 130;
constexpr uint32_t kPurgeAll =
    plat::PURGE_TXABORT | plat::PURGE_RXABORT | plat::PURGE_TXCLEAR | plat::PURGE_RXCLEAR;
constexpr unsigned long kTerminalTimeoutMs = 10000;
constexpr unsigned long kVersion = 0x00090009;
// Pause after each write before its completion is looked at.
constexpr auto kSendPause = std::chrono::milliseconds(16);
// Breathing time after a port wait that failed or brought nothing, so a broken line never spins.
constexpr auto kFaultBackoff = std::chrono::milliseconds(50);

// Named from the starting thread, so the names are there as soon as activation returns.
void NameThread(std::thread& t, const char* name) { pthread_setname_np(t.native_handle(), name); }
}  // namespace

CSerial::CSerial()
    : m_ovWrite(std::make_unique<plat::SerialOverlapped>()),
      m_ovRead(std::make_unique<plat::SerialOverlapped>()),
      m_closeEvent(std::make_unique<plat::Event>(true, false)) {
  m_timeouts.ReadIntervalTimeout = plat::MAXDWORD;
  m_timeouts.ReadTotalTimeoutMultiplier = 0;
  m_timeouts.ReadTotalTimeoutConstant = 1000;
  m_timeouts.WriteTotalTimeoutMultiplier = 9600;  // recomputed from the baud rate at activation
  m_timeouts.WriteTotalTimeoutConstant = 0;
}

CSerial::~CSerial() {
  if (IsActive()) DisattivaComunicazione();
  StopThreads();
  m_hCom.reset();
  std::lock_guard lk(m_listLock);
  FreeChain();
}

// ---- activation --------------------------------------------------------------------------------

int CSerial::AttivaComunicazione(unsigned int port, int mode, cb callback) {
  SettaPorta(port);
  return AttivaComunicazione(mode, callback);
}
int CSerial::AttivaComunicazione(unsigned int port, unsigned long baud, int mode, cb callback) {
  SettaPorta(port);
  SettaBaud(baud);
  return AttivaComunicazione(mode, callback);
}
int CSerial::AttivaComunicazione(unsigned int port, unsigned long baud, int parity, int mode,
                                 cb callback) {
  SettaPorta(port);
  SettaBaud(baud);
  SettaParity(parity);
  return AttivaComunicazione(mode, callback);
}
int CSerial::AttivaComunicazione(unsigned int port, unsigned long baud, int parity,
                                 unsigned char bits, int mode, cb callback) {
  SettaPorta(port);
  SettaBaud(baud);
  SettaParity(parity);
  SettaBitPerByte(bits);
  return AttivaComunicazione(mode, callback);
}
int CSerial::AttivaComunicazione(unsigned long baud, int mode, cb callback) {
  SettaBaud(baud);
  return AttivaComunicazione(mode, callback);
}
int CSerial::AttivaComunicazione(unsigned long baud, int parity, int mode, cb callback) {
  SettaBaud(baud);
  SettaParity(parity);
  return AttivaComunicazione(mode, callback);
}
int CSerial::AttivaComunicazione(unsigned long baud, int parity, unsigned char bits, int mode,
                                 cb callback) {
  SettaBaud(baud);
  SettaParity(parity);
  SettaBitPerByte(bits);
  return AttivaComunicazione(mode, callback);
}
int CSerial::AttivaComunicazione(int parity, int mode, cb callback) {
  SettaParity(parity);
  return AttivaComunicazione(mode, callback);
}
int CSerial::AttivaComunicazione(int parity, unsigned char bits, int mode, cb callback) {
  SettaParity(parity);
  SettaBitPerByte(bits);
  return AttivaComunicazione(mode, callback);
}
int CSerial::AttivaComunicazione(unsigned char bits, int mode, cb callback) {
  SettaBitPerByte(bits);
  return AttivaComunicazione(mode, callback);
}

int CSerial::AttivaComunicazione(int mode, cb callback) {
  if (IsActive() || m_writer.joinable() || m_reader.joinable()) return SER_ERR_APERTURA;
  m_hCom.reset();  // a port left open by a failed close

  char name[32];
  std::snprintf(name, sizeof name, "COM%u", m_port);
  std::unique_ptr<plat::SerialPort> port;
  if (plat::SerialPort::Open(name, true, port) != plat::ERROR_SUCCESS || !port)
    return SER_ERR_APERTURA;

  m_ovWriteEvent = std::make_unique<plat::Event>(true, false);
  m_ovReadEvent = std::make_unique<plat::Event>(true, false);
  m_ovWrite->hEvent = m_ovWriteEvent.get();
  m_ovRead->hEvent = m_ovReadEvent.get();

  port->SetCommMask(plat::EV_RXCHAR);
  port->SetupComm(m_inQueueSize, m_outQueueSize);
  port->PurgeComm(kPurgeAll);
  m_timeouts.ReadIntervalTimeout = plat::MAXDWORD;
  m_timeouts.ReadTotalTimeoutMultiplier = 0;
  m_timeouts.ReadTotalTimeoutConstant = 1000;
  m_timeouts.WriteTotalTimeoutMultiplier = m_baud ? static_cast<uint32_t>(19200 / m_baud) : 0;
  m_timeouts.WriteTotalTimeoutConstant = 0;
  port->SetCommTimeouts(m_timeouts);

  m_hCom = std::move(port);
  if (SettaComunicazione() != SER_OK) {
    m_hCom.reset();
    return SER_ERR_IMPOSTAZIONI;
  }

  {
    std::lock_guard lk(m_listLock);
    if (mode == MODO_TERMINALE) {
      m_terminalCallback = callback;
      m_terminalMode = true;
    } else {
      m_terminalMode = false;
    }
    m_running = true;
    m_hungUp = false;
    m_replyArrived = false;
    m_noReplyYet = true;
    m_writerBetweenSends = true;
    m_writerIdle = false;
    m_readerWaiting = false;
    m_delivering = false;
    m_writerFinishing = false;
    m_awaitingFinish = false;
    m_sendStarting = false;
    m_replyState = STATO_INIZIO;
    m_stateSerial = m_messageSerial;
    m_writerRunning = true;
    m_readerRunning = true;
  }
  m_closeEvent->Reset();
  m_writer = std::thread(&CSerial::ThreadInvio, this);
  m_reader = std::thread(&CSerial::ThreadRicezione, this);
  NameThread(m_writer, "lintrax-tx");
  NameThread(m_reader, "lintrax-rx");
  return SER_OK;
}

int CSerial::SettaComunicazione() {
  if (!m_hCom) return SER_ERR_IMPOSTAZIONI;
  plat::Dcb dcb;
  if (m_hCom->GetCommState(dcb) != plat::ERROR_SUCCESS) return SER_ERR_IMPOSTAZIONI;
  dcb.BaudRate = static_cast<uint32_t>(m_baud);
  dcb.ByteSize = m_bits;
  dcb.Parity = static_cast<uint8_t>(m_parity & 0xFF);
  dcb.fBinary = true;
  dcb.fParity = true;
  dcb.fOutxCtsFlow = false;
  dcb.fOutxDsrFlow = false;
  dcb.fDtrControl = plat::DTR_CONTROL_DISABLE;
  dcb.fRtsControl = plat::RTS_CONTROL_DISABLE;
  dcb.fDsrSensitivity = false;
  dcb.fTXContinueOnXoff = true;
  dcb.fOutX = false;
  dcb.fInX = false;
  dcb.XonLim = 100;
  dcb.XoffLim = 100;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  if (m_hCom->SetCommState(dcb) != plat::ERROR_SUCCESS) return SER_ERR_IMPOSTAZIONI;
  return SER_OK;
}

void CSerial::ResettaInfo() {
  m_baud = 38400;
  m_parity = 0;
  m_bits = 8;
  m_port = 1;
  if (!IsActive()) {
    StopThreads();
    m_hCom.reset();
  }
  m_inQueueSize = 4096;
  m_outQueueSize = 1024;
  m_timeouts.ReadIntervalTimeout = plat::MAXDWORD;
  m_timeouts.ReadTotalTimeoutMultiplier = 0;
  m_timeouts.ReadTotalTimeoutConstant = 1000;
  m_timeouts.WriteTotalTimeoutConstant = 0;
}

void CSerial::StopThreads() {
  {
    std::lock_guard lk(m_listLock);
    m_running = false;
  }
  m_changed.notify_all();
  m_closeEvent->Set();
  if (m_writer.joinable()) m_writer.join();
  if (m_reader.joinable()) m_reader.join();
}

int CSerial::DisattivaComunicazione() {
  if (!m_hCom) {
    StopThreads();
    return SER_ERR_MASCHERA;
  }
  {
    std::lock_guard lk(m_listLock);
    m_running = false;
  }
  m_changed.notify_all();
  // Clearing the mask ends the reader's event wait; the close event ends every other port wait.
  const uint32_t maskError = m_hCom->SetCommMask(0);
  StopThreads();
  if (maskError != plat::ERROR_SUCCESS) return SER_ERR_MASCHERA;
  if (m_hCom->PurgeComm(kPurgeAll) != plat::ERROR_SUCCESS) return SER_ERR_PURGE;
  if (m_hCom->EscapeCommFunction(plat::CLRDTR) != plat::ERROR_SUCCESS) return SER_ERR_DTR;
  if (m_hCom->Close() != plat::ERROR_SUCCESS) return SER_ERR_CHIUSURA;
  m_hCom.reset();
  return SER_OK;
}

void CSerial::SettaBaud(unsigned long baud) { m_baud = baud; }
void CSerial::SettaPorta(unsigned int port) { m_port = port; }
void CSerial::SettaParity(int parity) { m_parity = parity; }
void CSerial::SettaBitPerByte(unsigned char bits) { m_bits = bits; }

unsigned long CSerial::RecuperaVersione() { return kVersion; }

plat::SerialPort* CSerial::retHandleCommDevice() { return m_hCom.get(); }

bool CSerial::IsActive() const {
  std::lock_guard lk(m_listLock);
  return m_running;
}

bool CSerial::HasHungUp() const {
  std::lock_guard lk(m_listLock);
  return m_running && m_hungUp;
}

// ---- the send list (m_listLock held by the caller) ---------------------------------------------

namespace {
void FillNode(SPEDIZIONE* node, const char* data, unsigned int len, unsigned long timeout,
              unsigned int executions, cb callback) {
  len = std::min(len, SPEDIZIONE_MAX_DATI);
  if (len) std::memcpy(node->data, data, len);
  node->len = len;
  node->timeout = static_cast<uint32_t>(timeout);
  node->executions = static_cast<int32_t>(executions);
  node->callback = callback;
  node->pending = 1;
}
}  // namespace

int CSerial::InserisciInLista(char* data, unsigned int len, unsigned long timeout,
                              unsigned int executions, cb callback) {
  if (!m_head) {
    m_head = new SPEDIZIONE();
    FillNode(m_head, data, len, timeout, executions, callback);
    m_head->next = nullptr;
    m_currentIndex = 0;
    m_count = 1;
    return SER_OK;
  }
  // A retired node up to the current one takes the message in place.
  SPEDIZIONE* before = nullptr;
  SPEDIZIONE* node = m_head;
  for (int i = 0; i < m_currentIndex && node; ++i) {
    if (!node->pending) {
      FillNode(node, data, len, timeout, executions, callback);
      return SER_OK;
    }
    before = node;
    node = node->next;
  }
  if (node && !node->pending) {
    FillNode(node, data, len, timeout, executions, callback);
    return SER_OK;
  }
  // All pending: link in just before the current message, which moves one index on. The new
  // message thus comes last in the cyclic order that starts at the current one.
  auto* fresh = new SPEDIZIONE();
  FillNode(fresh, data, len, timeout, executions, callback);
  fresh->next = node;
  if (before)
    before->next = fresh;
  else
    m_head = fresh;
  ++m_currentIndex;
  ++m_count;
  return SER_OK;
}

SPEDIZIONE* CSerial::NodeAt(int index) const {
  if (index < 0) return nullptr;
  SPEDIZIONE* node = m_head;
  for (int i = 0; node && i < index; ++i) node = node->next;
  return node;
}

void CSerial::FreeChain() {
  if (m_head) SvuotaLista(m_head);
  m_head = nullptr;
  m_currentIndex = -1;
  m_count = 0;
}

SPEDIZIONE* CSerial::CurrentPending() {
  if (!m_head || m_count <= 0) return nullptr;
  if (m_currentIndex < 0 || m_currentIndex >= m_count) m_currentIndex = 0;
  const int start = m_currentIndex;
  SPEDIZIONE* node = NodeAt(m_currentIndex);
  for (;;) {
    if (node && node->pending) return node;
    if (node && node->next) {
      node = node->next;
      ++m_currentIndex;
    } else {
      node = m_head;
      m_currentIndex = 0;
    }
    if (m_currentIndex == start) break;
  }
  FreeChain();
  return nullptr;
}

int CSerial::RecuperaElemento(SPEDIZIONE* copy) {
  SPEDIZIONE* node = CurrentPending();
  if (!node) return SER_LISTA_VUOTA;
  std::memcpy(copy->data, node->data, node->len);
  copy->len = node->len;
  copy->callback = node->callback;
  copy->executions = node->executions;
  copy->timeout = node->timeout;
  copy->pending = node->pending;
  copy->next = nullptr;
  return SER_OK;
}

int CSerial::RiduciEsecuzioni() {
  SPEDIZIONE* node = CurrentPending();
  if (!node) return SER_LISTA_VUOTA;
  if (node->executions > 0) --node->executions;
  return SER_OK;
}

int CSerial::EliminaElemento() {
  SPEDIZIONE* node = NodeAt(m_currentIndex);
  if (!node) return SER_ELEMENTO_ASSENTE;
  node->pending = 0;
  m_currentIndex = (m_currentIndex + 1 >= m_count) ? 0 : m_currentIndex + 1;
  for (SPEDIZIONE* n = m_head; n; n = n->next)
    if (n->pending) return SER_OK;
  FreeChain();
  return SER_LISTA_VUOTA;
}

void CSerial::SvuotaLista(SPEDIZIONE* node) {
  while (node) {
    SPEDIZIONE* next = node->next;
    delete node;
    --m_count;
    node = next;
  }
}

// ---- callers' operations -----------------------------------------------------------------------

int CSerial::InviaMessaggio(char* data, unsigned int len, unsigned long timeout,
                            unsigned int executions, cb callback) {
  if (len > SPEDIZIONE_MAX_DATI || (len && !data)) return 0;
  {
    std::lock_guard lk(m_listLock);
    InserisciInLista(data, len, timeout, executions, callback);
  }
  m_changed.notify_all();
  return SER_OK;
}

int CSerial::InviaTerminale(char* data, unsigned int len) {
  if (len > SPEDIZIONE_MAX_DATI || (len && !data)) return 0;
  {
    std::lock_guard lk(m_listLock);
    if (!m_terminalMode) return SER_NO_TERMINALE;
    InserisciInLista(data, len, kTerminalTimeoutMs, 1, m_terminalCallback);
  }
  m_changed.notify_all();
  return SER_OK;
}

void CSerial::InsON() {
  std::unique_lock lk(m_listLock);
  m_pausa = true;
  m_changed.notify_all();
  m_changed.wait(lk, [&] { return m_writerBetweenSends || !m_writerRunning; });
}

void CSerial::InsOFF() {
  {
    std::lock_guard lk(m_listLock);
    m_pausa = false;
  }
  m_changed.notify_all();
}

int CSerial::EliminaMessaggiPendenti() {
  std::unique_lock lk(m_listLock);
  m_deliveryEnabled = false;
  m_changed.notify_all();
  // The writer retires what it is sending without a final call; both threads then hold still. A
  // reader that waits for a message to be retired holds still too: with delivery off, a message
  // that was never sent is not taken up by the writer, so that wait ends only with the chain.
  m_changed.wait(lk, [&] {
    return (m_readerWaiting || m_awaitingFinish || !m_readerRunning) &&
           (m_writerIdle || m_writerBetweenSends || !m_writerRunning);
  });
  FreeChain();
  ++m_messageSerial;
  // The reply that completed belonged to a removed message: the reader goes back to its port.
  m_awaitingFinish = false;
  m_replyArrived = false;
  m_deliveryEnabled = true;
  m_changed.notify_all();
  return 0;
}

// ---- port operations of the threads ------------------------------------------------------------

uint32_t CSerial::CompleteOverlapped(plat::SerialOverlapped* ov, plat::Event* ovEvent,
                                     uint32_t result, uint32_t* done) {
  if (result != plat::ERROR_IO_PENDING) return result;
  const uint32_t which = plat::Event::WaitAny({ovEvent, m_closeEvent.get()}, plat::kInfinite);
  if (which != plat::kWaitObject0) m_hCom->CancelIo();
  return m_hCom->GetOverlappedResult(ov, done, true);
}

void CSerial::NoteHangUp(uint32_t result) {
  // The port tells of a hang-up once, as a general failure of the wait, read or write that met it.
  if (result != plat::ERROR_GEN_FAILURE) return;
  std::lock_guard lk(m_listLock);
  m_hungUp = true;
}

uint32_t CSerial::WriteAndSettle(const SPEDIZIONE& copy) {
  uint32_t done = 0;
  m_ovWriteEvent->Reset();
  uint32_t result = m_hCom->WriteFile(copy.data, copy.len, &done, m_ovWrite.get());
  {
    std::unique_lock lk(m_listLock);
    m_changed.wait_for(lk, kSendPause, [&] { return !m_running; });
  }
  result = CompleteOverlapped(m_ovWrite.get(), m_ovWriteEvent.get(), result, &done);
  NoteHangUp(result);
  if (result != plat::ERROR_SUCCESS) {
    uint32_t errors = 0;
    plat::ComStat stat;
    m_hCom->ClearCommError(&errors, &stat);
  }
  return result;
}

bool CSerial::WaitForReceived() {
  // Bytes left in the driver while the reader held back need no new event.
  uint32_t errors = 0;
  plat::ComStat stat;
  if (m_hCom->ClearCommError(&errors, &stat) == plat::ERROR_SUCCESS && stat.cbInQue > 0)
    return true;
  m_eventMask = 0;
  // Waited for on this thread: clearing the mask (closing) ends the wait, and no helper thread
  // has to hand each event over.
  const uint32_t result = m_hCom->WaitCommEvent(&m_eventMask, nullptr);
  NoteHangUp(result);
  return result == plat::ERROR_SUCCESS && (m_eventMask & plat::EV_RXCHAR);
}

uint32_t CSerial::ReadChunk(char* buffer) {
  uint32_t errors = 0;
  plat::ComStat stat;
  if (m_hCom->ClearCommError(&errors, &stat) != plat::ERROR_SUCCESS) return 0;
  const uint32_t want = std::min<uint32_t>(stat.cbInQue, kMaxChunk);
  if (want == 0) return 0;
  uint32_t done = 0;
  m_ovReadEvent->Reset();
  uint32_t result = m_hCom->ReadFile(buffer, want, &done, m_ovRead.get());
  result = CompleteOverlapped(m_ovRead.get(), m_ovReadEvent.get(), result, &done);
  NoteHangUp(result);
  if (result != plat::ERROR_SUCCESS) {
    m_hCom->ClearCommError(&errors, &stat);
    return 0;
  }
  if (done > 0) {
    std::lock_guard lk(m_listLock);
    m_hungUp = false;  // the line is back
  }
  return std::min(done, want);
}

// ---- writer ------------------------------------------------------------------------------------

void CSerial::NotifyPauseOrRemoval() {
  // Whether the writer stands between sends or idles matters only to a pause (InsON, and the
  // reader holding chunks back for it) and to a removal; no one else is woken for it.
  if (m_pausa || !m_deliveryEnabled) m_changed.notify_all();
}

void CSerial::ThreadInvio() {
  std::unique_lock lk(m_listLock);
  while (m_running) {
    m_writerBetweenSends = true;
    m_writerIdle = true;
    NotifyPauseOrRemoval();
    m_changed.wait(lk, [&] { return (m_head && m_deliveryEnabled) || !m_running; });
    m_writerIdle = false;
    if (!m_running) break;
    SendCurrentMessage(lk);
  }
  m_writerBetweenSends = true;
  m_writerIdle = true;
  m_writerRunning = false;
  m_changed.notify_all();
}

void CSerial::SendCurrentMessage(std::unique_lock<std::mutex>& lk) {
  SPEDIZIONE copy{};
  const uint64_t serial = m_messageSerial;
  int sends = 0;
  for (;;) {
    m_writerBetweenSends = true;
    NotifyPauseOrRemoval();
    // A chunk being handed over as the pause ends is let through first: it may complete the reply.
    m_changed.wait(lk, [&] { return (!m_pausa && !m_delivering) || !m_running; });
    if (m_messageSerial != serial) return;  // removed while the writer stood still
    if (m_replyArrived) {
      if (sends > 0) {
        // The reply to the last send came late, while the writer stood still: the message is
        // answered. Sending it again would void that reply through the start call and end the
        // message as answered with nothing collected.
        m_writerBetweenSends = false;
        m_changed.notify_all();
        break;
      }
      // A reply completed before the message was ever sent: stray bytes, not its answer. The
      // start call voids it in the callback; the writer forgets it too and lets the reader go on.
      m_replyArrived = false;
      m_awaitingFinish = false;
      m_changed.notify_all();
    }
    m_noReplyYet = true;
    if (!m_running) {
      if (sends == 0) return;  // not started: stays queued for the next activation
      break;
    }
    if (RecuperaElemento(&copy) != SER_OK) return;
    m_writerBetweenSends = false;
    NotifyPauseOrRemoval();

    if (m_deliveryEnabled && copy.callback) StartOfSend(lk, copy.callback);
    lk.unlock();
    WriteAndSettle(copy);
    lk.lock();
    ++sends;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(copy.timeout);
    m_changed.wait_until(lk, deadline, [&] { return m_replyArrived || !m_running; });
    // A chunk being handed over right now decides whether this send was answered.
    m_changed.wait(lk, [&] { return !m_delivering; });
    m_replyArrived = false;
    if (m_noReplyYet) RiduciEsecuzioni();
    if (!(copy.executions >= 2 && m_noReplyYet && m_deliveryEnabled && m_running)) break;
  }

  // End of the message: the reader holds further chunks until it is retired.
  m_writerFinishing = true;
  const bool finalCall = !m_terminalMode && m_deliveryEnabled && copy.callback;
  if (finalCall) {
    lk.unlock();
    int state = STATO_FINE_INVIO;
    copy.callback(&state, 0, nullptr);
    lk.lock();
  }
  if (m_messageSerial == serial) {
    EliminaElemento();
    ++m_messageSerial;
  }
  m_writerFinishing = false;
  m_replyArrived = false;
  m_awaitingFinish = false;  // message finished
  m_changed.notify_all();
}

void CSerial::StartOfSend(std::unique_lock<std::mutex>& lk, cb callback) {
  // Whatever an earlier send of this message collected is void: its answer is not the one the
  // coming write gets. Waits for a chunk being handed over, and holds the next one back.
  m_changed.wait(lk, [&] { return !m_delivering; });
  m_sendStarting = true;
  m_replyState = STATO_INIZIO;
  m_stateSerial = m_messageSerial;
  lk.unlock();
  callback(&m_replyState, 0, nullptr);
  lk.lock();
  if (m_replyState == STATO_COMPLETO) m_replyState = STATO_INIZIO;  // nothing has come yet
  m_sendStarting = false;
  m_changed.notify_all();
}

// ---- reader ------------------------------------------------------------------------------------

void CSerial::ThreadRicezione() {
  char buffer[SPEDIZIONE_MAX_DATI];
  std::unique_lock lk(m_listLock);
  int emptyReads = 0;
  while (m_running) {
    // Only a removal waits for the reader to wait (it turns delivery off first); waking the
    // writer for nothing at every chunk would cost more than the chunk itself.
    m_readerWaiting = true;
    if (!m_deliveryEnabled) m_changed.notify_all();
    lk.unlock();
    const bool received = WaitForReceived();
    lk.lock();
    if (!m_running) break;
    if (!m_deliveryEnabled) {
      // The bytes stay in the driver until the removal is over.
      m_changed.wait(lk, [&] { return m_deliveryEnabled || !m_running; });
      continue;
    }
    if (!received) {
      m_changed.wait_for(lk, kFaultBackoff, [&] { return !m_running; });
      continue;
    }
    m_readerWaiting = false;
    lk.unlock();
    const uint32_t count = ReadChunk(buffer);
    lk.lock();
    if (count == 0) {
      // The event may tell of bytes that an earlier read already took; only a line that keeps
      // reporting input it never gives is given time to settle.
      m_readerWaiting = true;
      if (++emptyReads > 1) m_changed.wait_for(lk, kFaultBackoff, [&] { return !m_running; });
      continue;
    }
    emptyReads = 0;

    // Held back while paused, while the writer ends the current message or starts a send. A
    // pause holds chunks only once the writer stands between sends: until then the send under
    // way may still be answered, else a pause begun during a send would always cost its reply.
    m_readerWaiting = true;
    if (!m_deliveryEnabled) m_changed.notify_all();
    m_changed.wait(lk, [&] {
      return (!(m_pausa && m_writerBetweenSends) && !m_writerFinishing && !m_sendStarting) ||
             !m_running;
    });
    if (!m_running) break;
    m_readerWaiting = false;
    if (!m_deliveryEnabled) continue;

    if (m_stateSerial != m_messageSerial) {
      // A new message always starts from the beginning, whatever the last one left behind.
      m_replyState = STATO_INIZIO;
      m_stateSerial = m_messageSerial;
    }
    SPEDIZIONE current{};
    if (RecuperaElemento(&current) != SER_OK || !current.callback) continue;  // dropped
    m_delivering = true;
    lk.unlock();
    current.callback(&m_replyState, static_cast<int>(count), buffer);
    lk.lock();
    m_delivering = false;
    m_changed.notify_all();
    if (m_replyState != STATO_COMPLETO) continue;

    m_replyState = STATO_INIZIO;
    m_noReplyYet = false;
    m_replyArrived = true;
    m_awaitingFinish = true;
    m_changed.notify_all();
    m_changed.wait(lk, [&] { return !m_awaitingFinish || !m_running; });
  }
  m_readerWaiting = true;
  m_readerRunning = false;
  m_delivering = false;
  m_changed.notify_all();
}
