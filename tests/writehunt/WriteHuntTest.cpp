// The write hunt: every dialog that writes to a board, driven against a simulated board with
// extreme and malformed inputs (entries, language-file presets, ZYL.INI defaults, erased words)
// and with the line going dead after some acknowledged writes. After every round it checks:
//   - no frame broke the wire rules;
//   - every word that changed holds the value the user or the files asked for, and that value is
//     one the word can hold and its meaning allows;
//   - a value out of range is refused before the first write, with a box, and no success;
//   - success only when every word of the batch holds what was asked;
//   - after a failure the batch is untouched or whole, or the user was told more than "the device
//     does not answer".
// A round whose dialog never got as far as its write (the line died before the dialog's first
// frame, and the dialog said that the device does not answer) is held to the board being untouched
// and no success; it owes no word about values it never came to check. In some rounds answered
// with Retry another board is put on the port while the box of a failed link is up: that board is
// then the one held to the rules, and nothing of the write may reach it.
// Rounds come from fixed seeds; KELVAST_WRITEHUNT_ROUNDS asks for more, KELVAST_WRITEHUNT_SEED
// for another start. A finding names its dialog, round and seed, so one round can be replayed.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CCycleInitDlg.h"
#include "CEepromDisplayDlg.h"
#include "CKtyCalDlg.h"
#include "CalibrationSupport.h"
#include "CSendCommandDlg.h"
#include "CSendKtyDlg.h"
#include "CSetValueDlg.h"
#include "CSettingsDlg.h"
#include "CTcCalDlg.h"
#include "CWriteBatch.h"
#include "CShowSettingsDlg.h"
#include "HuntBoard.h"
#include "HuntSettings.h"
#include "LinkGlobals.h"
#include "ProductionFixture.h"
#include "ProductionIds.h"
#include "TarvionGlobals.h"
#include "protocol/CValueCodec.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "protocol/TemperatureConversions.h"
#include "serial/SerialPort.h"

namespace {

// Clicks a Forms command button of a calibration dialog.
void ClickForms(plat::DialogBase& dialog, int id) {
  plat::Control* control = dialog.GetControl(id);
  auto* button = control ? qobject_cast<QPushButton*>(control->Widget()) : nullptr;
  ASSERT_NE(button, nullptr) << id;
  button->click();
}

using hunt::EnvInt;

int Rounds(int fallback = 10) { return EnvInt("KELVAST_WRITEHUNT_ROUNDS", fallback); }
unsigned BaseSeed() { return static_cast<unsigned>(EnvInt("KELVAST_WRITEHUNT_SEED", 3001)); }

// The 14-bit word a board stores for a signed number, by the board's own rule (magnitude + 14000
// for a negative number), or for a raw number (lot, serial); -1 when no word holds it.
long Stored(long long v, bool raw = false) {
  if (raw) return v >= 0 && v <= 0x3FFF ? static_cast<long>(v) : -1;
  if (v >= 0 && v <= 14000) return static_cast<long>(v);
  if (v < 0 && v >= -2383) return static_cast<long>(14000 - v);
  return -1;
}

// One word of a batch: what was asked, and what its meaning allows.
struct Asked {
  uint8_t word;
  long long value;
  long long low;
  long long high;
  bool raw = false;
  long Want() const { return Stored(value, raw); }
  bool InRange() const { return value >= low && value <= high && Want() >= 0; }
};

class WriteHunt : public ProductionFixture {
 protected:
  void SetUp() override {
    ProductionFixture::SetUp();
    ShortenLinkTimeouts();
    m_answer = plat::IDOK;
  }
  void TearDown() override {
    ProductionFixture::TearDown();
    g_serialLink.DisattivaComunicazione();
    m_huntPort.reset();
  }

  // A fresh board of the family on COM1, some words erased to 0x3FFF, the link open.
  void Attach(int family, std::mt19937& rng, bool eraseSome) {
    g_serialLink.DisattivaComunicazione();
    m_huntPort.reset();
    m_hunt = std::make_shared<HuntBoard>(family);
    m_hunt->Board().WireLog().ExpectViolations(true);  // reported per round below
    if (eraseSome) {
      for (uint8_t w = 0; w <= EE_LAST_WORD; w += 2)
        if (w != EE_SENSOR_TYPE && rng() % 4 == 0) m_hunt->Board().SetWord(w, 0x3FFF);
    }
    m_huntPort = std::make_unique<sim::SimPort>(m_hunt);
    ASSERT_TRUE(m_huntPort->Start());
    ASSERT_TRUE(m_huntPort->LinkAt(PathOf("ports") + "/COM1"));
    ASSERT_EQ(g_serialLink.AttivaComunicazione(1u, 9600ul, 0, static_cast<unsigned char>(8), MODO_MESSAGGI, nullptr),
              SER_OK);
    ASSERT_EQ(g_serialLink.retHandleCommDevice()->EscapeCommFunction(plat::SETRTS), 0u);
    g_comPort = 1;
  }

  // Whether a round answered with Retry puts another board on the port while a failure box is up:
  // half of them, drawn apart from the round's own draws, which stay as they were.
  static bool SwapOnRetry(unsigned seed, bool retry) { return retry && std::mt19937(seed ^ 0x5A17u)() % 2 == 0; }
  // Another board: the one on the port with another lot and serial number.
  MemoryImage OtherBoard() {
    MemoryImage other = m_hunt->Board().Memory();
    other[EE_LOT / 2] = 13;
    other[EE_SERIAL / 2] = 77;
    return other;
  }
  // From the first box of a failed link on, `other` is the board on the port.
  void SwapAtFailureBox(const MemoryImage& other) {
    m_swapped = false;
    plat::SetMessageBoxHook([this, other](const plat::MessageBoxCall& call) {
      m_boxes.push_back(call);
      if (!m_swapped && call.text.startsWith(m_noAnswerText)) {
        m_swapped = true;
        m_hunt->Board().SetMemory(other);
      }
      return m_answer;
    });
  }
  void NoSwap() {
    m_swapped = false;
    plat::SetMessageBoxHook([this](const plat::MessageBoxCall& call) {
      m_boxes.push_back(call);
      return m_answer;
    });
  }

  // The line dies after 0 to `batch` acknowledged writes for two frames (one command's sends),
  // in about half the rounds.
  void MaybeCut(std::mt19937& rng, int batch) {
    if (rng() % 2) m_hunt->CutAfter(static_cast<int>(rng() % (batch + 1)), 2);
  }

  // Checks one round; appends what it found to m_findings. The round reached its write when the
  // test drove the dialog's write (m_driven grew) since the last round judged.
  // `succeeded`: what the dialog told the user (its end code, or a write that ended without a box).
  // `shownOtherwise`: the dialog showed a refusal without a box (an entry it emptied).
  void Judge(const std::string& label, const std::vector<Asked>& batch, const MemoryImage& before, bool succeeded,
             size_t boxesBefore, bool shownOtherwise = false) {
    if (EnvInt("KELVAST_WRITEHUNT_VERBOSE", 0)) std::cout << label << " boxes " << m_boxes.size() - boxesBefore << "\n";
    const bool reached = m_driven > m_drivenJudged;
    m_drivenJudged = m_driven;
    std::vector<std::string> found;
    for (const std::string& broken : m_hunt->Board().WireLog().Entries()) found.push_back("wire: " + broken);
    const MemoryImage after = m_hunt->Board().Memory();
    bool anyOutOfRange = false, whole = true, untouched = true;
    for (const Asked& a : batch) {
      const uint16_t was = before[a.word / 2], now = after[a.word / 2];
      if (!a.InRange()) anyOutOfRange = true;
      const bool asked = a.InRange() && now == a.Want();
      if (now != was) untouched = false;
      if (!asked) whole = false;
      if (now != was && !asked) {
        std::ostringstream s;
        s << "word " << int(a.word) << " holds " << now << " (was " << was << "), asked " << a.value
          << (a.InRange() ? "" : " which it cannot take");
        found.push_back(s.str());
      }
    }
    for (size_t i = 0; i < after.size(); ++i) {
      bool inBatch = false;
      for (const Asked& a : batch) inBatch = inBatch || a.word / 2 == i;
      if (!inBatch && after[i] != before[i]) {
        std::ostringstream s;
        s << "word " << i * 2 << " outside the write changed from " << before[i] << " to " << after[i];
        found.push_back(s.str());
      }
    }
    const bool told = m_boxes.size() > boxesBefore || shownOtherwise;
    if (anyOutOfRange) {
      if (!untouched) found.push_back("an out-of-range value was not refused before the first write");
      if (succeeded) found.push_back("reported success with an out-of-range value");
      if (!told) found.push_back("refused nothing the user could see");
      bool saidWhat = shownOtherwise;
      for (size_t i = boxesBefore; i < m_boxes.size(); ++i)
        if (m_boxes[i].text != m_noAnswerText) saidWhat = true;
      if (told && !saidWhat && reached) found.push_back("refused with only \"the device does not answer\"");
    } else if (succeeded && !whole) {
      found.push_back("reported success with the batch not whole");
    } else if (!succeeded && !untouched && !whole) {
      bool saidMore = false;
      for (size_t i = boxesBefore; i < m_boxes.size(); ++i)
        if (m_boxes[i].text != m_noAnswerText) saidMore = true;
      if (!saidMore) found.push_back("batch left half written; the user was told only that the device does not answer");
    }
    for (const std::string& f : found) m_findings.push_back(label + ": " + f);
  }

  // Every test must have driven its write in most rounds, or it hunts nothing.
  void Report(const char* dialog, int rounds = Rounds()) {
    EXPECT_GE(m_driven * 2, rounds) << dialog << ": the write was reached in " << m_driven << " of " << rounds
                                    << " rounds";
    if (m_findings.empty()) return;
    std::ostringstream all;
    all << dialog << ": " << m_findings.size() << " finding(s)\n";
    for (const std::string& f : m_findings) all << "  " << f << "\n";
    ADD_FAILURE() << all.str();
  }

  static std::string Label(const char* dialog, int round, unsigned seed, const std::string& inputs) {
    std::ostringstream s;
    s << dialog << " round " << round << " seed " << seed << " [" << inputs << "]";
    return s.str();
  }

  std::shared_ptr<HuntBoard> m_hunt;
  std::unique_ptr<sim::SimPort> m_huntPort;
  std::vector<std::string> m_findings;
  int m_driven = 0;
  int m_drivenJudged = 0;  // m_driven when the last round was judged
  bool m_swapped = false;  // another board was put on the port in this round
  const QString m_noAnswerText = "Il dispositivo non risponde. Controllare il collegamento.";
};

// Numbers a file or an entry may hold: the edges of every range, values that wrap, and plain ones.
long long Extreme(std::mt19937& rng) {
  static const long long pool[] = {0,     1,     2,      7,     9,      -1,    -5000, 20000,
                                   40000, 16500, 14000,  14001, -2383,  -2384, 65535, 70000,
                                   2000,  300,   300000000};
  if (rng() % 3 == 0) return static_cast<long long>(rng() % 14001);
  return pool[rng() % (sizeof pool / sizeof pool[0])];
}

// Picks a preset: extreme in about half the rounds, else a sound one in [low, high].
long long Preset(std::mt19937& rng, long long low, long long high) {
  if (rng() % 2) return Extreme(rng);
  return low + static_cast<long long>(rng() % static_cast<unsigned>(high - low + 1));
}

// The cycle-start dialog writes the language file's presets, the lot typed and the output chosen.
TEST_F(WriteHunt, CycleStart) {
  for (int round = 0; round < Rounds(); ++round) {
    const unsigned seed = BaseSeed() + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    const bool resistive = rng() % 2;
    Attach(resistive ? FAMILY_RESISTIVE : FAMILY_TC_K, rng, true);
    const char* p = resistive ? "s10" : "s20";
    const long long action = Preset(rng, 0, 1), low = Preset(rng, -2383, 14000), high = Preset(rng, -2383, 14000),
                    emergency = Preset(rng, 0, 1);
    const long long lot = rng() % 3 == 0 ? Extreme(rng) : 1 + rng() % 13999;
    const int output = static_cast<int>(rng() % 2);
    for (auto [k, v] : {std::pair{0, action}, {1, low}, {2, high}, {4, emergency}})
      SetLot((p + std::to_string(k)).c_str(), std::to_string(v));
    MaybeCut(rng, 7);

    const std::vector<Asked> batch = {{EE_THRESHOLD_MIN, low, -2383, 14000}, {EE_THRESHOLD_MAX, high, -2383, 14000},
                                      {EE_ACTION, action, 0, 1},           {EE_SENSOR_TYPE, resistive ? 0 : 1, 0, 1},
                                      {EE_OUTPUT_TYPE, output, 0, 1},      {EE_LOT, lot, 1, 0x3FFF, true},
                                      {EE_EMERGENCY_ACTION, emergency, 0, 1}};
    const MemoryImage before = m_hunt->Board().Memory();
    const size_t boxes = m_boxes.size();
    ModalScript script;
    script.On<CCycleInitDlg>([&](CCycleInitDlg* d) {
      QPointer<CCycleInitDlg> guard(d);
      if (!WaitFor([d] { return d->IsWindowEnabled(IDC_INIT_CONTINUE); })) {
        d->close();
        return;
      }
      SetText(d, IDC_INIT_LOT, QString::number(lot));
      d->Combo(IDC_INIT_OUTPUT_COMBO).SetCurSel(output);
      const size_t shown = m_boxes.size();
      ++m_driven;
      Click(d, IDC_INIT_CONTINUE);
      // A refusal keeps the dialog open: leave it.
      if (guard && m_boxes.size() > shown && guard->isVisible()) Click(guard, IDC_INIT_EXIT);
    });
    CCycleInitDlg dlg;
    const int result = dlg.DoModal();
    std::ostringstream in;
    in << (resistive ? "resistive" : "thermocouple") << " action=" << action << " min=" << low << " max=" << high
       << " emergency=" << emergency << " lot=" << lot << " output=" << output << " result=" << result
       << " acks=" << m_hunt->Acks();
    Judge(Label("cycle start", round, seed, in.str()), batch, before, result == 0, boxes);
  }
  Report("cycle start");
}

// The preset display writes the presets of the lot under way, lot number included, as the file
// holds them.
TEST_F(WriteHunt, PresetDisplay) {
  for (int round = 0; round < Rounds(); ++round) {
    const unsigned seed = BaseSeed() + 1000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    const bool resistive = rng() % 2;
    Attach(resistive ? FAMILY_RESISTIVE : FAMILY_TC_K, rng, true);
    const char* p = resistive ? "s10" : "s20";
    const long long action = Preset(rng, 0, 1), low = Preset(rng, -2383, 14000), high = Preset(rng, -2383, 14000),
                    output = Preset(rng, 0, 1), emergency = Preset(rng, 0, 1);
    const long long lot = rng() % 3 == 0 ? Extreme(rng) : 1 + rng() % 13999;
    for (auto [k, v] : {std::pair{0, action}, {1, low}, {2, high}, {3, output}, {4, emergency}})
      SetLot((p + std::to_string(k)).c_str(), std::to_string(v));
    SetLot("s300", std::to_string(lot));
    SetLot("s302", resistive ? "0" : "1");
    SetLot("s301", std::to_string(1 + rng() % 5));  // a board finished since: the presets go out
    MaybeCut(rng, 7);

    const std::vector<Asked> batch = {{EE_THRESHOLD_MIN, low, -2383, 14000}, {EE_THRESHOLD_MAX, high, -2383, 14000},
                                      {EE_ACTION, action, 0, 1},           {EE_SENSOR_TYPE, resistive ? 0 : 1, 0, 1},
                                      {EE_OUTPUT_TYPE, output, 0, 1},      {EE_LOT, lot, 1, 0x3FFF, true},
                                      {EE_EMERGENCY_ACTION, emergency, 0, 1}};
    const MemoryImage before = m_hunt->Board().Memory();
    const size_t boxes = m_boxes.size();
    ModalScript script;
    script.On<CShowSettingsDlg>([&](CShowSettingsDlg* d) {
      QPointer<CShowSettingsDlg> guard(d);
      if (!WaitFor([d] { return d->IsWindowEnabled(IDC_SHOW_ACCEPT) || !d->isVisible(); })) {
        d->close();
        return;
      }
      if (!guard || !guard->isVisible()) return;
      const size_t shown = m_boxes.size();
      ++m_driven;
      Click(d, IDC_SHOW_ACCEPT);
      if (guard && m_boxes.size() > shown && guard->isVisible()) guard->close();
    });
    CShowSettingsDlg dlg;
    const int result = dlg.DoModal();
    std::ostringstream in;
    in << (resistive ? "resistive" : "thermocouple") << " action=" << action << " min=" << low << " max=" << high
       << " output=" << output << " emergency=" << emergency << " lot=" << lot << " result=" << result
       << " acks=" << m_hunt->Acks();
    Judge(Label("preset display", round, seed, in.str()), batch, before, result == 0, boxes);
  }
  Report("preset display");
}

// The KTY sender writes the ZYL.INI defaults: two temperatures in tenths, two counts.
TEST_F(WriteHunt, KtySender) {
  for (int round = 0; round < Rounds(); ++round) {
    const unsigned seed = BaseSeed() + 2000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    Attach(FAMILY_RESISTIVE, rng, true);
    // Degrees: sound ones lie between -238 and 1400, so that their tenths fit a word.
    const long long tLow = Preset(rng, -238, 1400), tHigh = Preset(rng, -238, 1400);
    const long long cLow = Preset(rng, 0, 14000), cHigh = Preset(rng, 0, 14000);
    WriteConfig("[VALORI_DEFAULT]\nKTY_DEFAULT_TEMP_LOW=" + std::to_string(tLow) +
                "\nKTY_DEFAULT_TEMP_HIGH=" + std::to_string(tHigh) + "\nKTY_DEFAULT_CONT_LOW=" +
                std::to_string(cLow) + "\nKTY_DEFAULT_CONT_HIGH=" + std::to_string(cHigh) + "\n");
    MaybeCut(rng, 4);
    const std::vector<Asked> batch = {{EE_CAL_22, tLow * 10, -2383, 14000},
                                      {EE_CAL_24, tHigh * 10, -2383, 14000},
                                      {EE_CAL_14, cLow, 0, 14000},
                                      {EE_CAL_16, cHigh, 0, 14000}};
    const MemoryImage before = m_hunt->Board().Memory();
    const size_t boxes = m_boxes.size();
    CSendKtyDlg dlg;
    ++m_driven;
    const int result = dlg.DoModal();
    std::ostringstream in;
    in << "TEMP_LOW=" << tLow << " TEMP_HIGH=" << tHigh << " CONT_LOW=" << cLow << " CONT_HIGH=" << cHigh
       << " result=" << result << " acks=" << m_hunt->Acks();
    Judge(Label("KTY sender", round, seed, in.str()), batch, before, result == 0, boxes);
  }
  Report("KTY sender");
}

// The KTY calibration writes two counts (captured, or the ZYL.INI defaults) and two typed
// temperatures in tenths; a cut line is answered with Retry or Cancel.
TEST_F(WriteHunt, KtyCalibration) {
  using D = CKtyCalDlg;
  // Its rounds are short and most of its faults need a cut at the right write: more of them.
  const int rounds = Rounds(40);
  for (int round = 0; round < rounds; ++round) {
    const unsigned seed = BaseSeed() + 3000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    Attach(FAMILY_RESISTIVE, rng, false);
    const long long cLow = Preset(rng, 0, 14000), cHigh = Preset(rng, 0, 14000);
    static const char* temps[] = {"-5.5", "21.37", "100", "1400", "1400.1", "-238.3", "-238.4", "-300", "2000", "0"};
    const std::string tLow = temps[rng() % 10], tHigh = temps[rng() % 10];
    const bool retry = rng() % 2;
    m_answer = retry ? plat::IDRETRY : plat::IDCANCEL;
    const MemoryImage other = OtherBoard();
    if (SwapOnRetry(seed, retry)) SwapAtFailureBox(other); else NoSwap();
    WriteConfig("[VALORI_DEFAULT]\nKTY_DEFAULT_TEMP_LOW=0\nKTY_DEFAULT_TEMP_HIGH=0\nKTY_DEFAULT_CONT_LOW=" +
                std::to_string(cLow) + "\nKTY_DEFAULT_CONT_HIGH=" + std::to_string(cHigh) + "\n");
    const std::vector<Asked> batch = {{EE_CAL_22, static_cast<long long>(std::trunc(std::stod(tLow) * 10)), -2383, 14000},
                                      {EE_CAL_24, static_cast<long long>(std::trunc(std::stod(tHigh) * 10)), -2383, 14000},
                                      {EE_CAL_14, cLow, 0, 14000},
                                      {EE_CAL_16, cHigh, 0, 14000}};
    const MemoryImage before = m_hunt->Board().Memory();
    const size_t boxes = m_boxes.size();
    bool succeeded = false;
    auto isWhole = [&] {
      const MemoryImage now = m_hunt->Board().Memory();
      for (const Asked& a : batch)
        if (now[a.word / 2] != a.Want()) return false;
      return true;
    };
    ModalScript script;
    script.On<CKtyCalDlg>([&](CKtyCalDlg* d) {
      auto caption = [d](int id) { return calib::FormsCaption(*d, id); };
      if (!WaitFor([&] { return !caption(D::IDC_CURRENT).isEmpty(); })) {
        d->close();
        return;
      }
      ClickForms(*d, D::IDC_DEFAULT);
      qobject_cast<QLineEdit*>(d->GetDlgItem(D::IDC_LOW_TEMP))->setText(QString::fromStdString(tLow));
      qobject_cast<QLineEdit*>(d->GetDlgItem(D::IDC_HIGH_TEMP))->setText(QString::fromStdString(tHigh));
      MaybeCut(rng, 4);
      const int acks = m_hunt->Acks();
      ++m_driven;
      ClickForms(*d, D::IDC_WRITE);
      // The write ends with the progress back at 0, or with a box.
      WaitFor([&] { return m_boxes.size() > boxes || (m_hunt->Acks() >= acks + 4 && d->Progress(D::IDC_PROGRESS).GetPos() == 0); });
      succeeded = m_boxes.size() == boxes;
      // After Retry the board answers again: give the dialog time to finish its batch, or to find
      // the board changed.
      if (d->isVisible() && retry && !succeeded && !m_swapped) WaitFor(isWhole, 4000);
      if (m_swapped) WaitFor([&] { return m_boxes.size() >= boxes + 2; }, 4000);
      if (d->isVisible()) ClickForms(*d, D::IDC_EXIT);
    });
    const int result = CKtyCalDlg().DoModal();
    std::ostringstream in;
    in << "CONT_LOW=" << cLow << " CONT_HIGH=" << cHigh << " low=" << tLow << " high=" << tHigh
       << (retry ? " Retry" : " Cancel") << (m_swapped ? " board changed" : "") << " result=" << result
       << " acks=" << m_hunt->Acks();
    Judge(Label("KTY calibration", round, seed, in.str()), batch, m_swapped ? other : before, succeeded, boxes);
  }
  Report("KTY calibration", rounds);
}

// The device settings dialog writes seven words: two thresholds, three list indexes, lot and
// serial number; a cut line is answered with Retry or Cancel.
TEST_F(WriteHunt, DeviceSettings) {
  using D = CSettingsDlg;
  for (int round = 0; round < Rounds(); ++round) {
    const unsigned seed = BaseSeed() + 4000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    Attach(rng() % 2 ? FAMILY_RESISTIVE : FAMILY_TC_K, rng, true);
    static const long long raws[] = {0, 1, 45, 13999, 16383, 16384, 20000, 65535, -1};
    const long long low = Preset(rng, -2383, 14000), high = Preset(rng, -2383, 14000);
    const long long lot = rng() % 2 ? raws[rng() % 9] : rng() % 0x4000, serial = rng() % 2 ? raws[rng() % 9] : rng() % 0x4000;
    const int action = static_cast<int>(rng() % 2), sensor = static_cast<int>(rng() % 3), output = static_cast<int>(rng() % 5);
    const bool retry = rng() % 2;
    m_answer = retry ? plat::IDRETRY : plat::IDCANCEL;
    const MemoryImage other = OtherBoard();
    if (SwapOnRetry(seed, retry)) SwapAtFailureBox(other); else NoSwap();
    const std::vector<Asked> batch = {
        {EE_THRESHOLD_MIN, low, -2383, 14000}, {EE_THRESHOLD_MAX, high, -2383, 14000}, {EE_ACTION, action, 0, 1},
        {EE_SENSOR_TYPE, sensor, 0, 2},        {EE_OUTPUT_TYPE, output, 0, 4},         {EE_LOT, lot, 0, 0x3FFF, true},
        {EE_SERIAL, serial, 0, 0x3FFF, true}};
    const MemoryImage before = m_hunt->Board().Memory();
    const size_t boxes = m_boxes.size();
    bool succeeded = false;
    auto isWhole = [&] {
      const MemoryImage now = m_hunt->Board().Memory();
      for (const Asked& a : batch)
        if (now[a.word / 2] != a.Want()) return false;
      return true;
    };
    ModalScript script;
    script.On<CSettingsDlg>([&](CSettingsDlg* d) {
      if (!WaitFor([&] { return d->IsWindowEnabled(D::IDC_WRITE); }))
        {
        d->close();
        return;
      }
      SetText(d, D::IDC_MIN, QString::number(low));
      SetText(d, D::IDC_MAX, QString::number(high));
      SetText(d, D::IDC_LOT, QString::number(lot));
      SetText(d, D::IDC_SERIAL, QString::number(serial));
      d->Combo(D::IDC_ACTION).SetCurSel(action);
      d->Combo(D::IDC_SENSOR).SetCurSel(sensor);
      d->Combo(D::IDC_OUTPUT).SetCurSel(output);
      MaybeCut(rng, 7);
      const int acks = m_hunt->Acks();
      ++m_driven;
      ClickForms(*d, D::IDC_WRITE);
      WaitFor([&] { return m_boxes.size() > boxes || (m_hunt->Acks() >= acks + 7 && d->IsWindowEnabled(D::IDC_WRITE)); });
      succeeded = m_boxes.size() == boxes;
      if (d->isVisible() && retry && !succeeded && !m_swapped) WaitFor(isWhole, 4000);
      if (m_swapped) WaitFor([&] { return m_boxes.size() >= boxes + 2; }, 4000);
      if (d->isVisible()) ClickForms(*d, D::IDC_EXIT);
    });
    const int result = CSettingsDlg().DoModal();
    std::ostringstream in;
    in << "min=" << low << " max=" << high << " action=" << action << " sensor=" << sensor << " output=" << output
       << " lot=" << lot << " serial=" << serial << (retry ? " Retry" : " Cancel")
       << (m_swapped ? " board changed" : "") << " result=" << result << " acks=" << m_hunt->Acks();
    Judge(Label("device settings", round, seed, in.str()), batch, m_swapped ? other : before, succeeded, boxes);
  }
  Report("device settings");
}

// The thermocouple calibration (free mode) writes the four captured counts, the gain computed
// from them, the reference temperature in tenths and as hundredths of an ohm, and the sensor
// type; the zero reading may lie above the channel's count, a capture may come before the first
// reading, and a cut line is answered with Retry or Cancel.
TEST_F(WriteHunt, ThermocoupleCalibration) {
  using D = CTcCalDlg;
  for (int round = 0; round < Rounds(); ++round) {
    const unsigned seed = BaseSeed() + 5000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    Attach(FAMILY_TC_K, rng, false);
    const int zero = rng() % 3 == 0 ? 5000 : -1;
    m_hunt->SetZeroReading(zero);
    const bool early = rng() % 4 == 0;  // capture before the first channel reply
    const double tA = 25.0 + rng() % 600, tB = rng() % 4 == 0 ? tA : 25.0 + rng() % 600;
    const double aLow = 15.0 + rng() % 10, aHigh = rng() % 4 == 0 ? aLow : 30.0 + rng() % 30;
    static const char* refs[] = {"25", "30.2", "22.5", "0", "-20.5", "850", "1400.1"};
    const std::string ref = refs[rng() % 2 ? rng() % 3 : rng() % 7];
    const bool retry = rng() % 2;
    m_answer = retry ? plat::IDRETRY : plat::IDCANCEL;
    const MemoryImage other = OtherBoard();
    if (SwapOnRetry(seed, retry)) SwapAtFailureBox(other); else NoSwap();
    std::vector<Asked> batch;
    const MemoryImage before = m_hunt->Board().Memory();
    const size_t boxes = m_boxes.size();
    bool succeeded = false, wrote = false;
    ModalScript script;
    script.On<CTcCalDlg>([&](CTcCalDlg* d) {
      auto caption = [d](int id) { return calib::FormsCaption(*d, id); };
      auto captureAt = [&](int button, double degrees, bool channel2) {
        if (channel2) m_hunt->Board().SetTemperature(degrees); else m_hunt->Board().SetAmbient(degrees);
        const int shown = channel2 ? D::IDC_TC_CURRENT : D::IDC_PT_CURRENT;
        if (!early) {
          const QString was = caption(shown);
          WaitFor([&] { return !caption(shown).isEmpty() && caption(shown) != was; }, 3000);
        }
        ClickForms(*d, button);
      };
      captureAt(D::IDC_MEMO_LOW_TC, tA, true);
      captureAt(D::IDC_MEMO_HIGH_TC, tB, true);
      captureAt(D::IDC_MEMO_LOW_PT, aLow, false);
      captureAt(D::IDC_MEMO_HIGH_PT, aHigh, false);
      if (!WaitFor([&] { return !caption(D::IDC_GAIN).isEmpty(); }, 3000)) return ClickForms(*d, D::IDC_EXIT);
      qobject_cast<QLineEdit*>(d->GetDlgItem(D::IDC_REF_TEMP))->setText(QString::fromStdString(ref));
      const size_t shownBefore = m_boxes.size();
      ClickForms(*d, D::IDC_COMPUTE);
      auto number = [&](int id, long long fallback) {
        bool ok = false;
        const long long v = caption(id).toLongLong(&ok);
        return ok ? v : fallback;
      };
      const long long a = number(D::IDC_POINT_A, 0), b = number(D::IDC_POINT_B, 0), c100 = number(D::IDC_COUNT_100, 0),
                      cRef = number(D::IDC_COUNT_REF, 0), gain = number(D::IDC_NEW_GAIN, -1);
      const double refDegrees = std::stod(ref);
      const long long tenths = static_cast<long long>(std::trunc(refDegrees * 10));
      const long long hundredths = std::llround(Pt100CelsiusToOhm(refDegrees, 1) * 100.0);
      batch = {{EE_CAL_04, c100, 0, 14000}, {EE_CAL_10, cRef, 0, 14000}, {EE_CAL_14, b, 0, 14000},
               {EE_CAL_12, a, 0, 14000},    {EE_TC_GAIN, gain, 1, 14000}, {EE_CAL_16, tenths, -2383, 14000},
               {EE_CAL_18, hundredths, 1, 14000}, {EE_SENSOR_TYPE_COPY, FAMILY_TC_K, 1, 2}};
      MaybeCut(rng, 8);
      const int acks = m_hunt->Acks();
      if (m_boxes.size() == shownBefore) ClickForms(*d, D::IDC_WRITE);
      wrote = true;
      ++m_driven;
      WaitFor([&] { return m_boxes.size() > shownBefore || (m_hunt->Acks() >= acks + 8 && d->Progress(D::IDC_PROGRESS).GetPos() == 0); });
      succeeded = m_boxes.size() == boxes;
      if (m_swapped) WaitFor([&] { return m_boxes.size() >= boxes + 2; }, 4000);
      if (d->isVisible() && retry && !succeeded && !m_swapped) {
        WaitFor([&] {
          const MemoryImage now = m_hunt->Board().Memory();
          for (const Asked& w : batch)
            if (now[w.word / 2] != w.Want()) return false;
          return true;
        }, 4000);
      }
      if (d->isVisible()) ClickForms(*d, D::IDC_EXIT);
    });
    CTcCalDlg dlg;
    const int result = dlg.DoModal();
    std::ostringstream in;
    in << "zero=" << zero << (early ? " early captures" : "") << " tc=" << tA << "/" << tB << " pt=" << aLow << "/"
       << aHigh << " ref=" << ref << (retry ? " Retry" : " Cancel") << (m_swapped ? " board changed" : "")
       << " result=" << result << " acks=" << m_hunt->Acks() << " asked:";
    for (const Asked& a : batch) in << " w" << int(a.word) << "=" << a.value;
    if (wrote)
      Judge(Label("thermocouple calibration", round, seed, in.str()), batch, m_swapped ? other : before, succeeded,
            boxes);
  }
  Report("thermocouple calibration");
}

// An odd number names no word: the single-word tools and a batch refuse it before any frame,
// and say so, instead of sending a frame the board turns away.
TEST_F(WriteHunt, OddWordsAreRefusedBeforeAnyFrame) {
  std::mt19937 rng(1);
  Attach(FAMILY_RESISTIVE, rng, false);
  const MemoryImage before = m_hunt->Board().Memory();
  const QString refusal = QString::fromUtf8("41 non è una parola della memoria della scheda (numeri pari da 0 a 62). "
                                            "Nulla è stato scritto.");
  ModalScript script;
  script.On<CSetValueDlg>([&](CSetValueDlg* d) {
    using D = CSetValueDlg;
    WaitFor([&] { return !calib::FormsCaption(*d, D::IDC_CURRENT).isEmpty(); });
    SetText(d, D::IDC_ADDRESS, "41");
    SetText(d, D::IDC_NEW, "5");
    ClickForms(*d, D::IDC_WRITE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, refusal);
    ClickForms(*d, D::IDC_EXIT);
  });
  EXPECT_EQ(CSetValueDlg().DoModal(), 1);
  for (const auto& [command, word, value] : {std::tuple{CMD_EE_WRITE, 41, 5}, std::tuple{CMD_EE_READ, 255, 41}}) {
    CSendCommandDlg send;
    send.m_command = command;
    send.m_wordNumber = static_cast<uint8_t>(word);
    send.m_value = static_cast<int16_t>(value);
    EXPECT_EQ(send.DoModal(), -1);
    EXPECT_EQ(m_boxes.back().text, refusal);
  }
  EXPECT_EQ(m_boxes.size(), 3u);
  CWriteBatch batch;
  EXPECT_TRUE(batch.Add(EE_SPARE_40, 5));
  EXPECT_FALSE(batch.Add(41, 5));
  EXPECT_FALSE(batch.AddPair(EE_SPARE_44, 45, 5));
  EXPECT_FALSE(batch.Send(nullptr));
  EXPECT_EQ(m_hunt->Board().Memory(), before);
  EXPECT_TRUE(m_hunt->Board().WireLog().Entries().empty());
}

// Numbers typed for a single-word tool's address: every word, odd numbers, past the end, garbage.
std::string AnyAddress(std::mt19937& rng, bool hex) {
  static const int pool[] = {0, 1, 2, 3, 7, 40, 41, 57, 58, 59, 61, 62, 63, 99, 255, -1, -2};
  if (rng() % 8 == 0) return "zz";
  const int a = rng() % 3 == 0 ? 2 * static_cast<int>(rng() % 32) : pool[rng() % (sizeof pool / sizeof pool[0])];
  if (!hex) return std::to_string(a);
  std::ostringstream s;
  s << (a < 0 ? "-" : "") << std::hex << std::abs(a);
  return s.str();
}

// A word a single-word tool was asked to write: its address (a memory word, or a stand-in that no
// value satisfies, so that the board must stay as it was) and its value.
Asked AskedWord(const std::string& address, int base, long long value, long long low, long long high, bool raw) {
  char* end = nullptr;
  const long a = std::strtol(address.c_str(), &end, base);
  const bool word = end != address.c_str() && *end == 0 && a >= 0 && IsMemoryWord(static_cast<unsigned>(a));
  if (!word) return {0, value, 1, 0, raw};
  return {static_cast<uint8_t>(a), value, low, high, raw};
}

// The single-word tools write one word the user names, with the value typed: the word display
// (decimal), the memory display (hexadecimal), and the production's one-command box. Addresses
// past the end, odd ones and garbage; values past the word; clicks before the first read; a cut
// line answered with Retry or Cancel.
TEST_F(WriteHunt, SingleWordTools) {
  const int rounds = Rounds(24);
  for (int round = 0; round < rounds; ++round) {
    const unsigned seed = BaseSeed() + 6000u + static_cast<unsigned>(round);
    std::mt19937 rng(seed);
    Attach(rng() % 2 ? FAMILY_RESISTIVE : FAMILY_TC_K, rng, true);
    static const long long values[] = {0, 1, 77, 14000, 14001, 16383, 16384, 20000, 65535, -1, -2383, -2384};
    const long long value = rng() % 3 == 0 ? static_cast<long long>(rng() % 0x4000) : values[rng() % 12];
    const int tool = static_cast<int>(rng() % 3);
    // The memory display takes no entry while it dumps; the one-command box has no entries.
    const bool garbage = tool != 2 && rng() % 10 == 0, early = tool == 0 && rng() % 4 == 0, retry = rng() % 2;
    m_answer = retry ? plat::IDRETRY : plat::IDCANCEL;
    const bool hex = tool == 1;
    std::string address = AnyAddress(rng, hex);
    const long long commandValue = std::clamp<long long>(value, INT16_MIN, INT16_MAX);
    if (tool == 2) address = std::to_string(static_cast<uint8_t>(std::strtol(address.c_str(), nullptr, 10)));
    std::ostringstream typedValue;
    if (hex) typedValue << (value < 0 ? "-" : "") << std::hex << std::llabs(value); else typedValue << value;
    const QString typed = garbage ? QStringLiteral("1x") : QString::fromStdString(typedValue.str());
    // A garbage value is one no word can take.
    const Asked asked = AskedWord(address, hex ? 16 : 10, garbage ? -100000 : tool == 2 ? commandValue : value,
                                  tool == 2 ? CValueCodec::kMin16 : 0,
                                  tool == 2 ? CValueCodec::kMax16 : EE_WORD_MASK, tool != 2);
    const MemoryImage before = m_hunt->Board().Memory();
    const size_t boxes = m_boxes.size();
    bool succeeded = false, emptied = false;
    int result = 0;
    int acks = m_hunt->Acks();
    auto settled = [&] { return m_boxes.size() > boxes || m_hunt->Acks() > acks; };
    if (tool == 0) {
      using D = CSetValueDlg;
      ModalScript script;
      script.On<D>([&](D* d) {
        QPointer<D> guard(d);
        if (!early) WaitFor([&] { return !calib::FormsCaption(*d, D::IDC_CURRENT).isEmpty(); }, 3000);
        SetText(d, D::IDC_ADDRESS, QString::fromStdString(address));
        SetText(d, D::IDC_NEW, typed);
        MaybeCut(rng, 0);
        acks = m_hunt->Acks();
        ++m_driven;
        ClickForms(*d, D::IDC_WRITE);
        WaitFor([&] { return settled() || !guard || !guard->isVisible(); }, 3000);
        succeeded = m_boxes.size() == boxes;
        if (guard && guard->isVisible()) ClickForms(*guard, D::IDC_EXIT);
      });
      result = D().DoModal();
    } else if (tool == 1) {
      using D = CEepromDisplayDlg;
      ModalScript script;
      script.On<D>([&](D* d) {
        QPointer<D> guard(d);
        if (!early) WaitFor([&] { return !d->IsDumping() && !calib::FormsCaption(*d, D::IDC_CHECKSUM).isEmpty(); }, 5000);
        auto* addressEdit = qobject_cast<QLineEdit*>(d->GetDlgItem(D::IDC_ADDRESS));
        auto* valueEdit = qobject_cast<QLineEdit*>(d->GetDlgItem(D::IDC_NEW));
        addressEdit->setFocus();
        addressEdit->setText(QString::fromStdString(address));
        valueEdit->setFocus();
        valueEdit->setText(typed);
        MaybeCut(rng, 0);
        acks = m_hunt->Acks();
        ++m_driven;
        ClickForms(*d, D::IDC_WRITE);
        emptied = guard && (addressEdit->text().isEmpty() || valueEdit->text().isEmpty());
        WaitFor([&] { return settled() || !guard || !guard->isVisible(); }, 3000);
        // A write read back starts the dump again: let it finish.
        if (guard) WaitFor([&] { return !guard || !guard->isVisible() || !guard->IsDumping(); }, 5000);
        succeeded = m_boxes.size() == boxes && m_hunt->Acks() > acks;
        if (guard && guard->isVisible()) ClickForms(*guard, D::IDC_EXIT);
      });
      result = D().DoModal();
    } else {
      CSendCommandDlg send;
      send.m_command = CMD_EE_WRITE;
      send.m_wordNumber = static_cast<uint8_t>(std::stoi(address));
      send.m_value = static_cast<int16_t>(commandValue);
      MaybeCut(rng, 0);
      ++m_driven;
      result = send.DoModal();
      succeeded = result == 0;
    }
    std::ostringstream in;
    static const char* names[] = {"word display", "memory display", "one command"};
    in << names[tool] << " address=" << address << " value=" << typed.toStdString() << (early ? " early" : "")
       << (retry ? " Retry" : " Cancel") << " result=" << result << " acks=" << m_hunt->Acks();
    Judge(Label("single-word tools", round, seed, in.str()), {asked}, before, succeeded, boxes, emptied);
  }
  Report("single-word tools", rounds);
}

}  // namespace
