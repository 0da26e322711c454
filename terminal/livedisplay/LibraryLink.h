#pragma once
// Opening the terminal's library link again. The live display closes the library link when it
// ends (and while it talks to a Kelvast(T) over the direct link); every device dialog that comes
// after it calls EnsureLibraryLink before its first command, so it finds the link open, and a
// command on a link that could not be opened fails at once instead of waiting for a reply.

// Pauses of a reopening: before RTS is raised, and after it, before the first command.
constexpr unsigned kReopenBeforeRtsMs = 1250;
constexpr unsigned kReopenAfterRtsMs = 2500;

// Closes the library link and opens it again on g_comPort at g_baudRate. With waitForDevice, and
// when it opened: waits kReopenBeforeRtsMs, raises RTS, waits kReopenAfterRtsMs and drops every
// command still queued. The waits go through the time scale. True when the link is open.
bool ReopenLibraryLink(bool waitForDevice);

// When the library link is not open, or its port has hung up (device gone, adapter unplugged):
// ReopenLibraryLink(true). In every case the device link's
// queue is emptied (CDeviceLink::CancelPending), so the caller starts clean. True when the link is
// open.
bool EnsureLibraryLink();
