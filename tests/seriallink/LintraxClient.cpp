// A program that uses the serial link library as an outside program would: it sees CSerial.h and
// SerialDefs.h and nothing else of ours. Usage: lintrax-client <com> <baud> <frame in hex>
// <reply length>. It sends the frame once, prints in hex what came back by the time the reply was
// complete (or the link gave up), and exits 0 when the whole reply arrived.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "CSerial.h"

namespace {

std::mutex g_mutex;
std::condition_variable g_done;
std::string g_reply;
size_t g_wanted = 0;
bool g_finished = false;

int OnReply(int* state, int len, char* data) {
  std::lock_guard lk(g_mutex);
  if (*state == STATO_FINE_INVIO) {
    g_finished = true;
    g_done.notify_all();
    return 0;
  }
  if (len == 0) {  // a send starts: what came before belongs to an earlier send
    g_reply.clear();
    return 0;
  }
  g_reply.append(data, static_cast<size_t>(len));
  *state = g_reply.size() >= g_wanted ? STATO_COMPLETO : static_cast<int>(g_reply.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <com> <baud> <frame in hex> <reply length>\n", argv[0]);
    return 2;
  }
  const unsigned port = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
  const unsigned long baud = std::strtoul(argv[2], nullptr, 10);
  std::string frame;
  for (const char* p = argv[3]; p[0] && p[1]; p += 2) {
    const char pair[3] = {p[0], p[1], 0};
    frame += static_cast<char>(std::strtoul(pair, nullptr, 16));
  }
  g_wanted = std::strtoul(argv[4], nullptr, 10);

  CSerial link;
  if (link.AttivaComunicazione(port, baud, MODO_MESSAGGI, OnReply) != SER_OK) {
    std::fprintf(stderr, "COM%u does not open\n", port);
    return 1;
  }
  int queued =
      link.InviaMessaggio(frame.data(), static_cast<unsigned>(frame.size()), 1000, 1, OnReply);
  bool finished = false;
  std::string reply;
  if (queued == SER_OK) {
    std::unique_lock lk(g_mutex);
    finished = g_done.wait_for(lk, std::chrono::seconds(20), [] { return g_finished; });
    reply = g_reply;
  }
  link.DisattivaComunicazione();

  for (unsigned char c : reply) std::printf("%02X", c);
  std::printf("\n");
  return queued == SER_OK && finished && reply.size() >= g_wanted ? 0 : 1;
}
