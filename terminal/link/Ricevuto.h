#pragma once
// The device link's reply callback for the serial link library (int(int* state, int len,
// char* data)). The call that opens a send (count 0, no data) drops what earlier sends of the
// command brought and makes it look for the echo again. For a chunk in state STATO_INIZIO it
// first looks for the echo of the command (its first byte), then for the reply header; it
// collects the 4-byte reply over as many chunks as it comes in, keeping the count in the state,
// and stores STATO_COMPLETO when it has it. On the final call (STATO_FINE_INVIO) it posts the
// reply, or LINK_REPLY_FAILED, to the reply window.
// Returns 1 when it took reply bytes or posted a reply, else 0.
int Ricevuto(int* state, int len, char* data);
