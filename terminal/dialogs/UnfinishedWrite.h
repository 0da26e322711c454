#pragma once
// A write batch that is on its way to the board when its window or the program closes.
//
// Closing lets it end as it would have gone: the words the board has not acknowledged yet go out
// in their order with the values of the batch, each once the one before it is acknowledged, until
// the last is acknowledged or an exchange fails. Every wait is bounded by the link's own time-out
// for one exchange (its sends times the time-out of each), so a line that does not answer ends the
// finish at its first failed exchange. A batch that a link failure cut and that has not gone out
// again since (its Retry question is up, or the board is being confirmed for its resend) writes
// nothing more.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "sync/MessageTarget.h"

namespace plat {
class DialogBase;
}

class UnfinishedWrite {
 public:
  struct Word {
    uint8_t word;    // a memory word, or a device address (`addresses`)
    uint16_t coded;  // the coded value the batch sends
  };

  // The words the board has not acknowledged, in the order they go.
  std::vector<Word> toGo;
  // How many of the first of them are queued on the device link already (the one on the wire of a
  // batch that goes a word at a time, every word of one queued whole).
  size_t queued = 0;
  // Cut by a link failure and not sent again since: nothing more goes out.
  bool cut = false;
  // The entries of toGo are addresses of a device on the direct link (always cut: the direct
  // link's writes never outlast the call that makes them).
  bool addresses = false;
  // What a list of words stands for, in the user's language (the names a box lists).
  std::function<QString(const std::vector<uint8_t>&)> describe;
  // Tells what the board did not acknowledge: `what` (describe's names) and `numbers` (Numbers),
  // by a box over `dialog` when the user closed it, on standard error when the program closes.
  // Nothing is told without it.
  void (*tell)(plat::DialogBase& dialog, bool byUser, const QString& what, const QString& numbers) = nullptr;

  // Sends what is still to go and waits for it. `handOverWaiting` is called once the device link
  // posts to the finish's own window: it must pass every reply already posted to the dialog, in
  // order, to the window it is given. Returns the words the board did not acknowledge (all of
  // toGo for a cut batch; empty when the board holds the whole batch).
  std::vector<uint8_t> Finish(const std::function<void(plat::MessageTarget&)>& handOverWaiting) const;

  // "words 2, 0, 8" / "addresses 3, 4": the words themselves, for standard error.
  QString Numbers(const std::vector<uint8_t>& words) const;
};
