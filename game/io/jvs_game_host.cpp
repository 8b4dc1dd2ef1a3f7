/*
 * Keeps the single pointer through which the game's host is reached, and classifies its current
 * mode as attract or not.
 */
#include "game/io/jvs_game_host.h"

static IJvsGameHost* s_host = nullptr;

void JvsGameHost_Set(IJvsGameHost* host) { s_host = host; }

IJvsGameHost* JvsGameHost_Get() { return s_host; }

int JvsGameHost_IsAdvertise()
{
    if (!s_host)
        return 0;
    int mode = s_host->GetCurrentMode();
    return (mode >= 1 && mode <= 7) || mode == JVS_MODE_LOGO ? 1 : 0;
}
