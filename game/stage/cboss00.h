// The stage-1 boss as a cut-scene stage object: a character article that
// the stage script moves and animates through the character messages and
// that, as variant 9, wears the boss's whole cloth set (fourteen pieces on
// their nodes of the boss model), all simulated and drawn. It cannot be hit
// and does not collide.
#pragma once

#include "game/enemies/boss_cloth.h"
#include "game/stage/article_character.h"

enum {
    ARTICLE_TYPE_CBOSS00 = 14,
    CBOSS00_PIECES = 14,
    CBOSS00_CLOTHS = 12,          // pieces 0 to 11 are cloth pieces, 12 and 13 pendulums
    CBOSS00_VARIANT_CLOTH = 9,
    CBOSS00_LIGHT_SCENE = 2,
    CBOSS00_BODY_LAYER = 5,
};

class CCBOSS00 : public CArticleCharacter {
public:
    // Light scene 2, loop end flag 1; variant 9 builds the pieces in order
    // (L00, L01, S00, S00, Head00, Head01, six Chain00, two Pierce00) with
    // their push ranges left at zero.
    CCBOSS00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Deletes the pieces (a pendulum's model belongs to the bank).
    ~CCBOSS00() override;

    // Nothing while paused; else the pieces' PreCalc at their attach
    // matrices of the previous frame's pose, then the character's Main.
    void Main() override;
    // Reflections, shadow maps, the body, then the cloth: the first Draw
    // pre-calculates every piece; each piece is stepped unless paused and
    // drawn.
    void Draw() override;
    void Post() override {}

    // Unit x translation by the position x rotation X, Y, Z x the character
    // shot's matrix of the piece's node (left out when the shot lacks it).
    void AttachMatrix(int piece, KfMatrixNNGL* out) const;
    // Piece i's PreCalc (cloth or pendulum) at a matrix.
    void PreCalcPiece(int i, const KfMatrixNNGL* m);
    // Piece i's step and its draw.
    void StepPiece(int i, const KfMatrixNNGL* m);
    void DrawPiece(int i, const KfMatrixNNGL* m);

    static const int msc_NodeNum[CBOSS00_PIECES];

    int m_ClothStarted;
    CClothPiece* m_pCloth[CBOSS00_CLOTHS];
    CCloth_Pierce00* m_pPierce[CBOSS00_PIECES - CBOSS00_CLOTHS];
    int m_Variant;
};
