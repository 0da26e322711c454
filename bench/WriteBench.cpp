// What a write from the live display and from the offset dialog takes on the wire: a simulated
// Kelvast(D) whose line gives every byte its time at 9600 baud, the dialogs offscreen. For each
// write it prints the time from the channel-1 request whose reply starts the write to the arrival
// of the write's last word at the board, and the requests the board took in that stretch (the
// reads before the first word and the words written). Prints figures; asserts nothing about them.
// Run build/bin/kelvast-write-bench; KELVAST_BENCH_WRITES sets the writes per case (default 5).
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "COffsetDlg.h"
#include "CTempViewDlg.h"
#include "LinkGlobals.h"
#include "LiveDisplayFixture.h"
#include "TempViewIds.h"
#include "protocol/CommandCodes.h"
#include "sync/TimeScale.h"

namespace {

int Writes() {
  const char* text = std::getenv("KELVAST_BENCH_WRITES");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 5;
}

bool IsWrite(const RecordingDevice::Frame& f) { return !f.empty() && f[0] > CMD_EE_READ; }

// One write as the board saw it, from the requests since `from`: the channel-1 request whose
// reply started it, the reads between that and the first word, the words written.
struct WriteOnWire {
  double ms = 0;
  int reads = 0;
  int words = 0;
};

bool Measure(const RecordingDevice& requests, size_t from, size_t words, WriteOnWire& out) {
  long first = -1;
  for (size_t i = from; i < requests.Count(); ++i)
    if (IsWrite(requests.FrameAt(i))) {
      first = static_cast<long>(i);
      break;
    }
  if (first < 0) return false;
  // The channel-1 request may have gone out before the click that asked for the write.
  long trigger = -1;
  for (long i = first - 1; i >= 0; --i)
    if (requests.FrameAt(static_cast<size_t>(i)).at(0) == CMD_READ_CH1) {
      trigger = i;
      break;
    }
  if (trigger < 0) return false;
  size_t last = 0, written = 0;
  for (size_t i = static_cast<size_t>(first); i < requests.Count() && written < words; ++i)
    if (IsWrite(requests.FrameAt(i))) {
      last = i;
      ++written;
    }
  if (written < words) return false;
  out.ms = std::chrono::duration<double, std::milli>(requests.TimeAt(last) -
                                                     requests.TimeAt(static_cast<size_t>(trigger)))
               .count();
  out.reads = 0;
  for (long i = trigger + 1; i < first; ++i)
    if (requests.FrameAt(static_cast<size_t>(i)).at(0) == CMD_EE_READ) ++out.reads;
  out.words = static_cast<int>(words);
  return true;
}

void Print(const char* name, std::vector<WriteOnWire> runs) {
  if (runs.empty()) {
    std::printf("%-44s no write measured\n", name);
    return;
  }
  std::sort(runs.begin(), runs.end(), [](const WriteOnWire& a, const WriteOnWire& b) { return a.ms < b.ms; });
  std::printf("%-44s median %6.1f ms (%.1f to %.1f over %zu), %d reads before the first of %d words\n", name,
              runs[runs.size() / 2].ms, runs.front().ms, runs.back().ms, runs.size(), runs.front().reads,
              runs.front().words);
}

class WriteBench : public LiveDisplayTest {
 protected:
  void SetUp() override {
    LiveDisplayTest::SetUp();
    plat::TimeScale::Set(1.0);
    g_deviceLink.SetSendTimeout(CDeviceLink::kDefaultSendTimeoutMs);
  }
  void OnTheLine() {
    sim::SimFaults line;
    line.lineTime = true;
    Port().SetFaults(line);
    OpenLinkAsAtStartUp();
  }
};

}  // namespace

TEST_F(WriteBench, LiveDisplay) {
  struct Case {
    const char* name;
    int family;
    double degrees;
    const char* max[2];  // typed by turns, so that every write changes MAX
    size_t words;
  };
  for (const Case& c : {Case{"live display, resistive board, MAX typed", FAMILY_RESISTIVE, 21.5, {"90.0", "95.0"}, 3},
                        Case{"live display, type K board, MAX typed", FAMILY_TC_K, 250.0, {"400", "450"}, 6}}) {
    StartKelvastD(c.family, c.degrees);
    OnTheLine();
    std::vector<WriteOnWire> runs;
    CTempViewDlg dlg;
    RunDialog(dlg, [&] {
      auto buttonOn = [&] { return dlg.GetControl(IDC_TV_WRITE)->Widget()->isEnabled(); };
      if (!WaitFor([&] { return Caption(dlg, IDC_TV_SERIAL) == "165"; }, 60000)) return;
      for (int n = 0; n < Writes(); ++n) {
        dlg.SetDlgItemText(IDC_TV_MAX, c.max[n % 2]);
        const size_t from = Requests().Count();
        Click(dlg, IDC_TV_WRITE);
        WriteOnWire w;
        // Over once the read-back is in and the polling has asked channel 1 again.
        if (!WaitFor([&] {
              if (!buttonOn() || !Measure(Requests(), from, c.words, w)) return false;
              const long flags = Requests().Find({static_cast<uint8_t>(CMD_EE_WRITE + EE_FLAGS)}, from);
              return flags >= 0 && Requests().Find({CMD_READ_CH1}, static_cast<size_t>(flags)) >= 0;
            }, 60000))
          break;
        runs.push_back(w);
      }
      Click(dlg, IDC_TV_EXIT);
    });
    Print(c.name, runs);
    g_serialLink.DisattivaComunicazione();
  }
}

TEST_F(WriteBench, OffsetDialog) {
  StartKelvastD(FAMILY_RESISTIVE, 21.5);
  OnTheLine();
  std::vector<WriteOnWire> runs;
  COffsetDlg dlg;
  RunDialog(dlg, [&] {
    auto ready = [&] {
      return dlg.GetDlgItem(COffsetDlg::IDC_SET)->isEnabled() && dlg.GetDlgItem(COffsetDlg::IDC_RESET)->isEnabled();
    };
    if (!WaitFor([&] { return ready() && Caption(dlg, COffsetDlg::IDC_MAIN_VALUE) != "---"; }, 60000)) return;
    for (int n = 0; n < Writes(); ++n) {
      dlg.SetDlgItemText(COffsetDlg::IDC_WANTED, n % 2 ? "21.5" : "23.5");
      const size_t from = Requests().Count();
      qobject_cast<QPushButton*>(dlg.GetDlgItem(COffsetDlg::IDC_SET))->click();
      WriteOnWire w;
      if (!WaitFor([&] { return Measure(Requests(), from, 3, w) && ready(); }, 60000)) break;
      runs.push_back(w);
    }
  });
  Print("offset dialog, resistive board", runs);
}
