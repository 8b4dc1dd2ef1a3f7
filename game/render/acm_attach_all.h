// The game's momentum registration: every module the game's effects use, the
// effect engine's and the game's own, registered with one momentum server.
#pragma once

class AckMomServer;

// Registers the game's list of modules with server, in the list's order. Two
// modules appear twice in the list; the server refuses the second of each.
void _acvAttachAllSystemMomentums(AckMomServer* server);
