// The loaded CellSprite scene (families of casts and faces, animation banks of
// key-frame motions) and crop set (crop rectangles per texture picture), read
// from their data blocks, with the look-ups and key-frame evaluation the
// player uses. Nothing points back into the block an object was read from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/cellsprite/cs_datablock.h"

namespace CellSprite {

// Interpolation kinds of a key towards the next one.
enum : int32_t { KEY_LINEAR = 1, KEY_CONSTANT = 2, KEY_HERMITE = 3 };

struct TKEYFRAME {
    union {
        float f;
        int32_t i;
        TCOLOR c;
    } value;
    int32_t kind;
    int32_t frame;
    float slopeOut;
    float slopeIn;
};
struct TPATTERN {
    int32_t pictureId;
    int32_t cropId;
};
struct TCROPINFO {
    int32_t cropId;
    TCROPDATA crop;
};
static_assert(sizeof(TKEYFRAME) == 20 && sizeof(TPATTERN) == 8 && sizeof(TCROPINFO) == 20);

float CalcLinear(float t, float length, float to, float from);
float CalcHermite(float t, float length, float to, float from, float slopeOut, float slopeIn);

class CCSData {
public:
    CCSData() = default;
    virtual ~CCSData();
    CCSData(const CCSData&) = delete;
    CCSData& operator=(const CCSData&) = delete;
    virtual bool ReadFromBlock(CCustomDataBlock* block);
};

class CCSDataList : public CCSData {
public:
    virtual void Initialize(int n);
    virtual void Free();
    int GetCount() const;

protected:
    int32_t m_count = 0;
};

class CKeyFrameBase : public CCSDataList {
public:
    bool IsLoop() const;
    void SetLoopEnabled(bool loop);

protected:
    bool m_loop = false;
};

// The element array every list owns: made by Initialize, released by Free
// (the count stays), addressed with a range check, searched in list order.
template <class T, class Base = CCSDataList>
class CCSArray : public Base {
public:
    ~CCSArray() override { delete[] m_items; }
    void Initialize(int n) override
    {
        Free();
        this->m_count = n;
        if (n > 0) {
            m_items = new T[size_t(n)]();
        }
    }
    void Free() override
    {
        delete[] m_items;
        m_items = nullptr;
    }

protected:
    T* _at(int i) { return m_items != nullptr && i >= 0 && i < this->m_count ? &m_items[i] : nullptr; }
    // Index of the first element for which match is true, or -1.
    template <class Match>
    int _find(const Match& match) const
    {
        for (int i = 0; m_items != nullptr && i < this->m_count; i++) {
            if (match(m_items[i])) {
                return i;
            }
        }
        return -1;
    }

    T* m_items = nullptr;
};

// The key storage shared by the three track classes.
class CKeyFrameTrack : public CCSArray<TKEYFRAME, CKeyFrameBase> {
public:
    TKEYFRAME* GetKeyFrame(int i);

protected:
    // Reads the track record with the value reader of the track's type.
    bool _read(CCustomDataBlock* block, bool (*readValue)(CCustomDataBlock*, TKEYFRAME*));
    // The time wrapped into the loop when the track loops.
    float _loopTime(float time) const;
};

class CKeyFrameFloat : public CKeyFrameTrack {
public:
    bool ReadFromBlock(CCustomDataBlock* block) override;
    bool CalcFrame(float* out, float time);
};

class CTexCrops;
class CPatternList;

class CKeyFrameInt : public CKeyFrameTrack {
public:
    bool ReadFromBlock(CCustomDataBlock* block) override;
    bool CalcFrame(int* out, float time);
    // The pattern track: the crop rectangle and crop-list index of the patterns the keys select.
    bool CalcCrop(TCROPDATA* crop, int* texture, CTexCrops* crops, CPatternList* patterns, float time);
};

class CKeyFrameColor : public CKeyFrameTrack {
public:
    bool ReadFromBlock(CCustomDataBlock* block) override;
    bool CalcFrame(TCOLOR* out, float time);
};

class CPatternList : public CCSArray<TPATTERN> {
public:
    bool ReadFromBlock(CCustomDataBlock* block) override;
    TPATTERN* GetPattern(int i);
};

class CCropList : public CCSArray<TCROPINFO> {
public:
    ~CCropList() override;
    bool ReadFromBlock(CCustomDataBlock* block) override;
    void Free() override;
    TCROPINFO* GetCropInfo(int i);
    // The rectangle, or the zero crop when there is none.
    TCROPDATA* GetCrop(int i);
    TCROPDATA* GetCropFromID(int id);
    int GetPictureID() const;
    void SetPictureID(int id);
    const char* GetTextureName() const;
    void SetTextureName(char* name);

private:
    int32_t m_pictureId = -1;
    char* m_textureName = nullptr;
};

class CTexCrops : public CCSArray<CCropList> {
public:
    CTexCrops() = default;
    // Reads the block; a refused or short block leaves an empty or partial set.
    explicit CTexCrops(void* data);
    CTexCrops(void* data, unsigned available);
    bool LoadFromPointer(void* data);
    bool LoadFromPointer(void* data, unsigned available);
    bool ReadFromBlock(CCustomDataBlock* block) override;
    CCropList* GetCropList(int i);
    // Index of the first list of the picture, or -1.
    int GetTextureID(int picture);
    CCropList* GetCropListFromID(int picture);
};

class CFace : public CCSData {
public:
    ~CFace() override;
    bool ReadFromBlock(CCustomDataBlock* block) override;
    const char* GetFontName() const;
    void SetFontName(char* name);
    const char* GetFontText() const;
    void SetFontText(char* text);

    int32_t kind = 0;
    bool drawable = false;
    TPOINTI size{};
    int32_t textureIndex = 0;
    int32_t cropIndex = 0;
    int32_t flags = 0;
    TCOLOR color{};
    TCOLOR cornerColor[4]{};
    int32_t matrixIndex = 0;
    CPatternList patterns;

private:
    char* m_fontText = nullptr;
    char* m_fontName = nullptr;
};

class CCast : public CCSData {
public:
    bool ReadFromBlock(CCustomDataBlock* block) override;

    int32_t matrixIndex = 0;
    TPOINTF position{};
    TPOINTF scale{};
    float rotation = 0.0f;
    TPOINTF pivot{};
    int32_t flags = 0;
    int32_t user[3]{};
    int32_t faceIndex = 0;
    int32_t extra1 = 0;
    int32_t child = 0;
    int32_t next = 0;
    int32_t extra2 = 0;
};

// Cast flags.
enum : int32_t {
    CAST_RELATIVE_POSITION = 0x01,
    CAST_INHERIT_ROTATION = 0x02,
    CAST_INHERIT_SCALE = 0x04,
    CAST_INHERIT_COLOR = 0x08,
    CAST_INHERIT_VISIBILITY = 0x10,
};
// Face flags.
enum : int32_t { FACE_MIRROR = 0x400, FACE_FLIP = 0x800 };
inline constexpr int32_t kFacePicture = 2;

class CFaceList : public CCSArray<CFace> {
public:
    CFace* GetFace(int i);
    int GetFaceIDFromMatrixIndex(int m);
};

class CCastList : public CCSArray<CCast> {
public:
    CCast* GetCast(int i);
    int GetCastIDFromMatrixIndex(int m);
};

class CFamily : public CCSData {
public:
    bool ReadFromBlock(CCustomDataBlock* block) override;
    CCastList* GetCastList();
    CFaceList* GetFaceList();

    CFaceList faces;
    CCastList casts;
};

// The fifteen tracks of a motion, in file order.
enum : int {
    TRACK_POS_X,
    TRACK_POS_Y,
    TRACK_ROTATION,
    TRACK_SCALE_X,
    TRACK_SCALE_Y,
};

class CMotion : public CCSData {
public:
    bool ReadFromBlock(CCustomDataBlock* block) override;
    int GetMotionID() const;
    void SetMotionID(int id);

    CKeyFrameFloat floats[5];  // position x, y, rotation, scale x, y
    CKeyFrameColor color;
    CKeyFrameInt hide;
    CKeyFrameInt pattern;
    CKeyFrameColor corners[4];  // top-left, bottom-left, top-right, bottom-right
    CKeyFrameInt user[3];
    int32_t motionId = 0;
};

class CAnimBank : public CCSArray<CMotion> {
public:
    bool ReadFromBlock(CCustomDataBlock* block) override;
    CMotion* GetMotion(int i);
    CMotion* GetMotionFromID(int id);
    // 300 for a stored 0.
    int GetEndFrame() const;
    void SetEndFrame(int frame);

private:
    int32_t m_endFrame = 0;
};

class CScene : public CCSData {
public:
    CScene() = default;
    // Reads the block; a refused or short block leaves an empty or partial scene.
    explicit CScene(void* data);
    CScene(void* data, unsigned available);
    ~CScene() override;
    bool LoadFromPointer(void* data);
    bool LoadFromPointer(void* data, unsigned available);
    bool ReadFromBlock(CCustomDataBlock* block) override;

    int GetFamilyCount() const;
    int GetAnimBankCount() const;
    // No range check: the caller keeps i in range.
    CFamily* GetFamily(int i);
    CAnimBank* GetAnimBank(int i);

    void Initialize(int n);
    void InitializeFamily(int n);
    void InitializeAnimBank(int n);
    void Free();
    void FreeFamily();
    void FreeAnimBank();

private:
    int32_t m_familyCount = 0;
    CFamily* m_families = nullptr;
    int32_t m_bankCount = 0;
    CAnimBank* m_banks = nullptr;
};

} // namespace CellSprite
