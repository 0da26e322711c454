// What a write of the calibration dialogs takes on the simulated 9600-baud line (every byte its
// time, both ways): the calibration points of a resistive and of a thermocouple board, the KTY
// calibration and the thermocouple calibration. For each, the median over a few writes of the
// reads before the first word goes out, their time, the time of the write's words, the whole, from
// the dialog's first request for the write to the acknowledgement of its last word, and the
// calibration dialog's reading of the board after it, up to its first poll (which its timer starts
// 200 ms after the last reply).
// Prints figures; asserts nothing about them. Run build/bin/kelvast-calibration-bench
// (offscreen unless a display is set); KELVAST_BENCH_WRITES sets the writes per dialog (5).
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "CCalibrationDlg.h"
#include "CKtyCalDlg.h"
#include "CTcCalDlg.h"
#include "CalibrationFixture.h"
#include "CutBoard.h"
#include "protocol/CommandCodes.h"
#include "protocol/MemoryMap.h"
#include "simulator/SimFaults.h"

namespace {

using Clock = std::chrono::steady_clock;

// A board that notes when each request reached it and what it asked.
class TimedBoard : public CutBoard {
 public:
  using CutBoard::CutBoard;
  struct Request {
    Clock::time_point at;
    uint8_t code;
    uint8_t word;  // the word a read asks for
  };
  void Feed(const uint8_t* data, size_t size, std::vector<sim::SimAnswer>& answers) override {
    const size_t before = answers.size();
    CutBoard::Feed(data, size, answers);
    std::lock_guard lock(m_mutex);
    for (size_t i = before; i < answers.size(); ++i)
      if (answers[i].echo.size() == 4) m_requests.push_back({Clock::now(), answers[i].echo[0], answers[i].echo[2]});
  }
  std::vector<Request> Requests() {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }

 private:
  std::mutex m_mutex;
  std::vector<Request> m_requests;
};

int Writes() {
  const char* text = std::getenv("KELVAST_BENCH_WRITES");
  const int n = text ? std::atoi(text) : 5;
  return n > 0 ? n : 5;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void SetEdit(plat::DialogBase& dlg, int id, const char* text) {
  qobject_cast<QLineEdit*>(dlg.GetDlgItem(id))->setText(text);
}

}  // namespace

class CalibrationWriteBench : public CalibrationTest {
 protected:
  struct Dialog {
    const char* name;
    int family;
    std::function<std::unique_ptr<plat::DialogBase>()> make;
    int readyField;
    std::function<void(plat::DialogBase&)> prepare;
    int writeButton;
    int words;
  };

  // One write: the memory requests from the first one that belongs to it (the polls read no word
  // but 58 and the thermocouple gain, 6) to the last word written.
  void Measure(const Dialog& d, TimedBoard& board) {
    std::vector<double> reads, check, batch, whole, rereads, reread;
    for (int i = 0; i < Writes(); ++i) {
      board.SetMemory(sim::SimKelvastD::DefaultMemory(d.family));
      const int writesBefore = board.Writes();
      size_t first = 0;
      const std::unique_ptr<plat::DialogBase> dlg = d.make();
      Run(*dlg, [&] {
        if (!WaitFor([&] { return !Caption(*dlg, d.readyField).isEmpty(); }, 20000)) return;
        d.prepare(*dlg);
        WaitFor([] { return false; }, 300);  // the poll under way, if any, comes back
        first = board.Requests().size();
        Click(*dlg, d.writeButton);
        WaitFor([&] { return board.Writes() >= writesBefore + d.words; }, 20000);
        // The calibration dialog reads the board again and then polls its channels.
        const size_t written = board.Requests().size();
        WaitFor([&] {
          const std::vector<TimedBoard::Request> now = board.Requests();
          for (size_t k = written; k < now.size(); ++k)
            if (now[k].code == CMD_READ_CH1 || now[k].code == CMD_READ_CH2) return true;
          return false;
        }, 5000);
      });
      const std::vector<TimedBoard::Request> all = board.Requests();
      std::vector<TimedBoard::Request> mine;
      for (size_t k = first; k < all.size(); ++k) {
        const TimedBoard::Request& r = all[k];
        const bool read = r.code == CMD_EE_READ;
        if (!read && r.code < CMD_EE_WRITE) continue;  // a channel
        if (mine.empty() && read && (r.word == EE_SENSOR_TYPE || r.word == EE_TC_GAIN)) continue;  // a poll
        mine.push_back(r);
      }
      size_t firstWrite = 0;
      while (firstWrite < mine.size() && mine[firstWrite].code < CMD_EE_WRITE) ++firstWrite;
      if (firstWrite >= mine.size() || mine.size() < firstWrite + static_cast<size_t>(d.words)) continue;
      const size_t lastWrite = firstWrite + static_cast<size_t>(d.words) - 1;
      // The last word's exchange: its echo and answer, 8 bytes of about 1.04 ms each.
      const auto exchange = std::chrono::microseconds(8 * 1042);
      reads.push_back(static_cast<double>(firstWrite));
      check.push_back(Ms(mine[firstWrite].at - mine[0].at));
      batch.push_back(Ms(mine[lastWrite].at + exchange - mine[firstWrite].at));
      whole.push_back(Ms(mine[lastWrite].at + exchange - mine[0].at));
      // After the last word: the word reads up to the first channel request (a zero reading goes
      // with them on a thermocouple board).
      size_t k = 0;
      while (k < all.size() && !(all[k].at == mine[lastWrite].at && all[k].code == mine[lastWrite].code)) ++k;
      int n = 0;
      for (++k; k < all.size() && all[k].code != CMD_READ_CH1 && all[k].code != CMD_READ_CH2; ++k)
        if (all[k].code == CMD_EE_READ) ++n;
      rereads.push_back(n);
      reread.push_back(k < all.size() && n > 0 ? Ms(all[k].at - mine[lastWrite].at) : 0);
    }
    std::printf("%-26s %3.0f reads %6.1f ms | %d words %6.1f ms | whole %6.1f ms | read again: %2.0f reads %6.1f ms\n",
                d.name, Median(reads), Median(check), d.words, Median(batch), Median(whole), Median(rereads),
                Median(reread));
  }
};

TEST_F(CalibrationWriteBench, Figures) {
  using C = CCalibrationDlg;
  using K = CKtyCalDlg;
  using T = CTcCalDlg;
  auto board = std::make_shared<TimedBoard>(FAMILY_RESISTIVE);
  StartBoard(board);
  sim::SimFaults line;
  line.lineTime = true;
  m_port->SetFaults(line);
  auto points = [](const char* low, const char* high) {
    return [low, high](plat::DialogBase& d) {
      SetEdit(d, C::IDC_QUANTITY_LOW, low);
      SetEdit(d, C::IDC_QUANTITY_HIGH, high);
    };
  };
  const Dialog dialogs[] = {
      {"calibration points, RTD", FAMILY_RESISTIVE, [] { return std::make_unique<C>(); }, C::IDC_CURRENT,
       points("104", "157.3"), C::IDC_CALIBRATE, 4},
      {"calibration points, TC", FAMILY_TC_K, [] { return std::make_unique<C>(); }, C::IDC_CURRENT,
       points("100", "40000"), C::IDC_CALIBRATE, 6},
      {"KTY calibration", FAMILY_RESISTIVE, [] { return std::make_unique<K>(); }, K::IDC_CURRENT,
       [](plat::DialogBase& d) {
         SetEdit(d, K::IDC_LOW_TEMP, "20");
         SetEdit(d, K::IDC_HIGH_TEMP, "80");
       },
       K::IDC_WRITE, 4},
      {"thermocouple calibration", FAMILY_TC_K, [] { return std::make_unique<T>(); }, T::IDC_GAIN,
       [](plat::DialogBase& d) {
         Click(d, T::IDC_COMPUTE);
         SetEdit(d, T::IDC_REF_TEMP, "30.0");
       },
       T::IDC_WRITE, 8},
  };
  std::printf("on the simulated 9600-baud line, median of %d writes:\n", Writes());
  for (const Dialog& d : dialogs) Measure(d, *board);
}
