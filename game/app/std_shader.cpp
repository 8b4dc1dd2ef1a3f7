// Sets up shaders, the scene kit and its render-target textures through pairs of start and stop
// functions that share a few globals. The standard shader pair is read twice: once to load the
// shader manager, and once into blocks that stay allocated while the scene kit borrows them. The
// initial shader names are computed at compile time, and a step function registers them a batch
// per call. AcvMgrInit brings up the scene kit before the momentum server, and AcvMgrExit undoes
// that in reverse. A non-null global marks each part as running, so repeated starts and stops
// return early.
#define GL_GLEXT_PROTOTYPES 1
#include "game/app/std_shader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "game/app/shader_flag_tbl.h"
#include "game/app/startup.h"
#include "game/players/camera/cam_layer.h"
#include "model/Shader/nnshaderbind.h"
#include "model/Shader/nnshaderbuild.h"
#include "model/Texture/nntexlist.h"
#include "spangle/cellsprite/cs_spangle.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_system.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/varenholt/nnutil_varn.h"
#include "spangle/nn/varenholt/vml_setup_divedarud_varenholt.h"
#include "system/iz_error.h"
#include "system/iz_file.h"
#include "system/iz_heap.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "game/render/acm_attach_all.h"

namespace {

// Passed to each IzHeapAlloc and IzHeapFree here, so a block goes back under the tag it was taken
// with.
const uint32_t HEAP_TAG = 0;

// ---- the initial shader list ----
//
// Rows follow the model library's 128-bit shader name: bit 0 lighting, 1
// specular, 2 two-sided lighting, 3-4 fragment parallel lights, 5-6 fragment
// point lights, 7-8 normal map, 9 base texture, 10-11 decals, 35 + 3k the
// texture coordinate set of slot k stored plus 3, 73-75 vertex blend. The
// list walks the variants the game's models and effects draw with, vertex
// blend innermost: base texture, shading (unlit, or lit with or without
// specular and with 0 to 2 fragment parallel and point lights), a decal, a
// normal map, then two-sided lighting.

const int NAME_BIT_LIGHTING = 0;
const int NAME_BIT_SPECULAR = 1;
const int NAME_BIT_TWO_SIDED = 2;
const int NAME_BIT_FRAG_PARALLEL = 3;
const int NAME_BIT_FRAG_POINT = 5;
const int NAME_BIT_NORMAL_MAP = 7;
const int NAME_BIT_TEX_BASE = 9;
const int NAME_BIT_DECALS = 10;
const int NAME_BIT_TEXCOORD = 35;
const int NAME_TEXCOORD_BIAS = 3;
const int NAME_BIT_VERTEX_BLEND = 73;

const int LIST_VERTEX_BLENDS = 4;
const int LIST_TEX_BASES = 2;
// Unlit, then lit with each of 9 fragment light pairs, without and with specular.
const int LIST_FRAG_LIGHT_PAIRS = 9;
// 1 + 2 x 9 = 19 values: 0 is unlit, odd values are lit without specular, even values from 2 up
// are lit with it.
const int LIST_SHADINGS = 1 + 2 * LIST_FRAG_LIGHT_PAIRS;
const int LIST_DECALS = 2;
const int LIST_NORMAL_MAPS = 2;

// ORs value into the name with its lowest bit at position bit. Bits are placed one at a time, so a
// field may cross from one 32-bit word into the next. A value of 0 writes nothing, and bits
// already set are not cleared, so the name has to start at zero.
constexpr void _setNameField(std::array<uint32_t, 4>& name, int bit, uint32_t value) {
    for (int i = 0; value >> i; i++) {
        if (value >> i & 1) {
            name[size_t((bit + i) / 32)] |= 1u << ((bit + i) % 32);
        }
    }
}

// Reads each row number as a mixed-radix number whose digits are the variant choices, lowest digit
// first. Row 300 gives vertex blend 0, base texture 1, shading 18, decal 1, normal map 0,
// two-sided 0; shading 18 means specular with 2 parallel and 2 point lights, so word 0 is 0x653.
// Changing the digit order or a radix changes which names the 899 rows cover.
constexpr InitialShaderListTable _makeInitialShaderList() {
    InitialShaderListTable list{};
    for (int row = 0; row < INITIAL_SHADER_LIST_NUM; row++) {
        int n = row;
        const int vertexBlend = n % LIST_VERTEX_BLENDS;
        n /= LIST_VERTEX_BLENDS;
        const int texBase = n % LIST_TEX_BASES;
        n /= LIST_TEX_BASES;
        const int shading = n % LIST_SHADINGS;
        n /= LIST_SHADINGS;
        const int decals = n % LIST_DECALS;
        n /= LIST_DECALS;
        const int normalMap = n % LIST_NORMAL_MAPS;
        n /= LIST_NORMAL_MAPS;
        // What is left after the other digits, whose radices multiply to 608: 0 for rows 0 to 607
        // and 1 for rows 608 to 898.
        const int twoSided = n;

        std::array<uint32_t, 4>& name = list[size_t(row)];
        name = {0, 0, 0, 0};
        if (shading > 0) {
            // Shadings come in pairs that share a light pair, 0 to 8. The remainder by 3 is the
            // parallel count and the quotient is the point count: shading 12 gives pair 5, which
            // is 2 parallel and 1 point light, without... specular since (12 - 1) % 2 is 1 only
            // for even shadings.
            const int lights = (shading - 1) / 2;
            _setNameField(name, NAME_BIT_LIGHTING, 1);
            _setNameField(name, NAME_BIT_SPECULAR, uint32_t((shading - 1) % 2));
            _setNameField(name, NAME_BIT_FRAG_PARALLEL, uint32_t(lights % 3));
            _setNameField(name, NAME_BIT_FRAG_POINT, uint32_t(lights / 3));
        }
        _setNameField(name, NAME_BIT_TWO_SIDED, uint32_t(twoSided));
        _setNameField(name, NAME_BIT_NORMAL_MAP, uint32_t(normalMap));
        _setNameField(name, NAME_BIT_TEX_BASE, uint32_t(texBase));
        _setNameField(name, NAME_BIT_DECALS, uint32_t(decals));
        for (int k = 0; k < NNSHADER_TEXCOORD_NUM; k++) {
            // Written for unlit and untextured rows as well, so word 1 is the same in every row.
            // The stored 3 stands for coordinate set 0.
            _setNameField(name, NAME_BIT_TEXCOORD + 3 * k, NAME_TEXCOORD_BIAS);
        }
        _setNameField(name, NAME_BIT_VERTEX_BLEND, uint32_t(vertexBlend));
    }
    return list;
}

constexpr InitialShaderListTable kInitialShaderList = _makeInitialShaderList();

// Eight slots holding 3, from bit 35 on, give 0x036DB6D8 in word 1. Vertex blend starts at bit 73,
// which is bit 9 of word 2, so blend 1 is 0x200 and blend 3 is 0x600.
static_assert(kInitialShaderList[0][1] == 0x036DB6D8u && kInitialShaderList[1][2] == 0x200u &&
                  kInitialShaderList[3][2] == 0x600u,
              "the list starts with the texture-coordinate-only name under each vertex blend");
// 4 x 2 x 19 x 2 x 2 x 2 = 1216 distinct variants against 899 rows. With fewer variants than rows,
// the two-sided digit would exceed 1 and spill into the neighbouring field.
static_assert(LIST_VERTEX_BLENDS * LIST_TEX_BASES * LIST_SHADINGS * LIST_DECALS * LIST_NORMAL_MAPS * 2 >=
                  INITIAL_SHADER_LIST_NUM,
              "the variants cover the list without repeating a name");

// ---- the standard shader files ----

// A file of "shader+" read whole into a zero-filled heap block one byte
// longer than the file, so that the text ends with a zero byte.
struct StdShaderText {
    char* text;
    // Length of the file without the added zero byte.
    unsigned size;
};

// Resets the record as well, so a second call on it does nothing.
void _freeText(StdShaderText* t) {
    if (t->text) {
        IzHeapFree(t->text, HEAP_TAG);
    }
    *t = {nullptr, 0};
}

// Asks for the size first, then allocates and reads. On failure the file object and any block are
// released and out stays empty; on success the caller owns the text. An empty file counts as a
// failure.
bool _readStdShaderFile(const char* name, StdShaderText* out, bool printSize) {
    *out = {nullptr, 0};
    IzFile* file = new IzFile(STD_SHADER_DEVICE, name, nullptr);
    file->ReadSizeSynch();
    const unsigned size = file->GetSize();
    if (printSize) {
        IzErrorPrint("STDSHADER SIZE %d", int(size));
    }
    if (file->CheckError() || size == 0) {
        IzErrorPrint("standard shader: cannot read \"%s\" on \"%s\".", name, STD_SHADER_DEVICE);
        delete file;
        return false;
    }
    char* text = static_cast<char*>(IzHeapAlloc(size + 1, HEAP_TAG));
    if (text == nullptr) {
        IzErrorPrint("standard shader: no memory for \"%s\" (%u bytes).", name, size + 1);
        delete file;
        return false;
    }
    // The block is one byte longer than the file, so the last byte stays zero after the read and
    // ends the text.
    std::memset(text, 0, size + 1);
    file->ReadSynch(text, 0, 0);
    const bool failed = file->CheckError() != 0;
    delete file;
    if (failed) {
        IzErrorPrint("standard shader: reading \"%s\" failed.", name);
        IzHeapFree(text, HEAP_TAG);
        return false;
    }
    *out = {text, size};
    return true;
}

// Both files, or neither.
bool _readStdShaderPair(StdShaderText* vertex, StdShaderText* fragment, bool printSize) {
    if (!_readStdShaderFile(STD_SHADER_VERTEX_FILE, vertex, printSize)) {
        return false;
    }
    if (!_readStdShaderFile(STD_SHADER_FRAGMENT_FILE, fragment, printSize)) {
        // The vertex text is already loaded here, so it is dropped to leave the caller nothing to
        // free.
        _freeText(vertex);
        return false;
    }
    return true;
}

// ---- buffer definition text ----

enum BufferKeyword {
    // The values are indexes into _buffer_ini_tag, and BUFFER_KEY_NONE is the index of its closing
    // "*". Both lists have to change together and in the same order.
    BUFFER_KEY_END,
    BUFFER_KEY_TEXTURE,
    BUFFER_KEY_RENDER_TEXTURE,
    BUFFER_KEY_FRAMEBUFFER,
    BUFFER_KEY_SHADER,
    BUFFER_KEY_NAME,
    BUFFER_KEY_COLOR_FORMAT,
    BUFFER_KEY_DEPTH_FORMAT,
    BUFFER_KEY_SIZE_W,
    BUFFER_KEY_SIZE_H,
    BUFFER_KEY_VERTEX,
    BUFFER_KEY_FLAGMENT,
    BUFFER_KEY_PIXEL,
    BUFFER_KEY_FX,
    BUFFER_KEY_NONE,
};

const unsigned BUFFER_KIND_TEXTURE = 1;
const unsigned BUFFER_KIND_FRAMEBUFFER = 3;
const size_t BUFFER_LINE_MAX = 1024;
const unsigned BUFFER_DEFAULT_SIZE = 256;

// Compares only the start of the line with each tag and takes the first match. A line with leading
// blanks matches nothing, and a new tag that begins with an earlier tag would never be reached.
int _bufferKeyword(const char* line) {
    for (int k = 0; std::strcmp(_buffer_ini_tag[k], "*") != 0; k++) {
        if (std::strncmp(line, _buffer_ini_tag[k], std::strlen(_buffer_ini_tag[k])) == 0) {
            return k;
        }
    }
    return BUFFER_KEY_NONE;
}

// The text between the first two double quotes ("" when there are not two).
void _bufferValue(const char* line, char* value, size_t capacity) {
    value[0] = '\0';
    const char* open = std::strchr(line, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (close == nullptr) {
        return;
    }
    size_t n = size_t(close - open - 1);
    // Cuts an overlong value so that the closing zero still fits.
    if (n >= capacity) {
        n = capacity - 1;
    }
    std::memcpy(value, open + 1, n);
    value[n] = '\0';
}

// "%x": x times the render size; "&x": x times the sprite size; else an integer.
unsigned _bufferSize(const char* value, unsigned render, unsigned sprite) {
    if (value[0] == '%') {
        return unsigned(std::strtod(value + 1, nullptr) * double(render));
    }
    if (value[0] == '&') {
        return unsigned(std::strtod(value + 1, nullptr) * double(sprite));
    }
    return unsigned(std::atoi(value));
}

// One RGBA render-target texture in a one-entry texture list registered
// under the number; false (nothing kept) when it cannot be made or the
// number is taken or outside 0..255.
bool _createBufferTexture(int number, unsigned kind, unsigned width, unsigned height) {
    if (number < 0 || number >= BUFFER_NUMBER_NUM) {
        IzErrorPrint("Buffer::Create buffer number %d is outside 0..%d", number, BUFFER_NUMBER_NUM - 1);
        return false;
    }
    if (SpkBufferManagerGetData(number, nullptr) != nullptr) {
        IzErrorPrint("Buffer::Create buffer number %d is already registered", number);
        return false;
    }
    void* block = IzHeapAlloc(unsigned(nnEstimateTexlistSize(1)), HEAP_TAG);
    if (block == nullptr) {
        IzErrorPrint("Buffer::Create no memory for the texture list of buffer %d", number);
        return false;
    }
    NNS_TEXLIST* list = nullptr;
    nnSetUpTexlist(&list, 1, block);
    list->count = 1;
    std::memset(&list->entries[0], 0, sizeof(NNS_TEXINFO));
    GLuint name = 0;
    glGenTextures(1, &name);
    list->entries[0].texname = name;
    glBindTexture(GL_TEXTURE_2D, name);
    // A null pixel pointer reserves storage only; the contents are undefined until something is
    // drawn or copied in.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    // Only level 0 exists. GL's default minifying filter expects mipmaps, and with it the texture
    // would be incomplete and could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    IzErrorPrint("Buffer::Create Texture\n");
    SpkBufferManagerAttach(list, number, kind);
    // Looking the number up again shows whether the list was taken. If not, nothing else refers to
    // the texture and block, so both are released here.
    if (SpkBufferManagerGetData(number, nullptr) != list) {
        IzErrorPrint("Buffer::Create the buffer manager did not take buffer %d", number);
        glDeleteTextures(1, &name);
        IzHeapFree(block, HEAP_TAG);
        return false;
    }
    return true;
}

}  // namespace

const InitialShaderListTable initialShaderListTable = kInitialShaderList;

// ---- standard shaders ----

void StdShaderSetUpConfig(NNS_SHADER_CONFIG* config) {
    // Fills in the basic configuration first; the assignments below then override single fields,
    // so this call has to stay ahead of them.
    nnSetUpShaderConfigBasicGL(config);
    config->normalizeVtxNormal = 1;
    config->rescaleNormal = 0;
    // Two lights of each kind is also the highest count in the initial shader list and the count
    // given to HyNnSetShaderFragmentLightNum.
    config->maxParallelLight = 2;
    config->maxPointLight = 2;
    config->maxSpotLight = 0;
    config->lightAmbient = 0;
    config->pointLightDistAtten = 0;
    config->spotLightDistAtten = 0;
    config->fogModel = 1;
    config->distanceFog = 0;
    config->fragFog = 0;
    config->maxUserUniform = 4;
    config->halfFloat = 1;
    config->noScaleEnvelope = 0;
    config->vtxSpecular = 0;
    config->calcVtxBinormal = 0;
}

// Sets the build modes, loads the sources, configures the manager and then starts the initial
// build. When the pair cannot be read the configuration still runs and only the loading and the
// loan to the scene kit are left out. The result reports the first read alone; a failed loan does
// not change it.
int NNInitStandardShader() {
    // Builds run in the frame steps; the shaders are built from GLSL here,
    // so the precompiled cache and the external compiler stay off.
    HyNnSetBuildShaderSynchMode(1);
    HyNnSetUsePreCompiledShader(0);
    HyNnSetBuildShaderCgc(0);
    HyNnSetCgcFileName(APP_DATA_ROOT "/shader", APP_DATA_ROOT "/compiled", "nnstdshader", ".vert", ".frag");

    StdShaderText vertex, fragment;
    // Both texts are filled in only when this is true, so they may be used only under loaded.
    const bool loaded = _readStdShaderPair(&vertex, &fragment, true);
    if (loaded) {
        HyNnLoadStandardShaderSource(vertex.text, vertex.size, fragment.text, fragment.size);
        // These copies end here. SetUpStdShaderSpk reads the pair again because the scene kit's
        // copies have to outlive this function.
        _freeText(&vertex);
        _freeText(&fragment);
    } else {
        IzErrorPrint("standard shader: no standard shaders; models draw without them.");
    }

    NNS_SHADER_CONFIG config;
    StdShaderSetUpConfig(&config);
    HyNnSetShaderFlagTable(zelkDefaultDrawObjShaderFlagTbl);
    HyNnShaderConfigure(&config, STD_SHADER_PROFILE_CAPACITY);
    InitialShaderBuild();
    if (loaded) {
        SetUpStdShaderSpk();
    }
    HyNnSetShaderFragmentLightNum(2, 2);
    nnSetUserUniformGL(1, 1.0f, 1.0f, 1.0f, 1.0f);
    nnSetUserUniformGL(2, 1.0f, 1.0f, 1.0f, 4.0f);
    SpkSetShaderRegistDrawObj(ShaderFlagTbl_STANDARD);
    HyNnSetShaderNameAutoRegist(1);
    return loaded ? 1 : 0;
}

// The work record's next is both the index of the next row to register and the number of rows
// done, so the list is finished once it reaches 899.
int IsInitialShaderBuildReady() { return _initialShaderBuildWork.next > INITIAL_SHADER_LIST_NUM - 1 ? 1 : 0; }

// Registers one batch of rows, then builds once for the whole batch. With 10 rows per step and
// next at 895, end is cut from 905 to 899 and the call returns 1. Later calls return 1 without
// building.
int InitialShaderBuildExecServer() {
    if (IsInitialShaderBuildReady()) {
        return 1;
    }
    int end = _initialShaderBuildWork.next + _initialShaderBuildWork.rowsPerStep;
    if (end > INITIAL_SHADER_LIST_NUM) {
        end = INITIAL_SHADER_LIST_NUM;
    }
    // A record never set up must still finish.
    if (end <= _initialShaderBuildWork.next) {
        end = _initialShaderBuildWork.next + 1;
    }
    while (_initialShaderBuildWork.next < end) {
        const auto& row = initialShaderListTable[size_t(_initialShaderBuildWork.next)];
        nnRegistShaderNameGL(row[0], row[1], row[2], row[3]);
        _initialShaderBuildWork.next++;
    }
    HyNnBuildStandardShader();
    return IsInitialShaderBuildReady();
}

int InitialShaderBuildGetStatus(tagSHADER_INITIAL_BUILD_STATUS* status) {
    status->ready = IsInitialShaderBuildReady();
    status->fraction = float(_initialShaderBuildWork.next) / float(INITIAL_SHADER_LIST_NUM);
    return status->ready;
}

// Owner of the blocks lent to the scene kit. A non-null record means the kit has accepted it and
// it must be detached before anything is freed.
tagSPK_SHADER_SOURCE s_SpkShaderSource;

int SetUpStdShaderSpk() {
    // Drops an earlier loan first, so a repeated call replaces the blocks instead of losing them.
    ReleaseStdShaderSpk();
    StdShaderText vertex, fragment;
    if (!_readStdShaderPair(&vertex, &fragment, false)) {
        return 0;
    }
    const unsigned workSize = unsigned(nnCalcBuildShaderWorkBufferSizeGL(int(vertex.size), int(fragment.size)));
    void* work = IzHeapAlloc(workSize, HEAP_TAG);
    auto* record = static_cast<HyNnSpkShaderData*>(IzHeapAlloc(sizeof(HyNnSpkShaderData), HEAP_TAG));
    // Stored before the allocation checks with a null record, so ReleaseStdShaderSpk can free the
    // texts and work buffer on the failure paths without detaching. The record itself is not
    // stored yet, which is why those paths free it themselves.
    s_SpkShaderSource = {nullptr, work, vertex.text, fragment.text};
    if (work == nullptr || record == nullptr) {
        IzErrorPrint("standard shader: no memory to lend the shaders to the scene kit.");
        if (record) {
            IzHeapFree(record, HEAP_TAG);
        }
        ReleaseStdShaderSpk();
        return 0;
    }
    *record = {work, vertex.text, fragment.text, vertex.size, fragment.size};
    SpkTransferAttachData(record, HY_NN_STD_SHADER_DATA_NAME, 0, 0);
    // Only finding this very record under the name counts as accepted; a different one there means
    // the attach did not take effect.
    if (SpkTransferGetData(HY_NN_STD_SHADER_DATA_NAME, nullptr, nullptr) != record) {
        IzErrorPrint("standard shader: the scene kit did not take \"%s\".", HY_NN_STD_SHADER_DATA_NAME);
        IzHeapFree(record, HEAP_TAG);
        ReleaseStdShaderSpk();
        return 0;
    }
    s_SpkShaderSource.record = record;
    return 1;
}

// Handles a full, partial or empty state, since each pointer is tested and all are cleared at the
// end.
int ReleaseStdShaderSpk() {
    if (s_SpkShaderSource.record) {
        // Detached before the frees below, so the kit's table does not keep a pointer to freed
        // blocks.
        SpkTransferDetachData(HY_NN_STD_SHADER_DATA_NAME);
        IzHeapFree(s_SpkShaderSource.record, HEAP_TAG);
    }
    for (void* p : {static_cast<void*>(s_SpkShaderSource.vertex), static_cast<void*>(s_SpkShaderSource.fragment),
                    s_SpkShaderSource.work}) {
        if (p) {
            IzHeapFree(p, HEAP_TAG);
        }
    }
    s_SpkShaderSource = {nullptr, nullptr, nullptr, nullptr};
    return 1;
}

// ---- scene kit and momentum server ----

CAcvMgr* g_AcvMgr = nullptr;
// The scene kit's memory block; non-null also marks the kit as running for InitDivedarud and
// ExitDivedarud.
void* gpDivedarudBuff = nullptr;
SpkEssenceServer* gpEssenceServer = nullptr;
SpkSpangleServer* gpSpangleServer = nullptr;

// Builds the holder, the scene kit and the server in that order and sets g_AcvMgr last, so a
// non-null g_AcvMgr means every step succeeded. A call while it is set returns 1 at once.
int AcvMgrInit() {
    if (g_AcvMgr) {
        return 1;
    }
    auto* holder = new CAcvMgr{nullptr};
    if (!InitDivedarud()) {
        delete holder;
        return 0;
    }
    AckMomServer* server = new AckMomServer();
    if (server == nullptr) {
        IzErrorPrint("AcvMgrInit: no room for the momentum server in the scene kit.");
        ExitDivedarud();
        delete holder;
        return 0;
    }
    holder->pMomServer = server;
    // The modules are attached before the server becomes the default one.
    _acvAttachAllSystemMomentums(server);
    AckSetDefaultMomentumServer(server);
    g_AcvMgr = holder;
    return 1;
}

void AcvMgrExit() {
    if (g_AcvMgr == nullptr) {
        return;
    }
    // The default is cleared only if it is still this server, so one installed by other code stays
    // in place.
    if (_ackGetDefaultMomentumServer() == g_AcvMgr->pMomServer) {
        AckEraseDefaultMomentumServer();
    }
    // The server goes before the scene kit, the reverse of the order in AcvMgrInit.
    delete g_AcvMgr->pMomServer;
    ExitDivedarud();
    delete g_AcvMgr;
    g_AcvMgr = nullptr;
}

// The block has to be handed to the system before the servers are created, and both servers have
// to exist before the VML set-up that takes them. Render-target textures come last and need a
// current GL context; their failure is only logged and the function still returns 1.
int InitDivedarud() {
    if (gpDivedarudBuff) {
        return 1;
    }
    nnuCustomShaderSetFilePath(APP_DATA_ROOT "/shader/");
    gpDivedarudBuff = IzHeapAlloc(DIVEDARUD_BUFF_SIZE, HEAP_TAG);
    if (gpDivedarudBuff == nullptr) {
        IzErrorPrint("InitDivedarud: no memory for the scene kit's %u bytes.", DIVEDARUD_BUFF_SIZE);
        return 0;
    }
    SpkInitDivedarudSystem(gpDivedarudBuff, DIVEDARUD_BUFF_SIZE);
    gpEssenceServer = new SpkEssenceServer();
    gpSpangleServer = new SpkSpangleServer(SPANGLE_SERVER_CAPACITY);
    if (gpEssenceServer == nullptr || gpSpangleServer == nullptr) {
        IzErrorPrint("InitDivedarud: no room for the scene kit's servers.");
        ExitDivedarud();
        return 0;
    }
    SpkSetupDivedarudVMLSystem(gpEssenceServer, gpSpangleServer);
    gpEssenceServer->AttachEssence(SetUpNNCellSpriteInstance, essenceCS_GetMatchingID);
    gpSpangleServer->AttachSpangle(SpangleCellSprite::SetUp, SpangleCellSprite::GetId);

    unsigned renderWidth = 0, renderHeight = 0, spriteWidth = 0, spriteHeight = 0;
    // Start-up has to settle the screen size before this. With GameScreenWidth still 850 and a 640
    // x 480 row, the height would be 850 x 480 / 640 = 637 instead of 480.
    GetRenderResolution(&renderWidth, &renderHeight);
    CamLayer_GetSpriteResolution(&spriteWidth, &spriteHeight);
    CreateBufferFromFile(spriteWidth, spriteHeight, renderWidth, renderHeight);
    IzErrorPrint("bufferini %d, %d : %d, %d ", int(spriteWidth), int(spriteHeight), int(renderWidth),
                 int(renderHeight));
    return 1;
}

// Tears down in reverse: textures while the buffer manager can still be searched, then the
// servers, then the two systems, and last the block they were given. Null servers are fine, as
// InitDivedarud also calls this when creating one failed.
int ExitDivedarud() {
    if (gpDivedarudBuff == nullptr) {
        return 1;
    }
    DeleteBufferResorce();
    delete gpSpangleServer;
    gpSpangleServer = nullptr;
    delete gpEssenceServer;
    gpEssenceServer = nullptr;
    SpkExitDivedarudVMLSystem();
    SpkExitDivedarudSystem();
    IzHeapFree(gpDivedarudBuff, HEAP_TAG);
    gpDivedarudBuff = nullptr;
    return 1;
}

// ---- render-target buffers ----

const char* const _buffer_ini_tag[] = {
    "#end", "#texture", "#render_texture", "#framebuffer", "#shader", "name",  "color_format", "depth_format",
    "size_w", "size_h", "vertex", "flagment", "pixel", "fx", "*",
};

// Number 0 takes the sprite size and number 1 the render size. Blank lines match no keyword and
// are skipped, and the "~" line ends the text.
const char* const _buffer_ini_text =
    "#texture = \"0\"\n"
    "name = \"DisplayBuffer\"\n"
    "size_w = \"&1.0\"\n"
    "size_h = \"&1.0\"\n"
    "#end\n"
    "#texture = \"1\"\n"
    "name = \"GameBuffer\"\n"
    "size_w = \"%1.0\"\n"
    "size_h = \"%1.0\"\n"
    "#end\n"
    "\n"
    "\n"
    "~\n";

// Opens no file: it parses the built-in text and discards the count of textures made.
void CreateBufferFromFile(unsigned spriteWidth, unsigned spriteHeight, unsigned renderWidth,
                          unsigned renderHeight) {
    CreateBufferFromText(_buffer_ini_text, spriteWidth, spriteHeight, renderWidth, renderHeight);
}

// Reads line by line; a header line sets number and kind, size lines set the size, and "#end"
// creates the texture. A null or empty text returns 0.
int CreateBufferFromText(const char* text, unsigned spriteWidth, unsigned spriteHeight, unsigned renderWidth,
                         unsigned renderHeight) {
    // These carry over from block to block. 256 x 256 applies only until the first size line; a
    // later block without sizes takes those of the block before it.
    unsigned width = BUFFER_DEFAULT_SIZE, height = BUFFER_DEFAULT_SIZE, kind = 0;
    int number = 0, made = 0;
    char line[BUFFER_LINE_MAX + 1];
    char value[BUFFER_LINE_MAX + 1];
    const char* at = text;
    while (at && *at) {
        // A line ends at a line feed; a longer one continues as the next line.
        size_t n = 0;
        while (at[n] && at[n] != '\n' && n < BUFFER_LINE_MAX) {
            n++;
        }
        std::memcpy(line, at, n);
        line[n] = '\0';
        at += n;
        if (*at == '\n') {
            at++;
        }
        if (line[0] == '~') {
            break;
        }
        const int keyword = _bufferKeyword(line);
        if (keyword == BUFFER_KEY_NONE) {
            continue;
        }
        // "#end" has no quoted value, so value keeps its old text and is not read for it.
        if (keyword != BUFFER_KEY_END) {
            _bufferValue(line, value, sizeof(value));
        }
        switch (keyword) {
        case BUFFER_KEY_TEXTURE:
        case BUFFER_KEY_RENDER_TEXTURE:
        case BUFFER_KEY_FRAMEBUFFER:
        case BUFFER_KEY_SHADER:
            number = std::atoi(value);
            // Texture, render texture and framebuffer become kinds 1, 2 and 3; a shader block
            // becomes 4.
            kind = unsigned(keyword - BUFFER_KEY_TEXTURE) + BUFFER_KIND_TEXTURE;
            break;
        case BUFFER_KEY_SIZE_W:
            width = _bufferSize(value, renderWidth, spriteWidth);
            break;
        case BUFFER_KEY_SIZE_H:
            height = _bufferSize(value, renderHeight, spriteHeight);
            break;
        case BUFFER_KEY_END:
            // Kind 0 (an "#end" before any header) and kind 4 (a shader block) create nothing. A
            // refused number is skipped and parsing goes on.
            if (kind >= BUFFER_KIND_TEXTURE && kind <= BUFFER_KIND_FRAMEBUFFER &&
                _createBufferTexture(number, kind, width, height)) {
                made++;
            }
            break;
        default:  // names, formats and shader files are not used
            break;
        }
    }
    return made;
}

// Works from the buffer manager's table rather than a list of its own, so it also removes textures
// of these kinds that other code registered. Such entries have to be texture lists allocated with
// IzHeapAlloc.
void DeleteBufferResorce() {
    for (int number = 0; number < BUFFER_NUMBER_NUM; number++) {
        unsigned kind = 0;
        const void* data = SpkBufferManagerGetData(number, &kind);
        if (data == nullptr || kind < BUFFER_KIND_TEXTURE || kind > BUFFER_KIND_FRAMEBUFFER) {
            continue;
        }
        auto* list = static_cast<NNS_TEXLIST*>(const_cast<void*>(data));
        for (int i = 0; i < list->count; i++) {
            GLuint name = list->entries[i].texname;
            glDeleteTextures(1, &name);
        }
        // The manager must not keep a list that is freed.
        SpkBufferManagerDetach(number);
        // Frees the whole block from _createBufferTexture through the list pointer, so the list
        // has to begin where that block does.
        IzHeapFree(list, HEAP_TAG);
    }
}
