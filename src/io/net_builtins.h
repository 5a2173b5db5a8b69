// The network built-ins: sockets and servers in the socket table, connects, the four framings of sends
// (framed and raw TCP, framed or raw UDP, broadcast), name resolution and the layer's options. What comes
// back from the network reaches scripts as Async Networking events, never as results.
#pragma once
#include "core/builtin_handler.h"

// Empties the socket table and registers the family's rows.
void Network_Register();

QD_BUILTIN(F_NetworkCreateSocket);
QD_BUILTIN(F_NetworkCreateSocketExt);
QD_BUILTIN(F_NetworkCreateServer);
QD_BUILTIN(F_NetworkCreateServerRaw);
QD_BUILTIN(F_NetworkConnect);
QD_BUILTIN(F_NetworkConnectRaw);
QD_BUILTIN(F_NetworkSendPacket);
QD_BUILTIN(F_NetworkSendRaw);
QD_BUILTIN(F_NetworkSendBroadcast);
QD_BUILTIN(F_NetworkSendUdp);
QD_BUILTIN(F_NetworkSendUdpRaw);
QD_BUILTIN(F_NetworkResolve);
QD_BUILTIN(F_NetworkDestroy);
QD_BUILTIN(F_NetworkSetTimeout);
QD_BUILTIN(F_NetworkSetConfig);
