// The CellSprite player: plays one scene with one crop set, advancing the
// frame of the current animation bank and evaluating the cast hierarchy into
// a queue of screen-space quads (one per face) through a shared 2-D matrix
// stack whose entries also carry scale-only and rotation-only parts.
#pragma once

#include <cstdint>

#include "spangle/cellsprite/cs_data.h"

struct SpMatrix;

namespace CellSprite {

struct TSPRITESTATUS {
    TPOINTF position;
    TPOINTF worldPosition;
    TPOINTF scale;
    float rotation;
    TCOLOR color;
    TCOLOR cornerColor[4];  // top-left, bottom-left, top-right, bottom-right
    int32_t hide;
    int32_t textureIndex;
    TCROPDATA crop;
    int32_t user[3];
};

struct TDRAWQUEUE {
    uint8_t inUse;
    uint8_t visible;
    TPOINTF corner[4];  // top-left, top-right, bottom-left, bottom-right
    TCOLOR color;
    TCOLOR cornerColor[4];  // top-left, top-right, bottom-left, bottom-right
    int32_t textureIndex;
    TCROPDATA crop;
    int32_t faceFlags;
};

struct TMATRIX {
    float full[9];
    float scaleOnly[9];
    float rotateOnly[9];
    TCOLOR color;
    uint32_t visible;
};

void MatrixMakeIdentity(TMATRIX* m);
void MatrixMakeIdentityLite(TMATRIX* m);
void MatrixMultiply(TMATRIX* out, const TMATRIX* a, const TMATRIX* b);
void MatrixMultiplyOpt(TMATRIX* out, const TMATRIX* a, const TMATRIX* b, bool colour, bool scale, bool rotate);
void MatrixMultiplyLite(TMATRIX* out, const TMATRIX* a, const TMATRIX* b, bool colour);
void PointMultiply(TPOINTF* p, TMATRIX* m);
// Each byte a x b / 255.
void ColorCharacter(TCOLOR* out, const TCOLOR* a, const TCOLOR* b);
void SetNoInheritMode(bool noInheritRotate, bool noInheritScale);

class CMatrixStack {
public:
    static constexpr int kDepth = 32;

    CMatrixStack();
    virtual ~CMatrixStack();

    void Initialize();
    // False and nothing saved at depth 32.
    bool Push();
    // False at depth 0.
    bool Pop();
    // The current matrix becomes the saved parent's (the unit matrix at depth 0).
    void Restore();
    TMATRIX* GetCurrent();
    int GetDepth() const;
    void Transrate(float x, float y);
    void Rotate(float degrees);
    void Scale(float x, float y);

private:
    TMATRIX m_current;
    TMATRIX m_saved[kDepth];
    int32_t m_depth;
};

extern CMatrixStack s_MatStack;
extern const TMATRIX s_UnitMatrix;

class CSpritePlayer {
public:
    CSpritePlayer();
    virtual ~CSpritePlayer();
    CSpritePlayer(const CSpritePlayer&) = delete;
    CSpritePlayer& operator=(const CSpritePlayer&) = delete;

    virtual void NextFrame(float step);
    virtual bool CalcScene(bool force);

    void Free();
    void Initialize(int n);
    void SetScene(CScene* scene);
    CScene* GetScene();
    void SetTexCrops(CTexCrops* crops);
    CTexCrops* GetTexCrops();
    bool InitializeScene();
    bool InitializeFamily(CFamily* family);
    // Walks the sibling chain from castIndex and the children below it; each
    // cast of the family is visited at most once per walk, so a corrupt
    // hierarchy that loops or shares children ends.
    bool ProcessFamily(CFamily* family, int castIndex, bool force);

    float GetFrame() const;
    void SetFrame(float frame);
    int GetAnimBankNo() const;
    void SetAnimBankNo(int bank);
    float GetSpeed() const;
    void SetSpeed(float speed);
    bool GetEconomyMode() const;
    void SetEconomyMode(bool on);
    bool IsLoop() const;
    void SetLoop(bool loop);
    int GetLoopCount() const;
    bool SetLoopCount(int n);

    TSPRITESTATUS* GetSpriteStatus(int i);
    TDRAWQUEUE* GetDrawQueue(int i);
    int GetQueueCount() const;

protected:
    // The bank being played, or null.
    CAnimBank* _currentBank();
    // Loop-count bookkeeping at either end of the bank: true to wrap, false to stop.
    bool _passEnd();
    // ProcessFamily with the number of cast visits the walk has left.
    bool _processChain(CFamily* family, int index, bool force, int* visitsLeft);

    TDRAWQUEUE* m_queue;
    TSPRITESTATUS* m_status;
    int32_t* m_faceIndex;
    int32_t m_queueCount;
    int32_t m_bankNo;
    int32_t m_loopCount;
    CScene* m_scene;
    CTexCrops* m_crops;
    float m_frame;
    int32_t m_castBase;
    float m_speed;
    bool m_loop;
    bool m_economy;
    bool m_rotationDropped;
    bool m_scaleDropped;
};

} // namespace CellSprite
