#pragma once
// Misbehaviour a simulated device can be asked for, applied by SimPort to every answer.
#include <cstdint>
#include <vector>

namespace sim {

struct SimFaults {
  bool silent = false;    // read everything, send nothing
  bool echoOnly = false;  // echo the request, never reply
  int dropFirst = 0;      // the first N requests get no answer at all (no echo, no reply)
  int dropAfter = 0;      // ... counted after the first dropAfter requests, which are answered
  // Requests whose first (command) byte is this are carried out but get no answer: an answer
  // lost on the way back (-1: none).
  int unansweredCommand = -1;
  std::vector<uint8_t> garbageBeforeEcho;   // sent before each echo
  std::vector<uint8_t> garbageBeforeReply;  // sent between echo and reply
  std::vector<uint8_t> garbageAfterReply;   // sent after each reply, before the next answer
  int chunkSize = 0;      // send the reply in chunks of this many bytes (0: in one piece)
  int chunkGapMs = 10;    // pause between chunks
  int partialReply = -1;  // send only the first N bytes of each reply (-1: all)
  int flipReplyByte = -1;  // invert every bit of this byte of each reply (0: the first after the echo)
  int answerDelayMs = 0;  // pause before the echo
  int replyDelayMs = 0;   // pause between echo and reply
  int disconnectAfter = -1;  // close the device side after this many answered requests
  // Model the line: every byte takes the time of 10 bits at the device's speed, both ways (about
  // 1.04 ms at 9600 baud). A request is answered only once all of it has come in; each piece of
  // the answer reaches the program when its last byte is through.
  bool lineTime = false;
};

}  // namespace sim
