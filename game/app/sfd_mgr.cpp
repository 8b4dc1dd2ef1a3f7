// Takes each of two movie slots through empty, loaded, standby and playing. Load creates the movie
// object and its picture corners, MainProc then moves the slot on once per frame, and SfdMgr_Play
// only sets a flag that MainProc reads when the movie is prepared. Draw and IsPlay read the same
// slot record, so a Load must come before the Play meant for it. The player's own file counter
// decides which queue entry is current, and subtitles and time limits restart when it changes. The
// shader program and the decoder work areas are globals that outlive a manager.
#define GL_GLEXT_PROTOTYPES 1
#include "game/app/sfd_mgr.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <new>

#include "game/app/app_garbage.h"
#include "game/app/config_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/players/camera/cam_layer.h"
#include "game/render/shader_load.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "middleware/movie/mwsfdfrm.h"
#include "spangle/kernel/hy_spk_env.h"
#include "system/iz_const.h"
#include "system/iz_error.h"
#include "toolkit/movie/ml_sfd_analyze.h"
#include "toolkit/movie/ml_sfd_simple.h"

// The position in this table is the movie number, which also indexes SfdSubTitleTbl, so an entry
// inserted here needs its counterpart at the same place there.
const char SfdNameTbl[SFD_MOVIE_NUM][SFD_NAME_SIZE] = {
    "st1_01.sfd",          "st1_01_mild.sfd",     "st1_04.sfd",          "st1_04_mild.sfd",
    "st1_tz_l.sfd",        "st1_tz_r.sfd",        "st1_tz_l_mild.sfd",   "st1_tz_r_mild.sfd",
    "st1_05.sfd",          "st1_05_2.sfd",        "st1_05f.sfd",         "st1_05s.sfd",
    "st1_06.sfd",          "st1_07a.sfd",         "st1_07b.sfd",         "stage2_s01_c01.sfd",
    "stage2_s02_c01.sfd",  "stage2_s03_c01.sfd",  "stage2_s04_c01.sfd",  "stage2_s04_c05.sfd",
    "stage2_s05b_c01.sfd", "stage2_s05a_c01.sfd", "stage3_s01_c01.sfd",  "stage3_s02_c01.sfd",
    "stage3_s03_c01.sfd",  "stage3_s04_c01.sfd",  "stage3_s05_c01.sfd",  "stage3_s05_c02.sfd",
    "stage3_s06_c01.sfd",  "stage3_s06a_c01.sfd", "stage3_s06b_c01.sfd", "stage3_s06_c02.sfd",
    "stage3_s07_c01.sfd",  "stage4_s01_c01.sfd",  "stage4_s02_c01.sfd",  "stage4_s03_c01.sfd",
    "stage4_s04_c01.sfd",  "stage4_s05_c01.sfd",  "stage4_s06_c01.sfd",  "stage4_s07a_c01.sfd",
    "stage4_s07b_c01.sfd", "stage4_s08_c01.sfd",  "stage5_s01_c01.sfd",  "stage5_s02_c01.sfd",
    "stage5_s02_c02.sfd",  "stage5_s02_c03.sfd",  "stage5_s02_c04.sfd",  "stage5_s02_c06.sfd",
    "stage5_s03_c01.sfd",  "stage5_s03_c05.sfd",  "stage5_s04_c01.sfd",  "stage5_s06_c01.sfd",
    "stage6_s01_c01.sfd",  "stage6_s02_c01.sfd",  "stage6_s02_c04.sfd",  "stage6_s03_c01.sfd",
    "stage6_s04_c01.sfd",  "stage6_s04_c05.sfd",  "stage6_s04_c06.sfd",  "stage6_s05_c01.sfd",
    "stage6_s05_c02.sfd",  "stage6_s05_c03.sfd",  "stage6_s06_c01.sfd",  "stage6_s07_c01.sfd",
    "stage6_s07_c02.sfd",  "stage6_s07_c04.sfd",  "stage6_s07_c06.sfd",  "stage7_s01_c01.sfd",
    "stage7_s02_c01.sfd",  "stage7_s03_c01.sfd",  "stage7_s04_c01.sfd",  "stage7_s05_c01.sfd",
    "adv_all.sfd",         "demo1_w.sfd",         "demo2_w.sfd",         "demo3_w.sfd",
    "demo1_4_3.sfd",       "demo2_4_3.sfd",       "demo3_4_3.sfd",       "st1_demo01.sfd",
    "st1_demo02.sfd",      "st2_demo01.sfd",      "st2_demo02.sfd",      "st3_demo01.sfd",
    "st3_demo02.sfd",      "st4_demo01.sfd",      "st4_demo02.sfd",      "ending_demo01.sfd",
    "ending_demo02.sfd",   "title_bg.sfd",        "advertise_movie.sfd", "adv_playdemo_p06.sfd",
    "adv_playdemo_p22.sfd", "adv_playdemo_g07.sfd",
};

namespace {

// Entries are text, first frame and duration: {2, 180, 120} shows text 2 from frame 180 for 120
// frames. Keep the start frames ascending, because _showSubTitle looks only at the entry under the
// cursor and a late one would hold back those behind it.
const SfdSubTitle kSub0[] = {{2, 180, 120}, {3, 380, 180}, {4, 610, 120}, {5, 840, 180}, {6, 1150, 100}, {7, 1285, 90}};
const SfdSubTitle kSub1[] = {{2, 200, 150}, {3, 390, 190}, {4, 595, 180}, {5, 840, 190}, {6, 1185, 100}, {7, 1285, 90}};
const SfdSubTitle kSub2[] = {{12, 5, 100}, {13, 130, 180}, {14, 480, 100}};
const SfdSubTitle kSub3[] = {{12, 5, 125}, {13, 130, 200}, {14, 495, 125}};
const SfdSubTitle kSub4[] = {{43, 100, 180}};
const SfdSubTitle kSub5[] = {{44, 100, 160}};
const SfdSubTitle kSub8[] = {{15, 100, 60}, {16, 180, 120}, {17, 345, 50}};
const SfdSubTitle kSub9[] = {{19, 40, 180}};
const SfdSubTitle kSub13[] = {{22, 90, 260}};
const SfdSubTitle kSub14[] = {{23, 240, 220}};
const SfdSubTitle kSub15[] = {{1, 70, 120},    {2, 250, 150},    {3, 500, 250},  {4, 1150, 200},
                              {5, 1400, 150}, {6, 1570, 180}, {7, 1780, 120}};
const SfdSubTitle kSub16[] = {{8, 1, 200}, {9, 250, 200}, {10, 630, 150}};
const SfdSubTitle kSub17[] = {{12, 540, 55}, {13, 600, 120}, {14, 780, 55}, {15, 840, 120}, {16, 970, 160}, {17, 1150, 120}};
const SfdSubTitle kSub20[] = {{20, 120, 200}};
const SfdSubTitle kSub21[] = {{21, 180, 120}};
const SfdSubTitle kSub22[] = {{0, 1, 300}, {1, 310, 300}};
const SfdSubTitle kSub23[] = {{2, 280, 120}, {3, 420, 100}};
const SfdSubTitle kSub24[] = {{4, 170, 200}, {5, 450, 150}, {6, 760, 150}};
const SfdSubTitle kSub25[] = {{7, 150, 150}, {8, 320, 150}};
const SfdSubTitle kSub26[] = {{9, 300, 80}};
const SfdSubTitle kSub27[] = {{10, 10, 120}, {11, 331, 120}};
const SfdSubTitle kSub29[] = {{12, 120, 150}};
const SfdSubTitle kSub30[] = {{13, 120, 150}};
const SfdSubTitle kSub32[] = {{14, 130, 60}, {15, 200, 60}, {16, 500, 60}, {17, 600, 100}, {18, 820, 100}};
const SfdSubTitle kSub33[] = {{0, 10, 300}, {1, 360, 300}, {2, 720, 150}};
const SfdSubTitle kSub34[] = {{3, 1, 90}, {4, 100, 120}, {5, 260, 150}, {6, 430, 150}};
const SfdSubTitle kSub35[] = {{7, 270, 100}};
const SfdSubTitle kSub36[] = {{8, 1, 100}, {9, 110, 80}, {10, 200, 100}, {11, 320, 80}};
const SfdSubTitle kSub37[] = {{12, 100, 30}, {13, 140, 60}};
const SfdSubTitle kSub39[] = {{14, 130, 180}};
const SfdSubTitle kSub40[] = {{15, 130, 200}};
const SfdSubTitle kSub41[] = {{16, 30, 120}, {17, 210, 50}, {18, 800, 120}, {19, 950, 120}};
const SfdSubTitle kSub42[] = {{1, 1, 250}, {2, 256, 270}, {3, 529, 270}};
const SfdSubTitle kSub43[] = {{4, 80, 120}};
const SfdSubTitle kSub45[] = {{5, 120, 200}};
const SfdSubTitle kSub46[] = {{6, 20, 180}, {7, 220, 80}, {8, 320, 150}};
const SfdSubTitle kSub48[] = {{9, 1, 100}, {10, 110, 300}};
const SfdSubTitle kSub50[] = {{11, 60, 60}, {12, 360, 360}, {13, 800, 120}};
const SfdSubTitle kSub51[] = {{14, 60, 150}, {15, 670, 80}, {16, 920, 220}};
const SfdSubTitle kSub52[] = {{2, 140, 300}, {3, 500, 300}, {4, 900, 100}, {5, 1010, 150}};
const SfdSubTitle kSub53[] = {{6, 30, 130}, {7, 174, 200}};
const SfdSubTitle kSub54[] = {{8, 16, 300}};
const SfdSubTitle kSub55[] = {{9, 52, 150}, {10, 230, 150}};
const SfdSubTitle kSub56[] = {{11, 484, 60},   {12, 600, 60},   {13, 670, 130},  {14, 820, 250},
                              {15, 1082, 300}, {16, 1392, 300}, {18, 1796, 180}};
const SfdSubTitle kSub58[] = {{19, 20, 60}, {20, 90, 120}};
const SfdSubTitle kSub61[] = {{21, 250, 360}, {22, 730, 150}};
const SfdSubTitle kSub63[] = {{23, 1, 90}};
const SfdSubTitle kSub64[] = {{24, 50, 140}, {25, 330, 90}, {26, 430, 150}, {27, 600, 80}, {28, 700, 200}, {29, 950, 150}};
const SfdSubTitle kSub65[] = {{30, 10, 150}};
const SfdSubTitle kSub66[] = {{31, 240, 350}};
const SfdSubTitle kSub68[] = {{32, 200, 300}, {33, 550, 300}};
const SfdSubTitle kSub70[] = {{34, 550, 270}, {35, 850, 380}};
const SfdSubTitle kSub71[] = {{36, 10, 150}, {37, 270, 300}};
const SfdSubTitle kSub72[] = {{0, 1710, 100}, {1, 1840, 150}, {2, 2030, 130}, {3, 2190, 160},
                              {4, 2390, 100}, {5, 2730, 160}, {6, 3789, 140}, {7, 3959, 140}};

// Takes the count from the array's type, so adding or removing a subtitle needs no second edit. An
// array cannot have zero entries, hence kNone for movies without subtitles.
template <size_t N> constexpr SfdSubTitleList _list(const SfdSubTitle (&entries)[N]) {
    return {entries, int32_t(N)};
}

constexpr SfdSubTitleList kNone = {nullptr, 0};

const char SFD_DIRECTORY[] = "fsys+/sfd";
const float SFD_Z_PICTURE = -2.0f;
const float SFD_Z_BLACK = -3.0f;
// As a 16-bit signed sort priority in _drawSlot this value becomes -1.
const uint32_t SFD_SORT_GROUP = 0xFFFF;

SfdSubTitleFunc s_subTitle = STMgr_SfdSubTitle;
// While this is null _gameMode is false, so Standby applies the configured volume to every movie
// it prepares.
SfdCurrentModeFunc s_currentMode = nullptr;
SfdMovieFactoryFunc s_movieFactory = nullptr;

bool _validSlot(int slot) { return slot >= 0 && slot < SFD_SLOT_NUM; }
bool _validMovie(int movie) { return movie >= 0 && movie < SFD_MOVIE_NUM; }

// The drawing environment of the movie layer: the render-layer owner's, else
// the current one.
HyEnv* _layerEnv() {
    // The result is still null when neither source has an environment; _makeCurrent and _drawSlot
    // both allow for that.
    HyEnv* env = g_ModeCtrlHooks.getLayer ? g_ModeCtrlHooks.getLayer(SFD_LAYER) : nullptr;
    return env ? env : _hy_env_current;
}

// Switches the graphics environment together with the kernel environment that belongs to it, so
// that the two stay a pair. With a null env, or one without a kernel environment, _gpCurrentEnv
// keeps its former value.
void _makeCurrent(HyEnv* env) {
    _hy_env_current = env;
    if (env && env->GetSpkEnv()) {
        _gpCurrentEnv = env->GetSpkEnv();
    }
}

// The 2-D layout size and the settings' aspect class.
int _spriteResolution(unsigned* width, unsigned* height) {
    // Without a configuration the class is -1, which the constructor treats like any class other
    // than 1.
    CamLayer_GetSpriteResolution(width, height);
    return pConfigMgr ? pConfigMgr->aspectClass : -1;
}

bool _gameMode() { return s_currentMode && s_currentMode() == SFD_GAME_MODE; }

}  // namespace

// Movies may share a list: 4 and 6 both use kSub4, 5 and 7 both use kSub5, and 68 and 69 both use
// kSub68. The number in a list's name is the first movie that uses it.
const SfdSubTitleList SfdSubTitleTbl[SFD_MOVIE_NUM] = {
    _list(kSub0),  _list(kSub1),  _list(kSub2),  _list(kSub3),  _list(kSub4),  _list(kSub5),  _list(kSub4),
    _list(kSub5),  _list(kSub8),  _list(kSub9),  kNone,         kNone,         kNone,         _list(kSub13),
    _list(kSub14), _list(kSub15), _list(kSub16), _list(kSub17), kNone,         kNone,         _list(kSub20),
    _list(kSub21), _list(kSub22), _list(kSub23), _list(kSub24), _list(kSub25), _list(kSub26), _list(kSub27),
    kNone,         _list(kSub29), _list(kSub30), kNone,         _list(kSub32), _list(kSub33), _list(kSub34),
    _list(kSub35), _list(kSub36), _list(kSub37), kNone,         _list(kSub39), _list(kSub40), _list(kSub41),
    _list(kSub42), _list(kSub43), kNone,         _list(kSub45), _list(kSub46), kNone,         _list(kSub48),
    kNone,         _list(kSub50), _list(kSub51), _list(kSub52), _list(kSub53), _list(kSub54), _list(kSub55),
    _list(kSub56), kNone,         _list(kSub58), kNone,         kNone,         _list(kSub61), kNone,
    _list(kSub63), _list(kSub64), _list(kSub65), _list(kSub66), kNone,         _list(kSub68), _list(kSub68),
    _list(kSub70), _list(kSub71), _list(kSub72), kNone,         kNone,         kNone,         kNone,
    kNone,         kNone,         kNone,         kNone,         kNone,         kNone,         kNone,
    kNone,         kNone,         kNone,         kNone,         kNone,         kNone,         kNone,
    kNone,         kNone,         kNone,
};

const int32_t vol_tbl[5] = {0, -60, -120, -150, -960};

// The size of one area is a multiple of 64, so the second area has the same alignment as the
// first. An area serves one movie object at a time, which is why Load deletes the old object
// before it makes the next.
alignas(64) uint8_t g_SfdWork[SFD_SLOT_NUM][SFD_WORK_SIZE];

uint32_t YUV_prog = 0;

CSfdMgr* pSfdMgr = nullptr;

void SfdMgr_SetSubTitleHook(SfdSubTitleFunc func) { s_subTitle = func; }
void SfdMgr_SetCurrentModeHook(SfdCurrentModeFunc func) { s_currentMode = func; }
void SfdMgr_SetMovieFactory(SfdMovieFactoryFunc func) { s_movieFactory = func; }

CSfdMgr::CSfdMgr(MlTask* parent) : MlTask(parent), slot{}, yuvShader{}, letterboxOffset(0.0f), bandInset(0.0f) {
    // The program is shared by successive managers and built only while the number is 0, so a load
    // that failed is tried again by the next manager.
    if (YUV_prog == 0) {
        char name[] = "YUVCompose";
        YUV_prog = SetShadersFromFile(name);
        if (YUV_prog == 0) {
            IzErrorPrint("movie: shader %s not found.", name);
        }
    }
    yuvShader.program = int32_t(YUV_prog);
    // Location -1 is OpenGL's value for no such uniform, and setting it is silently ignored, so
    // these defaults do no harm when the program is absent.
    yuvShader.samplerLocation = -1;
    yuvShader.intCount = 2;
    yuvShader.intLocation[0] = -1;
    yuvShader.intLocation[1] = -1;
    if (YUV_prog) {
        const GLhandleARB program = GLhandleARB(YUV_prog);
        yuvShader.samplerLocation = glGetUniformLocationARB(program, "YTexture");
        yuvShader.intLocation[0] = glGetUniformLocationARB(program, "CrTexture");
        yuvShader.intLocation[1] = glGetUniformLocationARB(program, "CbTexture");
    }
    // A sampler uniform holds a texture unit number, so CrTexture reads unit 4 and CbTexture unit
    // 5. These must stay the units to which the two extra surfaces set in _drawSlot are bound.
    yuvShader.intValue[0] = 4;
    yuvShader.intValue[1] = 5;
    yuvShader.floatCount = 0;

    unsigned w = 0, h = 0;
    const int aspect = _spriteResolution(&w, &h);
    // Half of what a layout scaled to 1280 wide lacks to a height of 960. For 1280 by 720 that is
    // (960 - 720) / 2 = 120, and bandInset below is 60. Aspect class 1 needs no shift, and the
    // test for width 0 avoids the division.
    letterboxOffset = aspect == 1 || w == 0 ? 0.0f : (960.0f - float(h) * 1280.0f / float(w)) * 0.5f;
    bandInset = float(w) / 1280.0f * 120.0f * 0.5f;
}

CSfdMgr::~CSfdMgr() {
    // new_SfdMgr stores a newer manager over the old pointer, so an older one being deleted must
    // not clear it.
    if (pSfdMgr == this) {
        pSfdMgr = nullptr;
    }
    for (int i = 0; i < SFD_SLOT_NUM; i++) {
        _deleteMovie(i);
    }
}

CSfdMgr* new_SfdMgr(MlTask* parent) {
    pSfdMgr = new CSfdMgr(parent);
    return pSfdMgr;
}

// Needs the GL context still current. Zeroing the number lets a later manager build the program
// again, but an existing manager keeps the old number in yuvShader and must not draw afterwards.
void SfdMgr_DeleteYuvProgram() {
    if (YUV_prog) {
        glDeleteObjectARB(GLhandleARB(YUV_prog));
        YUV_prog = 0;
    }
}

// The object is stopped, its textures dropped and then deleted at once, so
// that its player lets go of the slot's work area before anything reuses it.
void CSfdMgr::_deleteMovie(int index) {
    // Does nothing for an empty slot, so Load, Release and the destructor can call it freely. It
    // leaves the slot's state alone; a caller that keeps the slot must set it to empty.
    SfdSlot& s = slot[index];
    if (s.movie) {
        s.movie->Destroy();
        s.movie->SetTTL(-1);
        delete s.movie;
        s.movie = nullptr;
    }
}

void CSfdMgr::Load(int index, int movie, unsigned loop, eSfdType type) {
    // A bad slot or movie number returns before anything is touched, so the movie already in the
    // slot carries on.
    if (!_validSlot(index) || !_validMovie(movie)) {
        return;
    }
    SfdSlot& s = slot[index];
    _deleteMovie(index);
    s.state = SFD_STATE_EMPTY;
    s.playRequest = 0;
    s.pauseRequest = 0;

    // The slot owns the object from either source and deletes it itself, so a factory must return
    // one made with new.
    MlSfdSimple* object = s_movieFactory ? s_movieFactory(SFD_DIRECTORY, SfdNameTbl[movie])
                                         : new (std::nothrow) MlSfdSimple(SFD_DIRECTORY, SfdNameTbl[movie]);
    if (object == nullptr || object->TestStatus(ML_SFD_FLAG_ERROR)) {
        // No movie system or no free movie slot: the slot stays empty, so
        // nobody waits for a movie that cannot come.
        IzErrorPrint("movie: %s cannot be loaded.", SfdNameTbl[movie]);
        if (object) {
            object->SetTTL(-1);
            delete object;
        }
        return;
    }
    s.movie = object;
    object->RegistMemory(g_SfdWork[index], SFD_WORK_SIZE, SFD_WORK_SIZE, 4096, 127);
    object->AnalyzeDataStart();
    object->SetEnv(_layerEnv());
    object->SetSortGroup(SFD_SORT_GROUP);
    KfVectorNNGL position;
    position.x = 0.0f;
    position.y = 0.0f;
    position.z = -1.0f;
    position.w = 1.0f;
    object->SetPosition(&position);

    // The movie itself is queue entry 0, which leaves room for 15 more through LoadNext. The queue
    // position, subtitle cursor and elapsed time keep old values until MainProc starts playback
    // and clears them.
    s.loop = loop;
    s.queue[0] = movie;
    s.queueCount = 1;
    s.state = SFD_STATE_LOADED;

    // With a 1280 by 720 layout the shift is 0 for full, 120 for letterbox and 120 - 60 = 60 for
    // band. Any type other than the first two is placed as band.
    const float shift = type == SFD_TYPE_FULL        ? 0.0f
                        : type == SFD_TYPE_LETTERBOX ? letterboxOffset
                                                     : letterboxOffset - bandInset;
    unsigned w = 0, h = 0;
    _spriteResolution(&w, &h);
    const float fw = float(w), fh = float(h);
    // The shift extends the picture equally above and below the layout: 120 makes it run from y =
    // -120 to 840, 960 high, with its outer rows off the layout. The corners are worked out only
    // here, so a later change of layout size affects the next Load, not this movie.
    const KfTextureVertex corners[4] = {
        {0.0f, -shift, SFD_Z_PICTURE, 0.0f, 0.0f, 0xFFFFFFFFu},
        {fw, -shift, SFD_Z_PICTURE, 1.0f, 0.0f, 0xFFFFFFFFu},
        {0.0f, fh + shift, SFD_Z_PICTURE, 0.0f, 1.0f, 0xFFFFFFFFu},
        {fw, fh + shift, SFD_Z_PICTURE, 1.0f, 1.0f, 0xFFFFFFFFu},
    };
    for (int i = 0; i < 4; i++) {
        s.vertices[i] = corners[i];
    }
}

int CSfdMgr::LoadNext(int index, int movie) {
    if (!_validSlot(index) || !_validMovie(movie)) {
        return 0;
    }
    SfdSlot& s = slot[index];
    if (s.movie == nullptr) {
        return 0;
    }
    // The queue holds 16 movies; a further one is refused rather than
    // written past it.
    if (s.queueCount >= SFD_QUEUE_NUM) {
        IzErrorPrint("movie: queue of slot %d is full, %s refused.", index, SfdNameTbl[movie]);
        return 0;
    }
    // The player accepts the file before the queue records it, so that queue entry n remains the
    // player's file n. An entry for a refused file would give every later movie the wrong
    // subtitles.
    if (!s.movie->RegistMovie(SFD_DIRECTORY, SfdNameTbl[movie])) {
        return 0;
    }
    s.queue[s.queueCount++] = movie;
    return 1;
}

void SfdMgr_Play(int index) {
    if (pSfdMgr == nullptr) {
        return;
    }
    // Runs before the slot check, so even a bad slot number costs a collection.
    AppGarbageCollectionOnce(APP_GC_BUDGET_MOVIE);
    if (!_validSlot(index)) {
        return;
    }
    // The request waits in the slot if the movie is still being analysed or prepared. One made
    // before Load is lost, since Load clears it.
    pSfdMgr->slot[index].playRequest = 1;
    pSfdMgr->slot[index].pauseRequest = 0;
}

void CSfdMgr::Release(int index) {
    if (!_validSlot(index)) {
        return;
    }
    _deleteMovie(index);
    slot[index].state = SFD_STATE_EMPTY;
    slot[index].playRequest = 0;
}

// A movie object that failed (its player, or the analysis of a file that
// cannot be read) will never advance; it counts as ended.
bool CSfdMgr::_failed(const SfdSlot& s) const {
    // The caller must have checked that the slot has a movie.
    if (s.movie->TestStatus(ML_SFD_FLAG_ERROR)) {
        return true;
    }
    // A loaded movie has not been through PlayStart yet, so a missing handle counts as failure
    // only from standby on. The test also means that IsPlay has a handle when it asks for the
    // total frame count.
    if (s.state >= SFD_STATE_STANDBY && s.movie->GetHandle() == nullptr) {
        return true;  // playback could not start
    }
    const MlSfdAnalyze* analyzer = s.movie->GetAnalyzer();
    return analyzer && analyzer->TestStatus(ML_SFD_ANALYZE_ERROR);
}

int CSfdMgr::IsPlay(int index) {
    if (!_validSlot(index) || slot[index].movie == nullptr) {
        return 0;
    }
    SfdSlot& s = slot[index];
    if (_failed(s)) {
        return 0;
    }
    // A movie not yet started counts as playing, so code that waits for the end does not take
    // preparation for the end.
    if (s.state == SFD_STATE_LOADED || s.state == SFD_STATE_STANDBY) {
        return 1;
    }
    const int32_t total = mwPlyGetTotalFrmNum(s.movie->GetHandle());
    const MwsfdFrmObj* frame = s.movie->GetCurrentFrame();
    // The last entry ends on its last frame, or by time if that frame is never reported: with 300
    // frames, at frame 299 or at an elapsed time of 330. A total of 0 makes total - 1 the largest
    // unsigned number, so an ordinary frame number cannot end the movie and only the time limit of
    // 30 can.
    if (s.queuePos + 1 >= s.queueCount) {
        if (uint32_t(frame->fno_per_file) >= uint32_t(total - 1) || s.elapsed >= float(total + 30)) {
            return 0;
        }
    }
    // A longer limit for entries with a successor: 300 frames past its length with no change of
    // file counts as ended. If the counter differs from queuePos, the player has already moved on
    // and elapsed still belongs to the previous file, so the limit is not applied.
    if (frame->concat_cnt == s.queuePos && s.elapsed >= float(total + 300)) {
        return 0;
    }
    return 1;
}

float CSfdMgr::GetFrame(int) {
    if (!IsPlay(0)) {
        return -1.0f;
    }
    return float(slot[0].movie->GetCurrentFrame()->fno);
}

void CSfdMgr::Standby(int index) {
    SfdSlot& s = slot[index];
    // While the object reports that it is waiting the state stays loaded, so MainProc tries again
    // next frame. The index is not checked here or in MainProc; it must be 0 or 1.
    if (s.movie == nullptr || s.movie->TestStatus(ML_SFD_FLAG_WAITING)) {
        return;
    }
    // Set before PlayStart, so that a start that fails leaves a standby slot without a handle,
    // which _failed reports as ended.
    s.state = SFD_STATE_STANDBY;
    s.movie->m_planeSwitch = 1;
    MlSfdParam param = {};
    param.max_bps = 0x1E00000;
    param.frame_pool = 5;
    param.input_sec = 1;
    param.composition = 17;
    param.buffer_format = 3;
    if (!s.movie->PlayStart(&param, s.loop)) {
        IzErrorPrint("movie: playback of slot %d cannot start.", index);
    }
    // Pausing right after the start holds the movie until MainProc sees the play request.
    s.movie->SetPause(1);
    // Audio channel 0 is the default, the USA region uses 1, and the export region uses 1 for
    // language 1 and otherwise 2, also when there is no configuration.
    unsigned channel = 0;
    switch (ConfigMgr_GetRegion()) {
    case CONFIG_REGION_USA:
        channel = 1;
        break;
    case CONFIG_REGION_EXPORT:
        channel = pConfigMgr && pConfigMgr->GetLanguage() == 1 ? 1 : 2;
        break;
    default:
        break;
    }
    s.movie->SetAudioCh(channel);
    // In the game mode the movie keeps the volume it has; in other modes the attract-sound setting
    // applies.
    if (!_gameMode()) {
        SetVolumeByConfig(index);
    }
}

void CSfdMgr::SetVolumeByConfig(int index) {
    if (!_validSlot(index) || slot[index].movie == nullptr) {
        return;
    }
    MlSfdSimple* movie = slot[index].movie;
    IzErrorPrint("0: vol = %d\n", movie->GetVolume());
    // A missing configuration or a setting outside 0 to 4 falls back to entry 0. Setting 3, for
    // example, gives -150. The two prints only trace the volume before and after.
    const int setting = pConfigMgr ? pConfigMgr->GetAdverSound() : 0;
    movie->SetVolume(vol_tbl[setting >= 0 && setting <= 4 ? setting : 0]);
    IzErrorPrint("1: vol = %d\n", movie->GetVolume());
}

void CSfdMgr::_showSubTitle(SfdSlot& s) {
    if (s.queueCount <= 0) {
        return;
    }
    // A looped movie keeps counting files; it plays its queue again.
    const int movie = s.queue[s.queuePos % s.queueCount];
    const SfdSubTitleList& list = SfdSubTitleTbl[movie];
    if (s.subtitleCursor >= list.count) {
        return;
    }
    const SfdSubTitle& entry = list.entries[s.subtitleCursor];
    // The test is "at or after the start", so a skipped frame does not lose a subtitle. At most
    // one entry is handed over per call; if two are due, the second follows in the next frame.
    if (entry.start > float(s.movie->GetCurrentFrame()->fno)) {
        return;
    }
    if (s_subTitle) {
        s_subTitle(entry.text, entry.frames);
    }
    s.subtitleCursor++;
}

void CSfdMgr::MainProc(int index) {
    SfdSlot& s = slot[index];
    if (s.movie == nullptr) {
        return;
    }
    // The states are tested one after another, not as alternatives, so a movie whose play request
    // is already set can be prepared and started within one call.
    if (s.state == SFD_STATE_LOADED) {
        Standby(index);
    }
    if (s.state == SFD_STATE_STANDBY) {
        if (!s.playRequest) {
            return;
        }
        s.movie->SetPause(0);
        s.state = SFD_STATE_PLAYING;
        // Progress is cleared at the start of playback, not at Load, so elapsed leaves out the
        // time spent in preparation.
        s.queuePos = 0;
        s.subtitleCursor = 0;
        s.elapsed = 0.0f;
    }
    if (s.state != SFD_STATE_PLAYING) {
        return;
    }
    // Set anew each frame, so the movie resumes by itself once the game's pause level is back at 0
    // and the slot's own request is cleared.
    s.movie->SetPause(g_CPauseMgr.GetLevel() > 0 || s.pauseRequest ? 1 : 0);
    // Returning here freezes elapsed and the subtitle cursor too; otherwise a long pause would run
    // into the time limits in IsPlay.
    if (s.movie->IsPause()) {
        return;
    }
    _showSubTitle(s);
    if (s.movie->TestStatus(ML_SFD_FLAG_READY)) {
        // A scale of 1 adds half a movie frame per call, so 60 calls make 30 movie frames.
        s.elapsed += FrameRateMgr_GetScale() * 0.5f;
        const int32_t playing = s.movie->GetCurrentFrame()->concat_cnt;
        // The player has gone on to another file. Restarting the time and the cursor here gives
        // the new file its own limits and its own subtitle list from the first entry.
        if (playing != s.queuePos) {
            s.elapsed = 0.0f;
            s.queuePos = playing;
            s.subtitleCursor = 0;
        }
    }
}

void CSfdMgr::Main() {
    MainProc(0);
    MainProc(1);
}

void CSfdMgr::_drawSlot(SfdSlot& s, HyEnv* env) {
    unsigned sw = 0, sh = 0;
    CamLayer_GetScreenSize(&sw, &sh);
    const float w = float(sw), h = float(sh);
    // The backdrop uses the screen size and not the shifted picture corners, so whatever the
    // picture leaves uncovered is black.
    const KfPolygonVertex black[4] = {
        {0.0f, 0.0f, SFD_Z_BLACK, 0xFF000000u},
        {w, 0.0f, SFD_Z_BLACK, 0xFF000000u},
        {0.0f, h, SFD_Z_BLACK, 0xFF000000u},
        {w, h, SFD_Z_BLACK, 0xFF000000u},
    };
    const KfMatrixNNGL* unit = reinterpret_cast<const KfMatrixNNGL*>(IZ_UNIT_MATRIX);
    _makeCurrent(env);
    if (HyPrimitiveBegin()) {
        HyPrimitiveSetType(HY_PRIM_2D_POLYGON, 0);
        HyPrimitiveSetPolygonVertex(black, 4, 4, unit);
        HyPrimitiveEnd();
    }
    // Until the first picture is ready only the black is drawn. The surfaces below must not be
    // used before that, and the attribute and matrix stacks need an environment.
    if (s.state != SFD_STATE_PLAYING || !s.movie->TestStatus(ML_SFD_FLAG_READY) || env == nullptr) {
        return;
    }
    // The sort priority and the identity matrix apply only between these pushes and the pops at
    // the end; an early return added in between would leave them in force for later drawing.
    env->PushAttribute();
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_sortPriority = int16_t(SFD_SORT_GROUP);
    env->PushMatrix();
    KfMatrixNNGL identity;
    KfUnitMatrix(&identity);
    env->SetCurrentMatrix(&identity);
    if (HyPrimitiveBegin()) {
        HyPrimitiveSetType(HY_PRIM_2D_SHADER, 0);
        HyPrimitiveSetTextureClampMode(3);
        // The shader takes three planes: this surface is the base texture and the other two are
        // extra textures 0 and 1, hence the multi count of 2. Swapping them would swap the colour
        // planes.
        HyPrimitiveSetTextureSurface(s.movie->m_textureSurface);
        HyPrimitiveSetShader(&yuvShader);
        HyPrimitiveSetTextureMultiNum(2);
        HyPrimitiveSetTextureSurfaceMulti(s.movie->m_secondSurface, 0);
        HyPrimitiveSetTextureSurfaceMulti(s.movie->m_thirdSurface, 1);
        HyPrimitiveSetTextureVertex(s.vertices, 4, 4, unit);
        HyPrimitiveEnd();
    }
    env->PopMatrix();
    env->PopAttribute();
}

void CSfdMgr::Draw() {
    // _drawSlot makes the layer's environment current, so the previous one is remembered here and
    // put back after both slots for whatever draws next.
    HyEnv* previous = _hy_env_current;
    HyEnv* env = _layerEnv();
    for (SfdSlot& s : slot) {
        if (s.movie == nullptr) {
            continue;
        }
        // A loaded movie that has already been asked to play shows black while it is prepared. One
        // that is merely standing by draws nothing and leaves the screen to others.
        if (s.state == SFD_STATE_PLAYING || (s.state == SFD_STATE_LOADED && s.playRequest)) {
            _drawSlot(s, env);
        }
    }
    _makeCurrent(previous);
}
