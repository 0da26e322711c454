#pragma once
// The serial link library's public vocabulary: the callback type, the reply states, the status codes, the
// activation modes and the queued-message record.
#include <cstdint>

// The library is built with its symbols hidden; this marks what it exports (CSerial, and the
// record below that CSerial's calls take). The rest of the library, its platform layer and the
// standard-library code it instantiates, stays inside it. The constants and the callback type
// below are compiled into the program that uses them and need no mark.
#define LINTRAX_EXPORT __attribute__((visibility("default")))

// The reply callback: (state, byte count, bytes). Called on the link's own threads; its result is
// ignored. See CSerial.h for the calling contract.
typedef int (*cb)(int* state, int len, char* data);

// Reply states kept for the callback between chunks.
constexpr int STATO_INIZIO = 0;       // no reply byte accepted yet (also: a send starts, count 0)
constexpr int STATO_COMPLETO = -1;    // stored by the callback: the reply is complete
constexpr int STATO_FINE_INVIO = -2;  // the link's final call for a message (count 0, no data)

// Status codes.
constexpr int SER_OK = 1;
constexpr int SER_ELEMENTO_ASSENTE = 10;
constexpr int SER_ERR_APERTURA = 1001;
constexpr int SER_ERR_IMPOSTAZIONI = 1002;
constexpr int SER_ERR_MASCHERA = 1003;
constexpr int SER_ERR_PURGE = 1004;
constexpr int SER_ERR_DTR = 1005;
constexpr int SER_ERR_CHIUSURA = 1006;
constexpr int SER_LISTA_VUOTA = 1007;
constexpr int SER_NO_TERMINALE = 1009;

// Activation modes: MODO_TERMINALE is 2, any other value means MODO_MESSAGGI.
constexpr int MODO_MESSAGGI = 1;
constexpr int MODO_TERMINALE = 2;

// Largest message the link queues.
constexpr unsigned int SPEDIZIONE_MAX_DATI = 1024;

// One queued message, a node of the send list.
struct LINTRAX_EXPORT SPEDIZIONE {
  char data[SPEDIZIONE_MAX_DATI];
  uint32_t len;
  cb callback;
  int32_t executions;  // sends left
  uint32_t timeout;    // ms to wait for the reply after each send
  uint8_t pending;     // 1 while still to be sent, 0 once retired
  SPEDIZIONE* next;
};
