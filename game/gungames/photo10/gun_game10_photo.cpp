// The street game's view finders and photos.
#include "game/gungames/photo10/gun_game10.h"

const float MARKTABLE[16] = {0.0055f, 0.005f,  0.005f,  0.005f,  0.0045f, 0.0045f, 0.0045f, 0.004f,
                             0.0037f, 0.0035f, 0.0033f, 0.0031f, 0.0029f, 0.0027f, 0.0026f, 0.0025f};
const float MARKTABLE_TWO_PLAYERS[16] = {0.007f,  0.0065f, 0.0065f, 0.0065f, 0.006f,  0.006f,  0.006f,  0.0057f,
                                         0.0055f, 0.0053f, 0.0051f, 0.0049f, 0.0047f, 0.0045f, 0.0043f, 0.004f};

void CGunGame10::_initPlayerManager() {}
void CGunGame10::_updatePlayerManager() {}
void CGunGame10::_photoSteps() {}
void CGunGame10::_clearPlayerManager() {}
