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

// When the library link is not open, or its port has hung up (device gone, adapter unplugged; such
// a port stays useless even once the device is back on it): ReopenLibraryLink(true). In every case
// the device link's queue is emptied (CDeviceLink::CancelPending), so the caller starts clean.
// True when the link is open.
bool EnsureLibraryLink();

// A dialog's Retry, before it asks the device again: the same reopening of a link that is closed or
// hung up (the adapter was pulled and put back), under a busy cursor, so the box that has just
// closed leaves the screen before the device's waits. An open link is left as it is. True when the
// link is open.
bool ReopenLibraryLinkForRetry();
