// The replayed plays draw every frame of a whole play under the emulator,
// and the software renderer's rasterising is most of their time. A raster
// cut keeps a 1 x 1 scissor on the GL context while it is on, so the game's
// logic and its whole draw submission still run every frame but almost no
// fragment is drawn, and a copy of the frame buffer into a texture copies
// one pixel; the frames a run photographs or judges turn it off.
// The game's own scissor calls are remembered for each GL context and
// answered as if no cut were there, and take effect once the cut is off; a
// context made current (the layers' pixel buffer has its own) takes the cut
// as it then stands. Only programs linked
// with the GL wrappers (ARCADE_RASTER_CUT_WRAPS in CMakeLists.txt) have it.
#pragma once

namespace rastercut {

// Turns the cut on or off; takes effect on the current GL context at once.
void Set(bool on);
bool IsOn();

}  // namespace rastercut
