/*
 * Switches the form between Italian, English and German and resets variables shared across the
 * program. Each language is one LanguageTexts table; Apply picks the routine for a language
 * number, which switches Qt's own texts and then hands its table to ApplyTexts. That puts the
 * captions on the form and copies the messages into Module1's MSG_ variables, from which Form1
 * takes them when it shows a message. Reset empties those messages, so a language has to be
 * applied after it before a message is shown.
 */
#include "Module1.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "Form1.h"
#include "ui/QtTranslations.h"

namespace {

// The tables fill this struct by position, so the field order is also the order of their strings.
// A new message needs a field, a string at the same place in each table, a line in ApplyTexts and
// an entry in Reset. Too few strings still compile: the fields left over are null, and
// QString::fromUtf8 turns them into empty texts.
struct LanguageTexts {
  const char* frameCom;
  const char* frame2;
  const char* frame3;
  const char* tab;
  const char* labels[8];  // Label1 0, 1, 2, 3, 4, 5, 8, 9
  const char* set;
  // Messages that send the user back to reading quote this caption in brackets, such as (READ);
  // change both together.
  const char* read;
  const char* exit;
  // heat and cool become entries 0 and 1 of Combo2, and Form1 writes that index as the action
  // byte, so their order must be the same in each language.
  const char* heat;
  const char* cool;
  const char* errComm;
  const char* retry;
  const char* error;
  const char* comInvalid;
  const char* comUnavailable;
  const char* chooseCom;
  const char* readFirst;
  const char* unknownSensor;
  const char* chooseEntry;
  const char* notNumber;
  // Form1 puts a caption in %1 and uses the result as a name in other messages: caption X gives "X
  // set point", and notNumber then begins "The X set point is not a number."
  const char* setPoint;
  const char* notConfirmed;
  // For a set point whose high byte was confirmed but whose low byte was not. If the write to
  // address 9 fails, the set point at 8 and 9 is listed as "X set point (only partly written)".
  const char* partlyWritten;
  const char* rewrite;
  const char* otherDevice;
  const char* iniPort;
  const char* iniNotText;
  const char* changedInWrite;
  // The one text with two placeholders: %1 takes the program's name, %2 the unconfirmed settings
  // with their addresses, such as [8-9].
  const char* sessionEnded;
  const char* notHeld;
};

// Neighbouring literals without a comma form one string. A comma lost between two texts after the
// labels joins them and shifts each later text by one field, with no compile error.
const LanguageTexts kItalian = {
    "Impostazione COM", "Impostazioni del dispositivo", "Selezione lingua", "Visualizza",
    {"Temperatura sensore (°C)", "Allarme", "Tipo di sensore", "Tipo di uscita", "Lotto", "N.Serie",
     "Ritenzione stato", "Azione"},
    "IMPOSTA", "LEGGI", "Esci", "CALDO", "FREDDO",
    "Si e' presentato un errore di comunicazione.", "Si desidera riprovare?", "Errore",
    "Numero di porta COM non valido.", "Il numero della COM selezionato non e' disponibile!",
    "Sceglierne uno valido.",
    "Prima leggere i parametri del dispositivo (LEGGI). Nessun valore e' stato scritto.",
    "Tipo di sensore sconosciuto (%1). Nessun valore e' stato scritto.",
    "Scegliere un valore per \"%1\". Nessun valore e' stato scritto.",
    "Il %1 non e' un numero. Nessun valore e' stato scritto.",
    "set point %1",
    "Il dispositivo non ha confermato: %1.",
    "%1 (scritto solo in parte)",
    "Riscrivere tutte le impostazioni?",
    "Il dispositivo collegato non e' quello letto o non ha piu' i valori letti (diversi: %1). "
    "Leggere i parametri di questo dispositivo (LEGGI). Nessun valore e' stato scritto su di esso.",
    "ZylS.ini indica la porta %1, che non esiste. Nessuna porta e' stata aperta.",
    "ZylS.ini non e' un file di testo semplice (e' danneggiato o salvato in un altro formato): non "
    "indica alcuna porta, quindi nessuna porta e' stata aperta. Scegliere la porta nell'elenco: il "
    "file verra' riscritto.",
    "Durante la scrittura e' stato collegato un altro dispositivo: tipo di sensore, tipo di "
    "uscita, lotto o numero di serie sono cambiati. La scrittura non e' completa: una parte delle "
    "impostazioni puo' essere andata al dispositivo letto prima. I valori mostrati sono quelli del "
    "dispositivo collegato ora: controllarli, leggere il dispositivo (LEGGI) e scrivere di nuovo.",
    "%1: la sessione e' terminata durante una scrittura incompleta. Il dispositivo non ha "
    "confermato (tra parentesi quadre gli indirizzi): %2. Nient'altro e' stato scritto. Leggere il "
    "dispositivo (LEGGI) e scrivere di nuovo.",
    "Il dispositivo non contiene i valori scritti per: %1. Puo' non averli memorizzati, o durante "
    "la scrittura e' stato collegato un altro dispositivo senza numero di serie. La scrittura non "
    "e' completa. I valori mostrati sono quelli che il dispositivo contiene ora: controllare il "
    "dispositivo, inserire i valori voluti e scrivere di nuovo."};

// Placeholders must match those of the other tables text by text, since Form1 passes the same
// arguments in each language; without its %1 a message would lose the name it reports.
const LanguageTexts kEnglish = {
    "COM Set", "Device settings", "Language selection", "Show",
    {"Probe temperature (°C)", "Alarm", "Sensor type", "Output type", "Batch", "Serial Nr.",
     "Hold Status", "Action"},
    "SET", "READ", "Esc", "HEAT", "COOL",
    "Serial communication error !", "Would you like retry?", "Error", "COM Port not valid!",
    "The selected COM port is not available", "Please select an available COM port!",
    "Read the device parameters first (READ). Nothing was written.",
    "Unknown sensor type (%1). Nothing was written.",
    "Choose a value for \"%1\". Nothing was written.",
    "The %1 is not a number. Nothing was written.",
    "%1 set point",
    "Not confirmed by the device: %1.",
    "%1 (only partly written)",
    "Write all settings again?",
    "The connected device is not the one that was read, or no longer holds the values read "
    "(different: %1). Read this device's parameters (READ). Nothing was written to it.",
    "ZylS.ini names the port %1, which does not exist. No port was opened.",
    "ZylS.ini is not plain text (it is damaged or was saved in another format): it names no port, "
    "so no port was opened. Choose the port in the list: the file is then written anew.",
    "Another device was connected during the write: the sensor type, output type, batch or "
    "serial number changed. The write is not complete: part of the settings may have gone to "
    "the device read before. The values shown are those of the device connected now: check "
    "them, read the device (READ) and write again.",
    "%1: the session ended during an incomplete write. Not confirmed by the device (addresses in "
    "brackets): %2. Nothing more was written. Read the device (READ) and write again.",
    "The device does not hold the values written for: %1. It may not have stored them, or another "
    "device without a serial number was connected during the write. The write is not complete. "
    "The values shown are those the device holds now: check the device, enter the values wanted "
    "and write again."};

// Word order is free as long as the placeholder stays: the name comes last in "Sollwert %1" and
// first in "%1 set point". The umlauts must be stored as UTF-8, which is what ApplyTexts decodes.
const LanguageTexts kGerman = {
    "Ansatz COM", "Einstellungen der Vorrichtung", "Spracheauswahl", "Visualisierung",
    {"Sensorstemperatur(°C)", "Alarm", "Sensorssorte", "Ausgangsart", "Produktionsnum.",
     "Serienummer", "Status Erhaltung", "Aktion"},
    "Angesetzt", "Lesen", "Ausgang", "WARM", "KALT",
    "Ein Kommunikatiosfehler ist aufgetreten ", "Moechten Sie wiederversuchen?", "Fehler",
    "Die COM Tuernummer stimmt nicht", "Die ausgewaehlte COM Nummer stimmt nicht",
    "Waehlen Sie eine gueltige Nummer",
    "Lesen Sie zuerst die Parameter des Geräts (Lesen). Es wurde nichts geschrieben.",
    "Unbekannter Sensortyp (%1). Es wurde nichts geschrieben.",
    "Wählen Sie einen Wert für \"%1\". Es wurde nichts geschrieben.",
    "Der %1 ist keine Zahl. Es wurde nichts geschrieben.",
    "Sollwert %1",
    "Vom Gerät nicht bestätigt: %1.",
    "%1 (nur teilweise geschrieben)",
    "Alle Einstellungen erneut schreiben?",
    "Das angeschlossene Gerät ist nicht das gelesene oder hat die gelesenen Werte nicht mehr "
    "(abweichend: %1). Lesen Sie die Parameter dieses Geräts (Lesen). Es wurde nichts in dieses "
    "Gerät geschrieben.",
    "ZylS.ini nennt den Anschluss %1, den es nicht gibt. Es wurde kein Anschluss geöffnet.",
    "ZylS.ini ist keine einfache Textdatei (sie ist beschädigt oder in einem anderen Format "
    "gespeichert): Sie nennt keinen Anschluss, daher wurde kein Anschluss geöffnet. Wählen Sie den "
    "Anschluss in der Liste: Die Datei wird dann neu geschrieben.",
    "Während des Schreibens wurde ein anderes Gerät angeschlossen: Sensortyp, Ausgangsart, "
    "Produktionsnummer oder Seriennummer haben sich geändert. Das Schreiben ist nicht "
    "vollständig: ein Teil der Einstellungen kann an das zuvor gelesene Gerät gegangen sein. Die "
    "angezeigten Werte sind die des jetzt angeschlossenen Geräts: prüfen Sie sie, lesen Sie das "
    "Gerät (Lesen) und schreiben Sie erneut.",
    "%1: Die Sitzung endete während eines unvollständigen Schreibens. Vom Gerät nicht bestätigt "
    "(Adressen in eckigen Klammern): %2. Es wurde nichts weiter geschrieben. Lesen Sie das Gerät "
    "(Lesen) und schreiben Sie erneut.",
    "Das Gerät enthält nicht die geschriebenen Werte für: %1. Es hat sie möglicherweise nicht "
    "gespeichert, oder während des Schreibens wurde ein anderes Gerät ohne Seriennummer "
    "angeschlossen. Das Schreiben ist nicht vollständig. Die angezeigten Werte sind die, die das "
    "Gerät jetzt enthält: prüfen Sie das Gerät, geben Sie die gewünschten Werte ein und schreiben "
    "Sie erneut."};

void ApplyTexts(Form1& f, const LanguageTexts& t) {
  f.Frame_Com->setTitle(QString::fromUtf8(t.frameCom));
  f.Frame2->setTitle(QString::fromUtf8(t.frame2));
  f.Frame3->setTitle(QString::fromUtf8(t.frame3));
  // Renames just the tab in front. currentIndex() is -1 when there are no tabs; setTabText then
  // gets 0 and ignores it.
  f.SSTab1->setTabText(f.SSTab1->currentIndex() < 0 ? 0 : f.SSTab1->currentIndex(),
                       QString::fromUtf8(t.tab));
  // Texts 6 and 7 go to Label1[8] and Label1[9]; Label1[6], [7] and [10] are not set here. Form1
  // builds setting names from these captions, so its messages use the words seen on the form.
  const int labelIndex[8] = {0, 1, 2, 3, 4, 5, 8, 9};
  for (int i = 0; i < 8; ++i) f.Label1[labelIndex[i]]->setText(QString::fromUtf8(t.labels[i]));
  f.Comm_IM->setText(QString::fromUtf8(t.set));
  f.Com_LETT->setText(QString::fromUtf8(t.read));
  f.Comm_Esci->setText(QString::fromUtf8(t.exit));
  // Without this, each language change would add two more entries, while Form1 accepts only index
  // 0 or 1.
  f.Combo2->clear();
  f.Combo2->addItem(QString::fromUtf8(t.heat));
  f.Combo2->addItem(QString::fromUtf8(t.cool));
  // Filling an empty list normally makes its first entry current. -1 undoes that, so no action
  // looks chosen unless AZIONE_SEL selects one below; Form1 refuses to write while the index is
  // -1.
  f.Combo2->setCurrentIndex(-1);
  f.Combo2->setEditText(QString());
  // The MSG_ strings serve as templates: arg() returns a new string and leaves them unchanged, so
  // each can be filled repeatedly.
  Module1::MSG_ERR_COMM = QString::fromUtf8(t.errComm);
  Module1::MSG_RIPROVA = QString::fromUtf8(t.retry);
  Module1::MSG_ERRORE = QString::fromUtf8(t.error);
  Module1::MSG_COM_NON_VALIDA = QString::fromUtf8(t.comInvalid);
  Module1::MSG_COM_NON_DISP = QString::fromUtf8(t.comUnavailable);
  Module1::MSG_SCEGLI_COM = QString::fromUtf8(t.chooseCom);
  Module1::MSG_LEGGI_PRIMA = QString::fromUtf8(t.readFirst);
  Module1::MSG_SENSORE_IGNOTO = QString::fromUtf8(t.unknownSensor);
  Module1::MSG_SCEGLI_VOCE = QString::fromUtf8(t.chooseEntry);
  Module1::MSG_NON_NUMERO = QString::fromUtf8(t.notNumber);
  Module1::MSG_SET_POINT = QString::fromUtf8(t.setPoint);
  Module1::MSG_NON_CONFERMATI = QString::fromUtf8(t.notConfirmed);
  Module1::MSG_SCRITTO_IN_PARTE = QString::fromUtf8(t.partlyWritten);
  Module1::MSG_RISCRIVI = QString::fromUtf8(t.rewrite);
  Module1::MSG_ALTRO_DISPOSITIVO = QString::fromUtf8(t.otherDevice);
  Module1::MSG_PORTA_INI = QString::fromUtf8(t.iniPort);
  Module1::MSG_INI_NON_TESTO = QString::fromUtf8(t.iniNotText);
  Module1::MSG_CAMBIATO_IN_SCRITTURA = QString::fromUtf8(t.changedInWrite);
  Module1::MSG_FINE_SESSIONE = QString::fromUtf8(t.sessionEnded);
  Module1::MSG_NON_TENUTI = QString::fromUtf8(t.notHeld);
  // The action shown after a read keeps its meaning in the new language.
  if (Module1::AZIONE_SEL >= 0 && Module1::AZIONE_SEL < f.Combo2->count())
    f.Combo2->setCurrentIndex(Module1::AZIONE_SEL);
}

}  // namespace

void Module1::Reset() {
  NUMERO_PORTA = 1;
  // 10 lies outside Combo2's entries 0 and 1, so ApplyTexts leaves the list blank; a 1 would
  // select FREDDO, COOL or KALT.
  AZIONE_SEL = 10;
  ERRORE_PORTA = 0;
  FASE_TIMER2 = 0;
  MSG_ERR_COMM.clear();
  MSG_RIPROVA.clear();
  MSG_COM_NON_VALIDA.clear();
  MSG_COM_NON_DISP.clear();
  MSG_SCEGLI_COM.clear();
  MSG_ERRORE.clear();
  // With the six cleared above, these are the messages ApplyTexts sets; one added there belongs
  // here too, or its old text would outlive a reset.
  for (QString* t : {&MSG_LEGGI_PRIMA, &MSG_SENSORE_IGNOTO, &MSG_SCEGLI_VOCE, &MSG_NON_NUMERO,
                     &MSG_SET_POINT, &MSG_NON_CONFERMATI, &MSG_SCRITTO_IN_PARTE, &MSG_RISCRIVI,
                     &MSG_ALTRO_DISPOSITIVO, &MSG_PORTA_INI, &MSG_INI_NON_TESTO,
                     &MSG_CAMBIATO_IN_SCRITTURA, &MSG_FINE_SESSIONE, &MSG_NON_TENUTI})
    t->clear();
}

// Each routine also makes the standard buttons of the message boxes speak its language.
void Module1::LINGUA_ITA(Form1& form) {
  plat::QtTranslations::Use(QStringLiteral("it"));
  ApplyTexts(form, kItalian);
}
void Module1::LINGUA_ING(Form1& form) {
  plat::QtTranslations::Use(QStringLiteral("en"));
  ApplyTexts(form, kEnglish);
}
void Module1::LINGUA_TED(Form1& form) {
  plat::QtTranslations::Use(QStringLiteral("de"));
  ApplyTexts(form, kGerman);
}

// Any number other than 2 or 3, 0 included, gives Italian, so an unknown value still fills the
// form with texts.
void Module1::Apply(Form1& form, int language) {
  if (language == 2)
    LINGUA_ING(form);
  else if (language == 3)
    LINGUA_TED(form);
  else
    LINGUA_ITA(form);
}
