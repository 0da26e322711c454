#include "CSerial.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <thread>

#include "serial/CommTypes.h"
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

// The end of an overlapped operation that went pending: its own event, or closing (which cancels
// it).
uint32_t CompleteOverlapped(plat::SerialPort& port, plat::Event& closeEvent, plat::SerialOverlapped* ov,
                            plat::Event* ovEvent, uint32_t result, uint32_t* done) {
  if (result != plat::ERROR_IO_PENDING) return result;
  const uint32_t which = plat::Event::WaitAny({ovEvent, &closeEvent}, plat::kInfinite);
  if (which != plat::kWaitObject0) port.CancelIo();
  return port.GetOverlappedResult(ov, done, true);
}
}  // namespace

struct CSerial::Impl {
  // Guards the send list and every flag below. Each thread waits on a condition of its own, and
  // a change wakes only those whose wait it may end: a thread woken for nothing costs more than
  // the exchange it serves.
  mutable std::mutex m_listLock;
  std::condition_variable m_writerWake;  // writer: idle, between sends, a chunk being handed over
  std::condition_variable m_replyWake;   // writer: the reply to the send under way
  std::condition_variable m_stopWake;    // writer: its pause after a write (only closing ends it)
  std::condition_variable m_readerWake;  // reader: held back, delivery off, breathing time
  std::condition_variable m_callerWake;  // callers: InsON, the removal, closing
  bool m_readerMayHaveMore = true;       // the reader's last look may have left bytes unread
  void WakeAll() {
    m_writerWake.notify_all();
    m_replyWake.notify_all();
    m_stopWake.notify_all();
    m_readerWake.notify_all();
    m_callerWake.notify_all();
  }
  bool m_pausa = false;
  std::unique_ptr<plat::SerialPort> m_hCom;
  unsigned int m_port = 1;
  unsigned long m_baud = 9600;
  int m_parity = 0;
  unsigned char m_bits = 8;
  std::unique_ptr<plat::SerialOverlapped> m_ovWrite = std::make_unique<plat::SerialOverlapped>();
  std::unique_ptr<plat::SerialOverlapped> m_ovRead = std::make_unique<plat::SerialOverlapped>();
  std::unique_ptr<plat::Event> m_ovWriteEvent;
  std::unique_ptr<plat::Event> m_ovReadEvent;
  int m_currentIndex = -1;
  int m_count = 0;
  SPEDIZIONE* m_head = nullptr;
  bool m_noReplyYet = true;
  bool m_writerBetweenSends = true;
  cb m_terminalCallback = nullptr;
  bool m_terminalMode = false;
  bool m_writerIdle = false;
  bool m_readerWaiting = false;  // also while the reader holds back for a pause or a removal
  bool m_deliveryEnabled = true;  // off while a removal is under way
  uint32_t m_inQueueSize = 4096;
  uint32_t m_outQueueSize = 1024;
  plat::CommTimeouts m_timeouts;

  // Per activation.
  bool m_running = false;
  bool m_hungUp = false;  // the port reported a hang-up and has received nothing since
  bool m_replyArrived = false;
  bool m_writerRunning = false;
  bool m_readerRunning = false;
  bool m_delivering = false;       // the reader is inside a callback
  bool m_writerFinishing = false;  // the writer has ended the current message and not retired it
  bool m_awaitingFinish = false;   // a reply completed; its message is not retired yet
  bool m_sendStarting = false;     // the writer is inside the call that opens a send
  // A send is out and its answer awaited: from the fetch of the message for the write to the end
  // of the reply wait.
  bool SendInFlight() const { return m_writerRunning && !m_writerBetweenSends && !m_writerFinishing; }
  // Whether the reader may hand what it reads to the current message: always, except during a
  // removal, when only the answer to the send in flight is taken up.
  bool MayDeliver() const { return m_deliveryEnabled || SendInFlight(); }
  // The reply state of the current message, handed to its callback; used by one thread at a
  // time (the reader delivering a chunk, or the writer opening a send), never by both.
  int m_replyState = STATO_INIZIO;
  uint64_t m_stateSerial = 0;      // the message m_replyState belongs to
  uint64_t m_messageSerial = 0;    // counts messages retired or removed
  uint32_t m_eventMask = 0;        // filled by the reader's event wait
  // Set while closing: ends the threads' port waits.
  std::unique_ptr<plat::Event> m_closeEvent = std::make_unique<plat::Event>(true, false);
  std::thread m_writer;
  std::thread m_reader;
};

CSerial::CSerial() : d(std::make_unique<Impl>()) {
  d->m_timeouts.ReadIntervalTimeout = plat::MAXDWORD;
  d->m_timeouts.ReadTotalTimeoutMultiplier = 0;
  d->m_timeouts.ReadTotalTimeoutConstant = 1000;
  d->m_timeouts.WriteTotalTimeoutMultiplier = 9600;  // recomputed from the baud rate at activation
  d->m_timeouts.WriteTotalTimeoutConstant = 0;
}

CSerial::~CSerial() {
  if (IsActive()) DisattivaComunicazione();
  StopThreads();
  d->m_hCom.reset();
  std::lock_guard lk(d->m_listLock);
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
  if (IsActive() || d->m_writer.joinable() || d->m_reader.joinable()) return SER_ERR_APERTURA;
  d->m_hCom.reset();  // a port left open by a failed close

  char name[32];
  std::snprintf(name, sizeof name, "COM%u", d->m_port);
  std::unique_ptr<plat::SerialPort> port;
  if (plat::SerialPort::Open(name, true, port) != plat::ERROR_SUCCESS || !port)
    return SER_ERR_APERTURA;

  d->m_ovWriteEvent = std::make_unique<plat::Event>(true, false);
  d->m_ovReadEvent = std::make_unique<plat::Event>(true, false);
  d->m_ovWrite->hEvent = d->m_ovWriteEvent.get();
  d->m_ovRead->hEvent = d->m_ovReadEvent.get();

  port->SetCommMask(plat::EV_RXCHAR);
  port->SetupComm(d->m_inQueueSize, d->m_outQueueSize);
  port->PurgeComm(kPurgeAll);
  d->m_timeouts.ReadIntervalTimeout = plat::MAXDWORD;
  d->m_timeouts.ReadTotalTimeoutMultiplier = 0;
  d->m_timeouts.ReadTotalTimeoutConstant = 1000;
  d->m_timeouts.WriteTotalTimeoutMultiplier =
      d->m_baud ? static_cast<uint32_t>(19200 / d->m_baud) : 0;
  d->m_timeouts.WriteTotalTimeoutConstant = 0;
  port->SetCommTimeouts(d->m_timeouts);

  d->m_hCom = std::move(port);
  if (SettaComunicazione() != SER_OK) {
    d->m_hCom.reset();
    return SER_ERR_IMPOSTAZIONI;
  }

  {
    std::lock_guard lk(d->m_listLock);
    if (mode == MODO_TERMINALE) {
      d->m_terminalCallback = callback;
      d->m_terminalMode = true;
    } else {
      d->m_terminalMode = false;
    }
    d->m_running = true;
    d->m_hungUp = false;
    d->m_replyArrived = false;
    d->m_noReplyYet = true;
    d->m_writerBetweenSends = true;
    d->m_writerIdle = false;
    d->m_readerWaiting = false;
    d->m_delivering = false;
    d->m_writerFinishing = false;
    d->m_awaitingFinish = false;
    d->m_sendStarting = false;
    d->m_readerMayHaveMore = true;
    d->m_replyState = STATO_INIZIO;
    d->m_stateSerial = d->m_messageSerial;
    d->m_writerRunning = true;
    d->m_readerRunning = true;
  }
  d->m_closeEvent->Reset();
  // Started through lambdas: a thread started on a member pointer instantiates standard-library
  // templates that name CSerial, and so would be exported with it.
  d->m_writer = std::thread([this] { ThreadInvio(); });
  d->m_reader = std::thread([this] { ThreadRicezione(); });
  NameThread(d->m_writer, "lintrax-tx");
  NameThread(d->m_reader, "lintrax-rx");
  return SER_OK;
}

int CSerial::SettaComunicazione() {
  if (!d->m_hCom) return SER_ERR_IMPOSTAZIONI;
  plat::Dcb dcb;
  if (d->m_hCom->GetCommState(dcb) != plat::ERROR_SUCCESS) return SER_ERR_IMPOSTAZIONI;
  dcb.BaudRate = static_cast<uint32_t>(d->m_baud);
  dcb.ByteSize = d->m_bits;
  dcb.Parity = static_cast<uint8_t>(d->m_parity & 0xFF);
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
  if (d->m_hCom->SetCommState(dcb) != plat::ERROR_SUCCESS) return SER_ERR_IMPOSTAZIONI;
  return SER_OK;
}

void CSerial::ResettaInfo() {
  d->m_baud = 38400;
  d->m_parity = 0;
  d->m_bits = 8;
  d->m_port = 1;
  if (!IsActive()) {
    StopThreads();
    d->m_hCom.reset();
  }
  d->m_inQueueSize = 4096;
  d->m_outQueueSize = 1024;
  d->m_timeouts.ReadIntervalTimeout = plat::MAXDWORD;
  d->m_timeouts.ReadTotalTimeoutMultiplier = 0;
  d->m_timeouts.ReadTotalTimeoutConstant = 1000;
  d->m_timeouts.WriteTotalTimeoutConstant = 0;
}

void CSerial::StopThreads() {
  {
    std::lock_guard lk(d->m_listLock);
    d->m_running = false;
  }
  d->WakeAll();
  d->m_closeEvent->Set();
  if (d->m_writer.joinable()) d->m_writer.join();
  if (d->m_reader.joinable()) d->m_reader.join();
}

int CSerial::DisattivaComunicazione() {
  if (!d->m_hCom) {
    StopThreads();
    return SER_ERR_MASCHERA;
  }
  {
    std::lock_guard lk(d->m_listLock);
    d->m_running = false;
  }
  d->WakeAll();
  // Clearing the mask ends the reader's event wait; the close event ends every other port wait.
  const uint32_t maskError = d->m_hCom->SetCommMask(0);
  StopThreads();
  if (maskError != plat::ERROR_SUCCESS) return SER_ERR_MASCHERA;
  if (d->m_hCom->PurgeComm(kPurgeAll) != plat::ERROR_SUCCESS) return SER_ERR_PURGE;
  if (d->m_hCom->EscapeCommFunction(plat::CLRDTR) != plat::ERROR_SUCCESS) return SER_ERR_DTR;
  if (d->m_hCom->Close() != plat::ERROR_SUCCESS) return SER_ERR_CHIUSURA;
  d->m_hCom.reset();
  return SER_OK;
}

void CSerial::SettaBaud(unsigned long baud) { d->m_baud = baud; }
void CSerial::SettaPorta(unsigned int port) { d->m_port = port; }
void CSerial::SettaParity(int parity) { d->m_parity = parity; }
void CSerial::SettaBitPerByte(unsigned char bits) { d->m_bits = bits; }

unsigned long CSerial::RecuperaVersione() { return kVersion; }

plat::SerialPort* CSerial::retHandleCommDevice() { return d->m_hCom.get(); }

bool CSerial::IsActive() const {
  std::lock_guard lk(d->m_listLock);
  return d->m_running;
}

bool CSerial::HasHungUp() const {
  std::lock_guard lk(d->m_listLock);
  return d->m_running && d->m_hungUp;
}

// ---- the send list (the list lock held by the caller) ------------------------------------------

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
  // The current index may rest on a message just retired (EliminaElemento steps on without
  // looking): move it to the first pending one, so that the slots before it are the ones the
  // cyclic order reaches last. Otherwise the new message would take the retired slot at the
  // current index and go out before messages queued earlier. With nothing pending the list is
  // freed here and starts anew.
  CurrentPending();
  if (!d->m_head) {
    d->m_head = new SPEDIZIONE();
    FillNode(d->m_head, data, len, timeout, executions, callback);
    d->m_head->next = nullptr;
    d->m_currentIndex = 0;
    d->m_count = 1;
    return SER_OK;
  }
  // A retired node up to the current one takes the message in place.
  SPEDIZIONE* before = nullptr;
  SPEDIZIONE* node = d->m_head;
  for (int i = 0; i < d->m_currentIndex && node; ++i) {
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
    d->m_head = fresh;
  ++d->m_currentIndex;
  ++d->m_count;
  return SER_OK;
}

SPEDIZIONE* CSerial::NodeAt(int index) const {
  if (index < 0) return nullptr;
  SPEDIZIONE* node = d->m_head;
  for (int i = 0; node && i < index; ++i) node = node->next;
  return node;
}

void CSerial::FreeChain() {
  if (d->m_head) SvuotaLista(d->m_head);
  d->m_head = nullptr;
  d->m_currentIndex = -1;
  d->m_count = 0;
}

SPEDIZIONE* CSerial::CurrentPending() {
  if (!d->m_head || d->m_count <= 0) return nullptr;
  if (d->m_currentIndex < 0 || d->m_currentIndex >= d->m_count) d->m_currentIndex = 0;
  const int start = d->m_currentIndex;
  SPEDIZIONE* node = NodeAt(d->m_currentIndex);
  for (;;) {
    if (node && node->pending) return node;
    if (node && node->next) {
      node = node->next;
      ++d->m_currentIndex;
    } else {
      node = d->m_head;
      d->m_currentIndex = 0;
    }
    if (d->m_currentIndex == start) break;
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
  SPEDIZIONE* node = NodeAt(d->m_currentIndex);
  if (!node) return SER_ELEMENTO_ASSENTE;
  node->pending = 0;
  d->m_currentIndex = (d->m_currentIndex + 1 >= d->m_count) ? 0 : d->m_currentIndex + 1;
  for (SPEDIZIONE* n = d->m_head; n; n = n->next)
    if (n->pending) return SER_OK;
  FreeChain();
  return SER_LISTA_VUOTA;
}

void CSerial::SvuotaLista(SPEDIZIONE* node) {
  while (node) {
    SPEDIZIONE* next = node->next;
    delete node;
    --d->m_count;
    node = next;
  }
}

// ---- callers' operations -----------------------------------------------------------------------

int CSerial::InviaMessaggio(char* data, unsigned int len, unsigned long timeout,
                            unsigned int executions, cb callback) {
  if (len > SPEDIZIONE_MAX_DATI || (len && !data)) return 0;
  {
    std::lock_guard lk(d->m_listLock);
    InserisciInLista(data, len, timeout, executions, callback);
  }
  d->m_writerWake.notify_all();
  return SER_OK;
}

int CSerial::InviaTerminale(char* data, unsigned int len) {
  if (len > SPEDIZIONE_MAX_DATI || (len && !data)) return 0;
  {
    std::lock_guard lk(d->m_listLock);
    if (!d->m_terminalMode) return SER_NO_TERMINALE;
    InserisciInLista(data, len, kTerminalTimeoutMs, 1, d->m_terminalCallback);
  }
  d->m_writerWake.notify_all();
  return SER_OK;
}

void CSerial::InsON() {
  std::unique_lock lk(d->m_listLock);
  d->m_pausa = true;  // ends no one's wait
  d->m_callerWake.wait(lk, [&] { return d->m_writerBetweenSends || !d->m_writerRunning; });
}

void CSerial::InsOFF() {
  {
    std::lock_guard lk(d->m_listLock);
    d->m_pausa = false;
  }
  d->m_writerWake.notify_all();
  d->m_readerWake.notify_all();
}

int CSerial::EliminaMessaggiPendenti() {
  std::unique_lock lk(d->m_listLock);
  d->m_deliveryEnabled = false;
  d->m_writerWake.notify_all();
  d->m_readerWake.notify_all();
  // A send under way ends first, when its answer is complete or at its time-out: the reader still
  // hands that answer to its message, so it is taken up here and never left in the driver for the
  // next message. The writer then retires the message without a final call and starts nothing
  // more; both threads hold still. A reader that waits for a message to be retired holds still
  // too: with delivery off, a message that was never sent is not taken up by the writer, so that
  // wait ends only with the chain.
  d->m_callerWake.wait(lk, [&] {
    return (d->m_readerWaiting || d->m_awaitingFinish || !d->m_readerRunning) &&
           (d->m_writerIdle || d->m_writerBetweenSends || !d->m_writerRunning);
  });
  FreeChain();
  ++d->m_messageSerial;
  // The reply that completed belonged to a removed message: the reader goes back to its port.
  d->m_awaitingFinish = false;
  d->m_replyArrived = false;
  d->m_deliveryEnabled = true;
  d->WakeAll();
  return 0;
}

// ---- port operations of the threads ------------------------------------------------------------

void CSerial::NoteHangUp(uint32_t result) {
  // The port tells of a hang-up once, as a general failure of the wait, read or write that met it.
  if (result != plat::ERROR_GEN_FAILURE) return;
  std::lock_guard lk(d->m_listLock);
  d->m_hungUp = true;
}

uint32_t CSerial::WriteAndSettle(const SPEDIZIONE& copy) {
  uint32_t done = 0;
  d->m_ovWriteEvent->Reset();
  uint32_t result = d->m_hCom->WriteFile(copy.data, copy.len, &done, d->m_ovWrite.get());
  {
    std::unique_lock lk(d->m_listLock);
    d->m_stopWake.wait_for(lk, kSendPause, [&] { return !d->m_running; });
  }
  result = CompleteOverlapped(*d->m_hCom, *d->m_closeEvent, d->m_ovWrite.get(), d->m_ovWriteEvent.get(),
                              result, &done);
  NoteHangUp(result);
  if (result != plat::ERROR_SUCCESS) {
    uint32_t errors = 0;
    plat::ComStat stat;
    d->m_hCom->ClearCommError(&errors, &stat);
  }
  return result;
}

bool CSerial::WaitForReceived() {
  // Bytes left in the driver while the reader held back, or past a full chunk, need no new event.
  // Only then is the queue asked first: every other byte arrives after the last wait returned
  // and is reported by the next one.
  bool lookFirst;
  {
    std::lock_guard lk(d->m_listLock);
    lookFirst = d->m_readerMayHaveMore;
    d->m_readerMayHaveMore = false;
  }
  if (lookFirst) {
    uint32_t errors = 0;
    plat::ComStat stat;
    if (d->m_hCom->ClearCommError(&errors, &stat) == plat::ERROR_SUCCESS && stat.cbInQue > 0)
      return true;
  }
  d->m_eventMask = 0;
  // Waited for on this thread: clearing the mask (closing) ends the wait, and no helper thread
  // has to hand each event over.
  const uint32_t result = d->m_hCom->WaitCommEvent(&d->m_eventMask, nullptr);
  NoteHangUp(result);
  return result == plat::ERROR_SUCCESS && (d->m_eventMask & plat::EV_RXCHAR);
}

uint32_t CSerial::ReadChunk(char* buffer) {
  uint32_t errors = 0;
  plat::ComStat stat;
  if (d->m_hCom->ClearCommError(&errors, &stat) != plat::ERROR_SUCCESS) return 0;
  const uint32_t want = std::min<uint32_t>(stat.cbInQue, kMaxChunk);
  if (want == 0) return 0;
  uint32_t done = 0;
  d->m_ovReadEvent->Reset();
  uint32_t result = d->m_hCom->ReadFile(buffer, want, &done, d->m_ovRead.get());
  result = CompleteOverlapped(*d->m_hCom, *d->m_closeEvent, d->m_ovRead.get(), d->m_ovReadEvent.get(),
                              result, &done);
  NoteHangUp(result);
  const bool leftOver = result != plat::ERROR_SUCCESS || stat.cbInQue > done;
  if (result != plat::ERROR_SUCCESS) d->m_hCom->ClearCommError(&errors, &stat);
  if (done > 0 || leftOver) {
    std::lock_guard lk(d->m_listLock);
    if (done > 0) d->m_hungUp = false;  // the line is back
    if (leftOver) d->m_readerMayHaveMore = true;
  }
  if (result != plat::ERROR_SUCCESS) return 0;
  return std::min(done, want);
}

// ---- writer ------------------------------------------------------------------------------------

void CSerial::NotifyPauseOrRemoval() {
  // Whether the writer stands between sends or idles matters only to a pause (InsON, and the
  // reader holding chunks back for it) and to a removal; no one else is woken for it.
  if (d->m_pausa || !d->m_deliveryEnabled) {
    d->m_callerWake.notify_all();
    d->m_readerWake.notify_all();
  }
}

void CSerial::ThreadInvio() {
  std::unique_lock lk(d->m_listLock);
  while (d->m_running) {
    d->m_writerBetweenSends = true;
    d->m_writerIdle = true;
    NotifyPauseOrRemoval();
    d->m_writerWake.wait(lk, [&] { return (d->m_head && d->m_deliveryEnabled) || !d->m_running; });
    d->m_writerIdle = false;
    if (!d->m_running) break;
    SendCurrentMessage(lk);
  }
  d->m_writerBetweenSends = true;
  d->m_writerIdle = true;
  d->m_writerRunning = false;
  d->WakeAll();
}

void CSerial::SendCurrentMessage(std::unique_lock<std::mutex>& lk) {
  SPEDIZIONE copy{};
  const uint64_t serial = d->m_messageSerial;
  int sends = 0;
  for (;;) {
    d->m_writerBetweenSends = true;
    NotifyPauseOrRemoval();
    // A chunk being handed over as the pause ends is let through first: it may complete the reply.
    // No send starts during a removal: the writer stands still here until the list is gone.
    d->m_writerWake.wait(lk, [&] {
      return (!d->m_pausa && !d->m_delivering && d->m_deliveryEnabled) || !d->m_running;
    });
    if (d->m_messageSerial != serial) return;  // removed while the writer stood still
    if (d->m_replyArrived) {
      if (sends > 0) {
        // The reply to the last send came late, while the writer stood still: the message is
        // answered. Sending it again would void that reply through the start call and end the
        // message as answered with nothing collected.
        d->m_writerBetweenSends = false;
        d->m_callerWake.notify_all();
        d->m_readerWake.notify_all();
        break;
      }
      // A reply completed before the message was ever sent: stray bytes, not its answer. The
      // start call voids it in the callback; the writer forgets it too and lets the reader go on.
      d->m_replyArrived = false;
      d->m_awaitingFinish = false;
      d->m_callerWake.notify_all();
      d->m_readerWake.notify_all();
    }
    d->m_noReplyYet = true;
    if (!d->m_running) {
      if (sends == 0) return;  // not started: stays queued for the next activation
      break;
    }
    if (RecuperaElemento(&copy) != SER_OK) return;
    d->m_writerBetweenSends = false;
    NotifyPauseOrRemoval();

    if (d->m_deliveryEnabled && copy.callback) StartOfSend(lk, copy.callback);
    lk.unlock();
    WriteAndSettle(copy);
    lk.lock();
    ++sends;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(copy.timeout);
    d->m_replyWake.wait_until(lk, deadline, [&] { return d->m_replyArrived || !d->m_running; });
    // A chunk being handed over right now decides whether this send was answered.
    d->m_writerWake.wait(lk, [&] { return !d->m_delivering; });
    d->m_replyArrived = false;
    if (d->m_noReplyYet) RiduciEsecuzioni();
    if (!(copy.executions >= 2 && d->m_noReplyYet && d->m_deliveryEnabled && d->m_running)) break;
  }

  // End of the message: the reader holds further chunks until it is retired.
  d->m_writerFinishing = true;
  const bool finalCall = !d->m_terminalMode && d->m_deliveryEnabled && copy.callback;
  if (finalCall) {
    lk.unlock();
    int state = STATO_FINE_INVIO;
    copy.callback(&state, 0, nullptr);
    lk.lock();
  }
  if (d->m_messageSerial == serial) {
    EliminaElemento();
    ++d->m_messageSerial;
  }
  d->m_writerFinishing = false;
  d->m_replyArrived = false;
  d->m_awaitingFinish = false;  // message finished
  d->m_readerWake.notify_all();
  d->m_callerWake.notify_all();
}

void CSerial::StartOfSend(std::unique_lock<std::mutex>& lk, cb callback) {
  // Whatever an earlier send of this message collected is void: its answer is not the one the
  // coming write gets. Waits for a chunk being handed over, and holds the next one back.
  d->m_writerWake.wait(lk, [&] { return !d->m_delivering; });
  d->m_sendStarting = true;
  d->m_replyState = STATO_INIZIO;
  d->m_stateSerial = d->m_messageSerial;
  lk.unlock();
  callback(&d->m_replyState, 0, nullptr);
  lk.lock();
  if (d->m_replyState == STATO_COMPLETO) d->m_replyState = STATO_INIZIO;  // nothing has come yet
  d->m_sendStarting = false;
  d->m_readerWake.notify_all();
}

// ---- reader ------------------------------------------------------------------------------------

void CSerial::ThreadRicezione() {
  char buffer[SPEDIZIONE_MAX_DATI];
  std::unique_lock lk(d->m_listLock);
  int emptyReads = 0;
  while (d->m_running) {
    // Only a removal waits for the reader to wait (it turns delivery off first); waking anyone
    // else at every chunk would cost more than the chunk itself. After a complete reply the
    // reader goes back to its port at once: what comes before the writer has retired the
    // message is held back below, and no wake-up is spent on the retiring.
    d->m_readerWaiting = true;
    if (!d->m_deliveryEnabled) d->m_callerWake.notify_all();
    lk.unlock();
    const bool received = WaitForReceived();
    lk.lock();
    if (!d->m_running) break;
    if (!d->MayDeliver()) {
      // A removal with no send under way: the bytes stay in the driver until it is over.
      d->m_readerMayHaveMore = true;
      d->m_readerWake.wait(lk, [&] { return d->m_deliveryEnabled || !d->m_running; });
      continue;
    }
    if (!received) {
      d->m_readerWake.wait_for(lk, kFaultBackoff, [&] { return !d->m_running; });
      continue;
    }
    d->m_readerWaiting = false;
    lk.unlock();
    const uint32_t count = ReadChunk(buffer);
    lk.lock();
    if (count == 0) {
      // The event may tell of bytes that an earlier read already took; only a line that keeps
      // reporting input it never gives is given time to settle.
      d->m_readerWaiting = true;
      if (++emptyReads > 1)
        d->m_readerWake.wait_for(lk, kFaultBackoff, [&] { return !d->m_running; });
      continue;
    }
    emptyReads = 0;

    // Held back while paused, while the writer ends the current message (or has yet to retire
    // the one whose reply completed) or starts a send. A pause holds chunks only once the writer
    // stands between sends: until then the send under way may still be answered, else a pause
    // begun during a send would always cost its reply.
    d->m_readerWaiting = true;
    if (!d->m_deliveryEnabled) d->m_callerWake.notify_all();
    d->m_readerWake.wait(lk, [&] {
      return (!(d->m_pausa && d->m_writerBetweenSends) && !d->m_writerFinishing &&
              !d->m_awaitingFinish && !d->m_sendStarting) ||
             !d->m_running;
    });
    if (!d->m_running) break;
    d->m_readerWaiting = false;
    if (!d->MayDeliver()) continue;  // the send it might have answered was removed

    if (d->m_stateSerial != d->m_messageSerial) {
      // A new message always starts from the beginning, whatever the last one left behind.
      d->m_replyState = STATO_INIZIO;
      d->m_stateSerial = d->m_messageSerial;
    }
    SPEDIZIONE current{};
    if (RecuperaElemento(&current) != SER_OK || !current.callback) continue;  // dropped
    d->m_delivering = true;
    lk.unlock();
    current.callback(&d->m_replyState, static_cast<int>(count), buffer);
    lk.lock();
    d->m_delivering = false;
    d->m_writerWake.notify_all();
    if (d->m_replyState != STATO_COMPLETO) continue;

    d->m_replyState = STATO_INIZIO;
    d->m_noReplyYet = false;
    d->m_replyArrived = true;
    d->m_awaitingFinish = true;
    d->m_replyWake.notify_all();
    d->m_callerWake.notify_all();
  }
  d->m_readerWaiting = true;
  d->m_readerRunning = false;
  d->m_delivering = false;
  d->WakeAll();
}
