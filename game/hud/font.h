// One subtitle text window: a font made from a font archive of a data bank
// (a heap copy the window owns), the archive's "MBUN" text bank, and a text
// box drawn at the bottom of the screen in render layer 16.
#pragma once

#include <cstdint>

#include "toolkit/task/ml_task.h"

class HyFont;
class MlText;

inline constexpr int FONT_LAYER = 16;
inline constexpr unsigned FONT_SIZE_UNKNOWN = 0xFFFFFFFFu;

class CFont : public MlTask {
public:
    // An empty font and no text box; the settings' language.
    explicit CFont(MlTask* parent);
    // Deletes the text box, frees the archive copy, deletes the font.
    ~CFont() override;
    void Main() override {}
    void Draw() override;
    void DrawOut() override;

    // Copies the font archive (an IZCA archive whose header gives its size;
    // nothing is read at or past archive + available) into the engine heap,
    // resolves it and loads its code table and glyphs into the font; chunk 2
    // becomes the text bank. A failed allocation or a bad archive changes
    // nothing. A copy the window already holds is freed once the new one is
    // in place.
    void Setup(void* archive, unsigned available = FONT_SIZE_UNKNOWN);
    // A new text box of 50 columns (language 0) or 100 and 6 lines, sized by
    // the sprite resolution; both arguments are ignored.
    void TextInit(int, int);
    // Frees the archive copy and gives the window a new empty font (the old
    // one read its glyphs from the copy); the text box goes with it.
    void ReleaseFont();

    HyFont* hyFont;
    MlText* text;
    float x;
    float y;
    float yOffset;
    void* textBank;
    void* fontData;
    int32_t language;
    uint32_t textBankSize;  // bytes of textBank, for reading its lines safely
};
