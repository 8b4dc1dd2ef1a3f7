// The street game's scene script: reading lines and words, the name look-up
// and the 22 command handlers.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/data_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/gungames/photo10/gun_game10.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

namespace {

// Longest line the interpreter takes; longer lines are cut.
constexpr int kLineMax = 512;

// An empty word counts as 0, which is what handlers get for values left out at the end of a
// statement.
float Float(const char* w) { return w[0] ? float(std::strtod(w, nullptr)) : 0.0f; }
int Int(const char* w) { return w[0] ? int(std::strtol(w, nullptr, 10)) : 0; }

// Degrees to integer angle units (65536 a turn), truncated.
int32_t Degrees(float d) { return int32_t(d * 182.04445f); }

// Reads a word and converts it.
struct Words {
    // Points into the handler's argument buffer, which is used up word by word, so a word cannot
    // be read twice.
    char* text;
    char word[GUN10_WORD_MAX];
    // Returns the shared word buffer, overwritten by the following read. A handler that needs a
    // word for longer copies it into a std::string first.
    const char* next()
    {
        ReadOneWord(text, word);
        return word;
    }
    float f() { return Float(next()); }
    int i() { return Int(next()); }
    int32_t name() { return Gun10_LookUp(next()); }
    // ReadOneWord leaves a lone ";" behind after the last word, so that counts as the end just
    // like an empty text.
    bool atEnd() const { return std::strcmp(text, ";") == 0 || text[0] == 0; }
};

}  // namespace

// Takes the first word off the text and moves the rest to the front. "12,AB;" gives "12" and
// leaves "AB;", the next call gives "AB" and leaves ";", and further calls give empty words.
// Blanks are kept as part of the word.
void ReadOneWord(char* text, char* word)
{
    const size_t len = std::strlen(text);
    const char* comma = std::strchr(text, ',');
    size_t take;
    if (comma) {
        take = size_t(comma - text);
        // A word that is too long is cut in the copy, but all of it is removed from the text, so
        // the words after it keep their places.
        const size_t n = std::min(take, size_t(GUN10_WORD_MAX - 1));
        std::memcpy(word, text, n);
        word[n] = 0;
        // The rest up to and including the first ";".
        const char* rest = comma + 1;
        const char* semi = std::strchr(rest, ';');
        const size_t keep = semi ? size_t(semi - rest) + 1 : std::strlen(rest);
        // Source and target overlap in the same buffer, so memmove is required. The terminator is
        // not part of the count and is set on the next line.
        std::memmove(text, rest, keep);
        text[keep] = 0;
        return;
    }
    // Without a comma this is the last word, and its final character is dropped as the closing
    // ";". An empty text gives an empty word.
    take = len > 0 ? len - 1 : 0;
    const size_t n = std::min(take, size_t(GUN10_WORD_MAX - 1));
    std::memcpy(word, text, n);
    word[n] = 0;
    // The caller's text always has room for ";" (its buffer held at least
    // the closing ";" or is given with room for it).
    if (len >= 1) {
        text[0] = ';';
        text[1] = 0;
    }
}

// The comparison is exact and the first matching row wins. The last row of the table is not
// searched. Unknown names give 0, the same as a row whose value is 0.
int32_t Gun10_LookUp(const char* name)
{
    for (int i = 0; i < GUN10_BANKTABLE_ROWS - 1; i++)
        if (std::strcmp(BankTable[i].name, name) == 0)
            return BankTable[i].value;
    return 0;
}

// Turns the +Z axis about X and then Y and normalises the result. Two zero angles give (0, 0, 1).
KfVectorNNGL Gun10_LightDirection(int ax, int ay)
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfRotateMatrixX(&m, &m, ax);
    KfRotateMatrixY(&m, &m, ay);
    const KfVectorNNGL z = KfVectorDirection(0, 0, 1);
    KfVectorNNGL d;
    KfCalcVector(&d, &m, &z);
    KfVectorNNGL n;
    KfNormalizeVector(&n, &d);
    return n;
}

// ---------------------------------------------------------------------------
// Reading lines

void CGunGame10::SetScript(const char* const* lines, int count)
{
    // Only the pointer is kept, so the lines must live as long as the script is in use. With null
    // the built-in script is taken and count is ignored. The reading position is not reset here.
    script_ = lines ? lines : ORDER;
    scriptCount_ = lines ? count : GUN10_ORDER_LINES;
}

// Names must match exactly. Null tells AnalyScript to pass over the statement.
Gun10Handler CGunGame10::FindCommand(const char* name) const
{
    for (const FunctionPtr& c : commandTable)
        if (std::strcmp(c.name, name) == 0)
            return c.handler;
    return nullptr;
}

// Decides whether the statements behind the last label read may run now. AnalyScript stores that
// label in frameLabel and stops there, so the two take turns.
bool CGunGame10::ScriptDue() const
{
    CCameraCtrl* cam = cameraControl.Get();
    // A held camera blocks the script whatever the label is.
    if (cam && cam->hold)
        return false;
    if (frameLabel == GUN10_LABEL_RUN)
        return true;
    // The end label waits for the camera to finish; without a camera it never comes due.
    if (frameLabel == GUN10_LABEL_END)
        return cam && cam->finished;
    // A label is due once the next step would reach it: at a scale of 1, label 120 is due from
    // motion frame 119. Without a motion the frame counts as -1, so at that scale positive labels
    // wait.
    const float f = cam && cam->motion ? cam->motion->GetFrame() : -1.0f;
    return float(frameLabel) <= f + mg::Scale();
}

void CGunGame10::AnalyScript()
{
    // A script without its end line stops at its last line instead of
    // reading past it.
    while (scriptLine >= 0 && scriptLine < scriptCount_) {
        const char* line = script_[scriptLine];
        if (!line)
            return;
        if (std::strcmp(line, "File_End") == 0) {
            // The reading position is not advanced, so later calls end here again. A delay already
            // running is kept.
            if (cameraControl && cameraControl->delay <= 0.0f)
                cameraControl->delay = 60000.0f;
            return;
        }
        // Moved on before the line is handled, so after a return at a label the next call starts
        // with the line behind it.
        scriptLine++;
        if (line[0] == 0 || line[0] == '/')
            continue;

        // A label: "FRAME" before the first "_", blanks and newlines aside.
        char head[kLineMax];
        int h = 0;
        // Only the part in front of the first "_" is gathered, so an indented "  FRAME_120:" is
        // still seen as a label. Without a "_" the whole line is gathered and the test on us rules
        // it out.
        const char* us = std::strchr(line, '_');
        for (const char* c = line; *c && c != us && h < kLineMax - 1; c++)
            if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r')
                head[h++] = *c;
        head[h] = 0;
        if (std::strcmp(head, "FRAME") == 0 && us) {
            const char* colon = std::strchr(us + 1, ':');
            // The value runs from the "_" to the colon, or to the end of the line if there is
            // none: "FRAME_120:" gives "120".
            const size_t n = std::min(size_t((colon ? colon : us + 1 + std::strlen(us + 1)) - (us + 1)),
                                      size_t(kLineMax - 1));
            char value[kLineMax];
            std::memcpy(value, us + 1, n);
            value[n] = 0;
            if (std::strcmp(value, "END") == 0) {
                frameLabel = GUN10_LABEL_END;
                return;
            }
            // A value that does not begin with a digit, even because of a blank, counts as 0.
            // Label 0 is no stopping point, so reading goes on with the next line.
            const int v = std::isdigit(static_cast<unsigned char>(value[0])) ? int(std::strtol(value, nullptr, 10)) : 0;
            if (v != 0) {
                frameLabel = v;
                return;
            }
            continue;
        }

        // A statement.
        char text[kLineMax];
        // Works on a copy, because the "(" is replaced by a terminator to cut off the command name
        // and the script lines are const.
        std::snprintf(text, sizeof text - 1, "%s\n", line);
        text[kLineMax - 2] = 0;
        char* open = std::strchr(text, '(');
        char args[kLineMax] = {0};
        if (open) {
            *open = 0;
            int a = 0;
            bool cut = false;
            // Parentheses are left out and copying ends after the first ";", so "NAME(A,30);"
            // becomes the name "NAME" and the arguments "A,30;".
            for (const char* c = open + 1; *c && a < kLineMax - 2; c++) {
                if (*c == '(' || *c == ')')
                    continue;
                args[a++] = *c;
                if (*c == ';') {
                    cut = true;
                    break;
                }
            }
            // Without a ";" the arguments are thrown away and the handler still runs, reading only
            // empty words.
            args[cut ? a : 0] = 0;
        }
        // The name is compared as it stands, with leading blanks included. Unknown names are
        // passed over, and the handler's result does not stop the script.
        if (Gun10Handler handler = FindCommand(text))
            (this->*handler)(args);
    }
}

// ---------------------------------------------------------------------------
// Commands

int CGunGame10::Analyse_BackgroundAcrSet(char*) { return 1; }
int CGunGame10::Analyse_VodozuviCreate(char*) { return 1; }
int CGunGame10::Analyse_ArticleCreate(char*) { return 1; }

int CGunGame10::Analyse_LightSet(char* args)
{
    Words w{args, {}};
    // Copied, because the reads that follow overwrite the word buffer.
    const std::string kind = w.next();
    const int32_t scene = w.name();
    const int index = w.i();
    // Declarators in one declaration are evaluated from left to right, so the words arrive in
    // script order. Reading them directly as arguments of a single call would not guarantee that.
    const float r = w.f(), g = w.f(), b = w.f();
    // Cut to whole numbers and passed on as angle units, without the conversion by Degrees.
    const int ax = int(w.f()), ay = int(w.f());
    if (kind != "PARALLELROT")
        return 1;
    KfVectorNNGL dir = Gun10_LightDirection(ax, ay);
    if (pLightMgr)
        pLightMgr->SetParallelLight(scene, index, r, g, b, &dir, 1, 60.0f, -1, -1);
    return 1;
}

int CGunGame10::Analyse_FogSet(char* args)
{
    Words w{args, {}};
    const float r = w.f(), g = w.f(), b = w.f(), n = w.f(), f = w.f();
    if (pFogMgr)
        pFogMgr->FogSet(r, g, b, n, f, 0, 10.0f);
    return 1;
}

int CGunGame10::Analyse_CameraMotionSet(char* args)
{
    Words w{args, {}};
    const int32_t bank = w.name();
    const int32_t entry = w.name();
    CCameraCtrl* cam = cameraControl.Get();
    if (!cam)
        return 1;
    // Replaced even when the camera already plays a motion. If the look-up gives null, ScriptDue
    // falls back to frame -1.
    cam->motion = DataMgr_GetCameraMotion(bank, entry);
    // Only on entering mode 4 are the frame and the counters reset. In mode 4 the new motion keeps
    // its own frame, and finished, on which the end label waits, is left alone.
    if (cam->mode != 4) {
        if (cam->motion)
            cam->motion->SetFrame(0.0f);
        cam->mode = 4;
        cam->counter = 0;
        cam->finished = 0;
    }
    return 1;
}

int CGunGame10::Analyse_ArticleMessage(char* args)
{
    Words w{args, {}};
    const std::string object = w.next();
    const std::string verb = w.next();
    const int32_t entry = w.name();
    if (object != "PLAYERCAR" || verb != "SET")
        return 1;
    // The motion and its start frame are stored even when there is no car yet; the car itself is
    // set only when both exist.
    carMotion = DataMgr_GetMotion(GUN10_BANK, entry);
    carFrame = carMotion ? carMotion->GetStartMotionFrame() : 0.0f;
    if (car && carMotion) {
        car->SetMotion(carMotion);
        car->SetFrameMotion(carFrame);
    }
    return 1;
}

int CGunGame10::Analyse_BackGroundClear(char*)
{
    _clearBackgrounds();
    return 1;
}

int CGunGame10::Analyse_BackGroundAdd(char* args)
{
    Words w{args, {}};
    const int32_t bank = w.name();
    const int32_t object = w.name();
    // With two words alone the entry gets just a model and no placement values.
    if (w.atEnd()) {
        CBGround* g = new CBGround();
        // The object number is checked against the size of the bank first. One past the end gives
        // an entry with a null model, which is still added.
        g->model = CDataManager::GetObject3DNum(bank) > object ? DataMgr_GetObject3D(bank, object) : nullptr;
        backgrounds.push_back(g);
        return 1;
    }
    // Up to eight placement values; any further ones are ignored.
    float values[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    // Values left out keep their defaults: with three given, the next four stay 0 and the last
    // stays 1.
    for (int i = 0; i < 8 && !w.atEnd(); i++)
        values[i] = w.f();
    PushBackGroundEntry(bank, object, values);
    return 1;
}

int CGunGame10::Analyse_CameraSleep(char* args)
{
    CCameraCtrl* cam = cameraControl.Get();
    // A delay still running is neither replaced nor extended.
    if (!cam || cam->delay > 0.0f)
        return 0;
    char number[GUN10_WORD_MAX];
    const size_t len = std::strlen(args);
    // The whole argument is one number, so just the closing character is dropped: "90;" becomes
    // 90.
    const size_t n = std::min(len > 0 ? len - 1 : 0, size_t(GUN10_WORD_MAX - 1));
    std::memcpy(number, args, n);
    number[n] = 0;
    cam->delay = Float(number);
    return 1;
}

int CGunGame10::Analyse_EnemyCreate(char* args)
{
    Words w{args, {}};
    const std::string side = w.next();
    // Stored in the member before the checks below, so the group number changes even when this
    // enemy is not created.
    groupId = w.i();
    const int32_t model = w.name();
    w.next();  // flags
    const int32_t motionNo = w.name();
    const float x = w.f(), y = w.f(), z = w.f();
    const float rx = w.f(), ry = w.f(), rz = w.f();
    // Enemies marked "2P" appear only when both players take part.
    if (side == "2P" && playerMode != 2)
        return 0;
    if (!zombieManager)
        return 0;
    KfRotationNNGL rot;
    // The script gives degrees and the rotation takes integer units: 90 degrees becomes 16384.
    rot.Set(Degrees(rx), Degrees(ry), Degrees(rz));
    zombieManager->AddZombie(1, groupId, GUN10_BANK, model, GUN10_MOTION_BANK, motionNo, 1, KfVectorPoint(x, y, z), rot,
                             KfVectorPoint(1, 1, 1), 0xFFFF);
    return 1;
}

// Opens a block: the group, bank and model stored here apply to each Analyse_ArticleCreateMulti
// call until Analyse_ArticleCreateMultiEnd resets them.
int CGunGame10::Analyse_ArticleCreateMultiBegin(char* args)
{
    Words w{args, {}};
    groupId = w.i();
    w.next();  // kind
    groupBank = w.name();
    groupModel = w.name();
    return 1;
}

int CGunGame10::Analyse_ArticleCreateMultiEnd(char*)
{
    groupId = 0;
    groupBank = 0xFFFF;
    groupModel = 0xFFFF;
    return 1;
}

int CGunGame10::Analyse_ArticleCreateMulti(char* args)
{
    Words w{args, {}};
    // The first two words are read only to move on to the coordinates.
    w.next();
    w.next();
    const float x = w.f(), y = w.f(), z = w.f();
    const float rx = w.f(), ry = w.f(), rz = w.f();
    const float sx = w.f(), sy = w.f(), sz = w.f();
    const int32_t motionBank = w.name();
    const int32_t motionNo = w.name();
    if (!zombieManager)
        return 1;
    KfRotationNNGL rot;
    rot.Set(Degrees(rx), Degrees(ry), Degrees(rz));
    // Group, bank and model come from the block's opening statement, while position, rotation,
    // scale and motion are given per article.
    zombieManager->AddZombie(1, groupId, groupBank, groupModel, motionBank, motionNo, 1, KfVectorPoint(x, y, z), rot,
                             KfVectorPoint(sx, sy, sz), 0xFFFF);
    return 1;
}

// Removes whatever carries the group number, enemies as well as articles, since both are created
// through AddZombie.
int CGunGame10::Analyse_ArticleDestroy(char* args)
{
    Words w{args, {}};
    const int group = w.i();
    if (zombieManager)
        zombieManager->DestroyGroup(group);
    return 1;
}

int CGunGame10::Analyse_SetShaderParam(char* args)
{
    Words w{args, {}};
    const std::string kind = w.next();
    const float p1 = w.f(), p2 = w.f(), p3 = w.f(), p4 = w.f();
    if (kind == "EDGE_OPPOSITE_LIGHT") {
        if (pLightMgr)
            pLightMgr->SetLightUniform1(p1, p2, p3, p4);
        return 1;
    }
    if (kind == "INCIDENCE") {
        if (pLightMgr)
            pLightMgr->SetLightUniform2(p1, p2, p3, p4, 60.0f);
        return 1;
    }
    return 0;
}

int CGunGame10::Analyse_GlobalAmbientSet(char* args)
{
    Words w{args, {}};
    // Skipped so that the three colour values are read from their places.
    w.next();
    const float r = w.f(), g = w.f(), b = w.f();
    if (pLightMgr)
        pLightMgr->SetGlobalAmbient(12, r, g, b, 0.0f);
    return 1;
}

int CGunGame10::Analyse_SoundRequest(char* args)
{
    Words w{args, {}};
    mg::seStart(-1, w.name());
    return 1;
}

// Stops and removes each entry with this sound, so a loop requested twice ends in both slots, and
// those slots become free for new requests.
int CGunGame10::Analyse_LoopSoundStop(char* args)
{
    Words w{args, {}};
    const int32_t sound = w.name();
    // The iterator is advanced in the else branch alone, because erase already returns the next
    // entry.
    for (auto it = loopSounds.begin(); it != loopSounds.end();) {
        if (it->sound == sound) {
            mg::seStop(it->slot);
            it = loopSounds.erase(it);
        } else {
            ++it;
        }
    }
    return 1;
}

int CGunGame10::Analyse_LoopSoundRequest(char* args)
{
    Words w{args, {}};
    const int32_t sound = w.name();
    // Stays -1 when all loop slots are taken. The sound is then still recorded and started, with
    // -1 as its slot.
    int32_t slot = -1;
    if (loopSounds.empty()) {
        slot = loopSlots[0];
    } else {
        for (int32_t s : loopSlots) {
            const bool used = std::any_of(loopSounds.begin(), loopSounds.end(),
                                          [s](const LoopSound& r) { return r.slot == s; });
            if (!used) {
                slot = s;
                break;
            }
        }
    }
    loopSounds.push_back({slot, sound});
    // The range check keeps -1 away from the array. The mark is cleared before the start call.
    if (pSoundMgr && slot >= 0 && slot < SOUND_SE_SLOT_NUM)
        pSoundMgr->seSlotInUse[slot] = 0;
    mg::seStart(slot, sound);
    return 1;
}

int CGunGame10::Analyse_SetPhase(char* args)
{
    Words w{args, {}};
    const int n = w.i();
    // Both numbers cause the same single phase change; the value itself is not passed on.
    if (n == 1 || n == 2)
        ChangePhase();
    return 1;
}

int CGunGame10::Analyse_WAIT(char* args)
{
    Words w{args, {}};
    w.next();  // the condition is not evaluated
    const int frames = w.i();
    CCameraCtrl* cam = cameraControl.Get();
    // A delay already running wins over the new one. Negative frame counts are raised to 0.
    if (cam && cam->delay <= 0.0f)
        cam->delay = float(std::max(0, frames));
    return 1;
}
