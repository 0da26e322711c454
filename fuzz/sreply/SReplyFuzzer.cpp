// Arbitrary line bytes through the 'S' reply decoders, the Kelvast(D) reply frame and both
// simulated devices' frame finders.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/CValueCodec.h"
#include "protocol/ReplyFrame.h"
#include "protocol/SFrame.h"
#include "protocol/SReply.h"
#include "simulator/SimKelvastD.h"
#include "simulator/SimKelvastT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SReply reply(data, size);
  // The results of Read and Write are dereferenced unchecked, so the arguments here must be ones
  // those factories accept.
  const SFrame requests[] = {SFrame::Status(), *SFrame::Read(6, 2), *SFrame::Read(40, 6),
                             *SFrame::Write(3, 1)};
  unsigned sink = 0;
  for (const SFrame& request : requests) sink += reply.IsCompleteFor(request);
  if (auto v = reply.StatusValue()) sink += *v;
  if (auto f = reply.StatusFlags()) sink += *f;
  for (size_t i = 0; i < 8; ++i) {
    if (auto b = reply.DataByte(i)) sink += *b;
    if (auto w = reply.DataWord(i)) sink += *w;
  }
  // FromBytes gets a pointer without a length, so the size test must come first to keep it inside
  // the input.
  if (size >= 7) sink += SFrame::FromBytes(data).IsValid() + unsigned(SFrame::FromBytes(data).ReplyLength());
  // Steps through whole groups of four: 10 bytes give frames at 0 and 4, and the last two are left
  // out.
  for (size_t i = 0; i + 4 <= size; i += 4) {
    ReplyFrame r = ReplyFrame::FromBytes(data + i);
    sink += r.Raw() + unsigned(g_valueCodec.Decode16(r.Coded()));
  }
  if (size >= 4) {
    uint32_t w = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
    sink += unsigned(g_valueCodec.Decode32(w));
  }

  std::vector<sim::SimAnswer> answers;
  // The input's length picks the set-up: 10 bytes give 1 here and true for the other device.
  sim::SimKelvastD d(size % 3);
  sim::SimKelvastT t(size % 2 == 0);
  d.Feed(data, size, answers);
  t.Feed(data, size, answers);
  for (const auto& a : answers) sink += unsigned(a.echo.size() + a.reply.size());
  // The volatile store makes the sum count as used, so the compiler cannot drop the calls that
  // feed it.
  volatile unsigned keep = sink;
  (void)keep;
  return 0;
}
