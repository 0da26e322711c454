#pragma once
// The program's shared state (port number from ZylS.ini, the last action read, the port error
// switch, the lock-out phase, the message texts of the current language) and the three routines
// that put a language's texts on the main form.
#include <QString>
#include <cstdint>

class Form1;

class Module1 {
 public:
  static inline double NUMERO_PORTA = 1;
  static inline int16_t AZIONE_SEL = 10;  // 10: no action read
  static inline int16_t ERRORE_PORTA = 0;
  static inline int16_t FASE_TIMER2 = 0;
  static inline QString MSG_ERR_COMM;
  static inline QString MSG_RIPROVA;
  static inline QString MSG_COM_NON_VALIDA;
  static inline QString MSG_COM_NON_DISP;
  static inline QString MSG_SCEGLI_COM;
  static inline QString MSG_ERRORE;
  // The parameter write's refusals and its incomplete-write question (%1 as noted).
  static inline QString MSG_LEGGI_PRIMA;       // no complete read on the open port
  static inline QString MSG_SENSORE_IGNOTO;    // %1: the sensor type byte
  static inline QString MSG_SCEGLI_VOCE;       // %1: the caption of a list without a choice
  static inline QString MSG_NON_NUMERO;        // %1: a set point's name
  static inline QString MSG_SET_POINT;         // %1: "MAX" or "min"
  static inline QString MSG_NON_CONFERMATI;    // %1: the settings the device did not confirm
  static inline QString MSG_SCRITTO_IN_PARTE;  // %1: a set point with only its high byte written
  static inline QString MSG_RISCRIVI;          // asks whether to write everything again
  static inline QString MSG_ALTRO_DISPOSITIVO; // %1: what differs from the read on the device
  static inline QString MSG_CAMBIATO_IN_SCRITTURA;  // another device came in during a write
  // %1: the settings the read-back after a write finds other than written.
  static inline QString MSG_NON_TENUTI;
  // The session ended while the write-again question was open (standard error); %1: the program,
  // %2: the settings the device did not confirm, each with its addresses in brackets.
  static inline QString MSG_FINE_SESSIONE;
  static inline QString MSG_PORTA_INI;         // %1: a port ZylS.ini names that cannot exist
  static inline QString MSG_INI_NON_TESTO;     // ZylS.ini is no plain text: no port, what to do
  // Set by the confirmation form.
  static inline int16_t RISPOSTA_CONFERMA = 0;
  static inline int16_t CONFERMA_CONTINUA = 0;

  // Back to the values of a fresh program start (the message texts empty).
  static void Reset();

  static void LINGUA_ITA(Form1& form);
  static void LINGUA_ING(Form1& form);
  static void LINGUA_TED(Form1& form);
  // 1 Italian, 2 English, 3 German.
  static void Apply(Form1& form, int language);
};
