#pragma once
// The message that carries a device reply to the window that sent the command.
//   wParam: the command's reply code, or LINK_REPLY_FAILED.
//   lParam: a 10-byte block from malloc (bytes 0-3 the reply frame) that the receiver frees with
//           free(); 0 on failure.
#include <cstdint>

constexpr uint32_t WM_LINK_REPLY = 0x0401;  // WM_USER + 1
constexpr uintptr_t LINK_REPLY_FAILED = 0xEF;
constexpr int LINK_REPLY_BLOCK_SIZE = 10;
