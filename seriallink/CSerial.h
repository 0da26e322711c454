#pragma once
// The serial link: one port, a cyclic send list of queued messages, a writer thread that sends each
// message and repeats it until it is answered or its sends are used up, and a reader thread that
// hands received bytes to the current message's callback.
//
// Callback contract (cb, see SerialDefs.h):
//  - Writer thread, in both modes, just before every write of a message (its first send and each
//    resend) while delivery is enabled: callback(&state, 0, nullptr) with the state set back to
//    STATO_INIZIO. It tells the callback that a send starts: whatever it collected from earlier
//    sends of the message is to be dropped. It comes before any chunk of this send's answer (a
//    chunk after it may still hold late bytes of an earlier send's answer). What the callback
//    stores in the state is kept for the next chunk, except STATO_COMPLETO, ignored on this call.
//  - Reader thread: for each chunk of 1 to 130 received bytes while a message is pending, delivery
//    is enabled and the link is not paused: callback(&state, count, bytes). The bytes are valid
//    during the call only. While a removal (EliminaMessaggiPendenti) waits for a send under way,
//    that send's answer still reaches its message this way, so the callback can tell when it is
//    complete; no final call follows. The state is STATO_INIZIO at the start of every message, at the start
//    of every send and after each complete reply; between chunks of one send it keeps what the
//    callback stored.
//  - The callback stores STATO_COMPLETO when it has the whole reply; the message then ends after
//    its current send, and the reader delivers nothing more until the writer has retired it.
//  - Writer thread, in MODO_MESSAGGI only, once after the last send of every message (answered or
//    not) unless the message was removed: callback(&fresh int holding STATO_FINE_INVIO, 0, nullptr).
//    Closing the link ends a message that is in flight; its final call still comes.
//  - Each chunk goes to the message that is current when it is delivered; the call that starts a
//    send, the chunks and the final call of one message never overlap. Callbacks run on the
//    link's threads and must return promptly; they must not call back into the link.
//
// Every wait blocks (condition variable, the port's event wait); nothing polls.
#include <cstdint>
#include <memory>
#include <mutex>

#include "SerialDefs.h"

namespace plat {
class SerialPort;
}  // namespace plat

class LINTRAX_EXPORT CSerial {
 public:
  CSerial();
  // Closes an active link first (both threads end), then frees the send list.
  virtual ~CSerial();
  CSerial(const CSerial&) = delete;
  CSerial& operator=(const CSerial&) = delete;

  // Store the leading settings, then open "COM<port>" and start both threads. SER_OK,
  // SER_ERR_APERTURA (no such port, port busy, or this object already active) or
  // SER_ERR_IMPOSTAZIONI (line settings refused; the port is closed again).
  int AttivaComunicazione(int mode, cb callback);
  int AttivaComunicazione(unsigned int port, int mode, cb callback);
  int AttivaComunicazione(unsigned int port, unsigned long baud, int mode, cb callback);
  int AttivaComunicazione(unsigned int port, unsigned long baud, int parity, int mode, cb callback);
  int AttivaComunicazione(unsigned int port, unsigned long baud, int parity, unsigned char bits,
                          int mode, cb callback);
  int AttivaComunicazione(unsigned long baud, int mode, cb callback);
  int AttivaComunicazione(unsigned long baud, int parity, int mode, cb callback);
  int AttivaComunicazione(unsigned long baud, int parity, unsigned char bits, int mode, cb callback);
  int AttivaComunicazione(int parity, int mode, cb callback);
  int AttivaComunicazione(int parity, unsigned char bits, int mode, cb callback);
  int AttivaComunicazione(unsigned char bits, int mode, cb callback);

 protected:
  int SettaComunicazione();

 public:
  // Settings back to their defaults (38400 baud, no parity, 8 bits, COM1, queues 4096/1024, the
  // read time-outs). The port of an active link stays open; an inactive object lets go of a port
  // left over from a failed close.
  void ResettaInfo();
  // Ends both threads (a message in flight gets its final call) and closes the port. SER_OK, or
  // SER_ERR_MASCHERA, SER_ERR_PURGE, SER_ERR_DTR, SER_ERR_CHIUSURA for the step that failed (the
  // port then stays open; the threads have ended in every case). Pending messages stay queued.
  int DisattivaComunicazione();
  void SettaBaud(unsigned long baud);
  void SettaPorta(unsigned int port);
  void SettaParity(int parity);
  void SettaBitPerByte(unsigned char bits);

 private:
  int InserisciInLista(char* data, unsigned int len, unsigned long timeout, unsigned int executions,
                       cb callback);
  int EliminaElemento();
  int RecuperaElemento(SPEDIZIONE* copy);
  void SvuotaLista(SPEDIZIONE* node);
  int RiduciEsecuzioni();

 public:
  unsigned long RecuperaVersione();
  // Queue a message (copied; the buffer may be reused at once): SER_OK. A message longer than
  // SPEDIZIONE_MAX_DATI bytes is refused with 0.
  int InviaMessaggio(char* data, unsigned int len, unsigned long timeout, unsigned int executions,
                     cb callback);
  // Terminal mode only: queue the bytes with 10000 ms and one send for the terminal callback.
  int InviaTerminale(char* data, unsigned int len);
  // Remove every queued message (no final call for them): 0. A send under way ends first: as soon
  // as its answer is complete (its chunks still reach its callback, so the answer is taken up and
  // never left for the next message), else at the send's time-out. Nothing new is sent meanwhile.
  int EliminaMessaggiPendenti();
  // Pause: on return no new send starts and no further chunk is delivered until InsOFF. Waits for
  // the writer to be between sends (at most one send's time-out); returns at once when inactive.
  // While it waits, the send under way is still answered: its chunks are delivered as usual.
  void InsON();
  void InsOFF();
  // The open port (RTS is raised and dropped on it by the caller), nullptr when there is none.
  plat::SerialPort* retHandleCommDevice();

  // True from a successful activation until closing.
  bool IsActive() const;
  // True while an active link's port has hung up (the device side closed, the adapter was
  // unplugged) and nothing has been received since. The link stays active, but nothing passes
  // until it is closed and activated again.
  bool HasHungUp() const;

 private:
  void ThreadInvio();
  void ThreadRicezione();
  // The writer's work on one message; `lk` is held on entry and on return.
  void SendCurrentMessage(std::unique_lock<std::mutex>& lk);
  // The call that opens one send of the current message; `lk` is held on entry and on return.
  void StartOfSend(std::unique_lock<std::mutex>& lk, cb callback);
  uint32_t WriteAndSettle(const SPEDIZIONE& copy);
  void NoteHangUp(uint32_t result);
  void NotifyPauseOrRemoval();  // m_listLock held
  bool WaitForReceived();
  uint32_t ReadChunk(char* buffer);
  SPEDIZIONE* NodeAt(int index) const;
  SPEDIZIONE* CurrentPending();  // advances to the next pending node; frees the chain when none
  void FreeChain();
  void StopThreads();

  // The port, the send list, the settings and the threads' shared state: kept out of this header,
  // so a program that links the library needs this header and SerialDefs.h only.
  struct Impl;
  std::unique_ptr<Impl> d;
};
