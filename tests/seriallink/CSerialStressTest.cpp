// Queueing a message and removing it at once, round after round, while the device keeps sending
// bytes that complete a reply: the removal must never wait for ever on the link's threads.
// KELVAST_STRESS_ROUNDS sets the number of rounds (default 500, a few seconds; jams showed within
// the first 150 rounds).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "CSerial.h"
#include "LinkPeer.h"

using namespace std::chrono_literals;

namespace {

std::atomic<long> g_chunks{0};
std::atomic<int> g_finals{0};

// Any byte completes the reply.
int CompleteOnAnyByte(int* state, int len, char*) {
  if (len > 0) {
    *state = STATO_COMPLETO;
    g_chunks.fetch_add(1, std::memory_order_relaxed);
  }
  if (*state == STATO_FINE_INVIO) g_finals.fetch_add(1);
  return 1;
}

int Rounds() {
  const char* text = std::getenv("KELVAST_STRESS_ROUNDS");
  const int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 500;
}

}  // namespace

TEST(SerialLinkStressTest, QueueAndRemoveNeverJamsWhileTheDeviceKeepsAnswering) {
  LinkPeer peer(3, 4);
  ASSERT_TRUE(peer.IsOpen());
  CSerial link;
  ASSERT_EQ(link.AttivaComunicazione(3u, 9600ul, 0, static_cast<unsigned char>(8), MODO_MESSAGGI,
                                     nullptr),
            SER_OK);

  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    while (feeding.load()) {
      peer.Send("R000");
      std::this_thread::sleep_for(50us);  // the device's pace, not a wait for a result
    }
  });

  const int rounds = Rounds();
  std::atomic<int> done{0};
  std::thread driver([&] {
    char message[] = "Q000";
    for (int i = 0; i < rounds; ++i) {
      link.InviaMessaggio(message, 4, 1, 1, CompleteOnAnyByte);
      // The removal comes at a different moment of the reader's and writer's work each round.
      std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 20));
      link.EliminaMessaggiPendenti();
      done.store(i + 1);
    }
  });

  // Each round takes at most one send (16 ms pause and 1 ms time-out); ten seconds without a
  // finished round is a jam.
  int seen = -1;
  auto lastProgress = std::chrono::steady_clock::now();
  while (done.load() < rounds) {
    std::this_thread::sleep_for(50ms);
    const int now = done.load();
    if (now != seen) {
      seen = now;
      lastProgress = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastProgress > 10s) {
      // The jammed threads cannot be joined: report and leave.
      std::fprintf(stderr, "link jammed in round %d of %d\n", now + 1, rounds);
      std::fflush(stderr);
      std::_Exit(1);
    }
  }
  driver.join();
  EXPECT_GT(g_chunks.load(), 0) << "the device's bytes never reached a queued message";
  std::printf("rounds %d, chunks delivered %ld\n", rounds, g_chunks.load());

  // The link still carries a message to its end afterwards.
  const int finals = g_finals.load();
  char message[] = "Q999";
  link.InviaMessaggio(message, 4, 1000, 1, CompleteOnAnyByte);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (g_finals.load() == finals && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(g_finals.load(), finals + 1);
  feeding = false;
  feeder.join();
  EXPECT_EQ(link.DisattivaComunicazione(), SER_OK);
}
