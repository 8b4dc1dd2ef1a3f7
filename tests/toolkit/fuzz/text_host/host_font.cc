// Fuzz-build stand-in font: counts registrations and glyphs, and aborts on a
// glyph outside a draw or at a position that is not a number.
#include <cmath>
#include <cstdlib>

#include "graphics/hy_font.h"

// Shared by the three glyph calls, which therefore abort unless StartDraw has set the flag first.
static void _checkGlyph(const HyFont* font, float x, float y, float z) {
    if (!font->drawing || std::isnan(x) || std::isnan(y) || std::isnan(z)) {
        abort();
    }
}

// Gives widths from 3 to 15 that differ between neighbours: code 65 gives 3 + 0 = 3, code 66 gives
// 4.
int HyFont::GetAsciiPropotionalWidth(unsigned char code) const { return 3 + code % 13; }

unsigned short HyFont::RegUChar(unsigned short code) {
    ++registered;
    return code;
}

unsigned short HyFont::RegWChar(unsigned short code) {
    ++registered;
    return code;
}

// A second start aborts while the flag is set. EndDraw is static and cannot clear it, so the fuzz
// target sets drawing back to 0 after each Draw.
void HyFont::StartDraw() {
    if (drawing) {
        abort();
    }
    drawing = 1;
}

void HyFont::EndDraw() {}

void HyFont::Color(int) {}

void HyFont::UcodeSetTextureVertexS(unsigned short, unsigned short, unsigned short, float x, float y, float z,
                                    unsigned, float, float) {
    _checkGlyph(this, x, y, z);
    ++glyphs;
}

void HyFont::SjisSetTextureVertexS(unsigned short, unsigned short, unsigned short, float x, float y, float z,
                                   unsigned, float, float) {
    _checkGlyph(this, x, y, z);
    ++glyphs;
}

void HyFont::AsciiSetTextureVertexS(unsigned char, float x, float y, float z, unsigned, float, float) {
    _checkGlyph(this, x, y, z);
    ++glyphs;
}

// There is no service font here; the fuzz target hands its own font to the box.
HyFont* HyGetFontService() { return nullptr; }
