// Effect glue of the render environments: queues an effect trunk as an
// effect entry of the current environment and draws it during the render.
#pragma once

class AckTrunk;
class HyEnv;
class HySpkEnvEntry;
struct NNS_MTX44;

// 1 once queued in the current environment; 0 without an environment, an
// entry or 4 bytes of frame entry work (the entry then draws nothing).
int HyVuzuraraDraw(AckTrunk* trunk);
// Draws the entry's trunk; nothing for an entry without data or trunk. 1.
int _hyDrawVuzurara(HySpkEnvEntry* entry, HyEnv* env);
// Does nothing; 1.
int HyVuzuraraDrawDirectTrunkInitial(AckTrunk* trunk, const NNS_MTX44* matrix);
