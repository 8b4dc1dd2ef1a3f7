// Fuzz-build stand-in for the font: the queries, registrations and glyph
// calls the text box makes, answered from settings the fuzzer chooses; each
// glyph call checks that its position is a number.
#pragma once

#include <cstdint>

class HyFont {
public:
    unsigned short GetGlyphWidth() const { return glyphWidth; }
    unsigned short GetGlyphHeight() const { return glyphHeight; }
    int IsAsciiPropotional() const { return proportional; }
    int IsAsciiExtend() const { return extended; }
    int IsAsciiFontData() const { return asciiData; }
    int GetAsciiPropotionalWidth(unsigned char code) const;
    unsigned short RegUChar(unsigned short code);
    unsigned short RegWChar(unsigned short code);
    void StartDraw();
    static void EndDraw();
    void Color(int index);
    void UcodeSetTextureVertexS(unsigned short code, unsigned short srcX, unsigned short srcWidth, float x, float y,
                                float z, unsigned colour, float scaleX, float scaleY);
    void SjisSetTextureVertexS(unsigned short code, unsigned short srcX, unsigned short srcWidth, float x, float y,
                               float z, unsigned colour, float scaleX, float scaleY);
    void AsciiSetTextureVertexS(unsigned char code, float x, float y, float z, unsigned colour, float scaleX,
                                float scaleY);

    unsigned short glyphWidth = 24;
    unsigned short glyphHeight = 24;
    int proportional = 0;
    int extended = 0;
    int asciiData = 1;
    int drawing = 0;
    unsigned registered = 0;
    unsigned glyphs = 0;
};

HyFont* HyGetFontService();
