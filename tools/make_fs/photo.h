// Photographs of the game's back buffer, as the scripted plays and the play
// tests take them: binary PPM files, and a count of the colours shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace photo {

// The back buffer's pixels, RGB, bottom row first.
std::vector<uint8_t> ReadBack(int w, int h);

// Writes the back buffer as a binary PPM (rows top first); false when the
// file cannot be written.
bool Save(const std::string& path, int w, int h);
// The same for pixels already read back (ReadBack's order, rows bottom first).
bool Save(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb);

// Reads a binary PPM as Save writes it: its size and RGB pixels, rows top
// first; false when the file is not one.
bool Load(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb);

// Pixel (x, y) of pixels read back (ReadBack's order) as 0xRRGGBB, with
// rows counted from the top as on the screen.
uint32_t PixelAt(const std::vector<uint8_t>& rgb, int w, int h, int x, int y);

// How many distinct colours (5 bits a channel) RGB pixels show: a blank
// frame shows one, a label on its ground at least three.
int ColourCount(const std::vector<uint8_t>& rgb);

// The share (0 to 1) of RGB pixels that are not black (some channel at 8 or
// more): a dark screen with a speck on it shows nearly none.
double LitShare(const std::vector<uint8_t>& rgb);

}  // namespace photo
