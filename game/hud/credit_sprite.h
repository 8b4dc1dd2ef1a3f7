// The credit display's sprites: the credit manager chooses each sprite's
// entry, banks, frame and priority; this draws it with a cell-sprite player
// of its own over the scene of its bank-112 entry, the shared crops of entry
// 199 and the texture of entry 224, in render layer 22 (screen units).
#pragma once

struct CreditSprite;

inline constexpr int CREDIT_SPRITE_SLOTS = 48;

// Draws the sprite at the translation (x, y); nothing while bank 112 is not
// loaded or layer 22 is off. A sprite's player and scene are made on its
// first draw (and again when its entry changes) and kept.
void CreditSprite_Draw(const CreditSprite* sprite, float x, float y);
// Deletes every player, scene and the shared crops.
void CreditSprite_Release();
// Players made so far (for tests).
int CreditSprite_Count();
