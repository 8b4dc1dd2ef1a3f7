/*
 * Keeps a subtitle window whose parts lean on each other: Setup copies a font archive and loads
 * the font from that copy, TextInit builds a text box over the font, and Draw places the box in
 * its render layer. The font reads its glyphs from the copy and the text bank points into it, so
 * both last only as long as fontData. Setup may run again on a live window; ReleaseFont takes it
 * back to an empty font without a text box.
 */
#include "game/hud/font.h"

#include <cstring>

#include "game/app/config_mgr.h"
#include "game/hud/cs_player.h"
#include "graphics/hy_env.h"
#include "graphics/hy_font.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "system/iz_chunk.h"
#include "system/iz_chunk_utl.h"
#include "system/iz_heap.h"
#include "toolkit/text/ml_text.h"

namespace {

constexpr int TEXT_LINES = 6;
constexpr int TEXT_COLUMNS_LANGUAGE0 = 50;
constexpr int TEXT_COLUMNS_OTHER = 100;
constexpr unsigned TEXT_COLOUR = 7;
constexpr float FONT_BASE = 40.0f;
constexpr float LINE_BASE = 36.0f;
constexpr float LAYOUT_WIDTH = 1024.0f;
constexpr uint32_t TEXT_DEPTH_BITS = 0xBF800054u;  // -1.00001
constexpr unsigned ARCHIVE_HEADER = 16;

// Copies the bits into a float, so the depth is exactly this pattern and not a rounded decimal;
// Draw uses it for both the translation and the text depth.
float _textDepth()
{
    float d;
    std::memcpy(&d, &TEXT_DEPTH_BITS, sizeof(d));
    return d;
}

// Stands in while no archive is loaded, so hyFont is never null between construction and
// destruction and DrawOut can use it untested.
HyFont* _emptyFont() { return new HyFont(nullptr, nullptr, nullptr, nullptr, nullptr); }

unsigned _chunkBytes(const IzChunk* c) { return c->headerSize + c->dataSize; }

}  // namespace

CFont::CFont(MlTask* parent)
    : MlTask(parent), hyFont(_emptyFont()), text(nullptr), x(0.0f), y(0.0f), yOffset(0.0f), textBank(nullptr),
      fontData(nullptr), language(pConfigMgr != nullptr ? pConfigMgr->GetLanguage() : 0), textBankSize(0)
{
}

CFont::~CFont()
{
    delete text;
    text = nullptr;
    if (fontData != nullptr) {
        IzHeapFree(fontData, 0);
        fontData = nullptr;
    }
    delete hyFont;
    hyFont = nullptr;
}

void CFont::Setup(void* archive, unsigned available)
{
    if (archive == nullptr || (available != FONT_SIZE_UNKNOWN && available < ARCHIVE_HEADER)) {
        return;
    }
    uint32_t words[3];
    std::memcpy(words, archive, sizeof(words));
    // The sum is 64 bits wide so that it can't wrap: 0xFFFFFFFF + 0x11 would become 16 in 32 bits
    // and pass the lower bound.
    const uint64_t size = uint64_t(words[1]) + words[2];
    if (size < ARCHIVE_HEADER || size > 0x7FFFFFFFu || (available != FONT_SIZE_UNKNOWN && size > available)) {
        return;
    }
    // The archive's end chunk lies past the size its header gives: the copy
    // takes the whole entry when its size is known, so that resolving the
    // archive reads nothing outside the copy.
    const unsigned bytes = available != FONT_SIZE_UNKNOWN ? available : unsigned(size);
    void* copy = IzHeapAlloc(bytes, 0);
    if (copy == nullptr) {
        return;
    }
    std::memcpy(copy, archive, bytes);
    IzChunk* a = static_cast<IzChunk*>(copy);
    IzChunk* table = nullptr;
    IzChunk* glyphs = nullptr;
    IzChunk* bank = nullptr;
    if (IzIZCA_Initialize(a, nullptr, nullptr, bytes)) {
        table = IzIZCA_GetCnk(a, 0, 0);
        glyphs = IzIZCA_GetCnk(a, 0, 1);
        bank = IzIZCA_GetCnk(a, 0, 2);
    }
    // Covers a failed resolve as well as an absent chunk. No member has changed yet, so freeing
    // the copy leaves the old font and bank in use.
    if (table == nullptr || glyphs == nullptr || bank == nullptr) {
        IzHeapFree(copy, 0);
        return;
    }
    // Reloads the same font object instead of replacing it, so a text box made earlier keeps a
    // valid font pointer.
    hyFont->LoadUnicode(glyphs, table, _chunkBytes(glyphs), _chunkBytes(table));
    hyFont->MakeSjisTexture();
    // The font now reads its glyphs from the new copy: the old one may go.
    if (fontData != nullptr) {
        IzHeapFree(fontData, 0);
    }
    fontData = copy;
    textBank = bank;
    textBankSize = _chunkBytes(bank);
}

void CFont::ReleaseFont()
{
    // The box goes even when no archive is loaded, and before the font it was built on.
    delete text;
    text = nullptr;
    if (fontData == nullptr) {
        return;
    }
    delete hyFont;
    hyFont = _emptyFont();
    IzHeapFree(fontData, 0);
    fontData = nullptr;
    textBank = nullptr;
    textBankSize = 0;
}

void CFont::TextInit(int, int)
{
    delete text;
    text = new MlText(language == 0 ? TEXT_COLUMNS_LANGUAGE0 : TEXT_COLUMNS_OTHER, TEXT_LINES, hyFont);
    text->Color(TEXT_COLOUR);
    unsigned w = 0, h = 0;
    GetSpriteResolution(&w, &h);
    // Sizes scale from a 1024-wide layout. At a width of 640, s is 0.625: the font size is 25,
    // halved to 12 across for languages other than 0, and the line margin is 22 after truncation.
    const float s = float(w) / LAYOUT_WIDTH;
    const int size = int(FONT_BASE * s);
    if (language == 0) {
        text->SetFontSize(unsigned(size), unsigned(size));
    } else {
        text->SetFontSize(unsigned(size / 2), unsigned(size));
    }
    text->SetLineMargin(0, int(LINE_BASE * s));
}

void CFont::Draw()
{
    if (text == nullptr || !Hud_SetLayer(FONT_LAYER)) {
        return;
    }
    // Read after Hud_SetLayer, since switching the layer can change which environment is current.
    HyEnv* env = _hy_env_current;
    const float depth = _textDepth();
    KfMatrixNNGL m;
    CsTranslation(&m, 0.0f, 0.0f, depth);
    env->SetCurrentMatrix(&m);
    text->SetOrigin(x, y + yOffset);
    text->SetDepth(depth);
    text->Registration();
    text->Draw();
    // Puts the unit matrix back so that later draws in this environment don't inherit the text's
    // translation.
    KfUnitMatrix(&m);
    env->SetCurrentMatrix(&m);
}

void CFont::DrawOut()
{
    hyFont->ReLoadFontTexture();
    hyFont->RefreshFontHash();
}
