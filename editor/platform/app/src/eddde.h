#pragma once
// The DDE link on the editors' common topic: a server that hands the linked simulator's pokes
// to the frame canvas, and a client that pokes LinkMessage records to other services.

// 0 when the server runs, 1 when the bus refuses to start.
[[nodiscard]] int io_dde_start(const char* service);
// 0 when the poke was delivered and taken, 1 otherwise.
[[nodiscard]] int io_dde_send(const char* service, const char* command, const char* argument);
int io_dde_end();
// Whether a service of the bus takes the link's topic.
bool io_dde_peer(const char* service);
extern const char* const LINK_TOPIC;  // "GRAVLIN_LINK"
enum { LINK_RECORD_SIZE = 196, LINK_FORMAT = 129 };
