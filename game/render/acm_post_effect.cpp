// Draws a texture as a quad over the screen from within the sorted drawing, and switches and feeds
// the post-effect and glare managers. For the quad, ExecCalling1st reads the parameter block and
// makes the scene object, DrawCallingNow gives that object the leaf's place and queues it for
// sorting, and its ServerDraw comes back to the module's DrawSpangleCall for the GL work. The
// second module sets the managers by kind as its window opens, then passes on its summed control
// values while it runs.
#define GL_GLEXT_PROTOTYPES 1
#include "game/render/acm_post_effect.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>

#include "game/render/acm_screen_copy.h"
#include "game/render/glare_mgr.h"
#include "game/render/peffect_mgr.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

// ---- the overlay object ----

SpkSpanglePostEffect::SpkSpanglePostEffect(_acmPostEffect* owner) : module(owner) {}

SpkSpanglePostEffect::~SpkSpanglePostEffect() = default;

int SpkSpanglePostEffect::AttachResource(SpkEssenceBase*) { return 0; }

float SpkSpanglePostEffect::GetDistanceToCamera(SpkCamera* camera)
{
    if (camera == nullptr)
        return 0.0f;
    // The translation sits in elements 12 to 14, so the matrix copied from the leaf also decides
    // where the quad sorts.
    SpVector here(worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14], 1.0f);
    return SpkCollisionDistanceP2P(&here, &camera->position);
}

void SpkSpanglePostEffect::ServerDraw(unsigned char)
{
    if (module)
        module->DrawSpangleCall(&worldMatrix);
}

// ---- the overlay module ----

_acmPostEffect::_acmPostEffect(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), overlay(nullptr), textureBuffer(0),
      programBuffer(ACM_POST_EFFECT_NO_PROGRAM), grab(0), extra{0, 0, 0, 0}
{
    color.r = color.g = color.b = color.a = 1.0f;
    SetTag("TRSR");
    state |= ACK_MOM_DRAWS;
    AcmParamRecord(this, sizeof(_acmPostEffectParam));
}

_acmPostEffect::~_acmPostEffect() { delete overlay; }

_ackMomBase* _acmPostEffect::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmPostEffect(trunk, branch, leaf);
}

unsigned _acmPostEffect::GetId() { return 810008; }

void _acmPostEffect::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    // Made once and kept if the window opens again; while it is null, DrawCallingNow queues
    // nothing.
    if (overlay == nullptr)
        overlay = new SpkSpanglePostEffect(this);
    const auto* p = AcmParam<_acmPostEffectParam>(this);
    textureBuffer = p->texture;
    programBuffer = p->program;
    grab = p->grab;
    std::memcpy(extra, p->extra, sizeof(extra));
}

void _acmPostEffect::ExecCallingNow(SpMatrix*, float) {}

void _acmPostEffect::ExecCallingAfter(SpMatrix*, float) {}

void _acmPostEffect::DrawCallingNow(SpMatrix* m, float)
{
    if (IsOff() || overlay == nullptr)
        return;
    // The matrix argument serves only when the leaf has no object; colour and sort bias then keep
    // their earlier values, white for the colour of a new module.
    SpkSpangleBase* leaf = leafStatus ? leafStatus->spangle : nullptr;
    if (leaf) {
        color = leaf->materialColor;
        overlay->worldMatrix = leaf->worldMatrix;
        overlay->sortBias = leaf->sortBias;
    } else if (m) {
        overlay->worldMatrix = *m;
    }
    SpkSpangleServer* server = _spkGetDefaultSpangleServer();
    if (server && server->m_pSortManager)
        server->m_pSortManager->AttachSpangle(overlay);
}

void _acmPostEffect::DrawSpangleCall(SpMatrix* m)
{
    const GLuint texture = AcmBufferTexture(textureBuffer);
    if (texture == 0 || m == nullptr)
        return;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // y runs from 1 at the bottom to -1 at the top, as the quad's texture
    // coordinates expect.
    glOrtho(-1.0, 1.0, 1.0, -1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Replaces the camera view: an identity matrix fills the screen exactly, and a shift of 0.5 in
    // x moves the quad right by a quarter of the width, since the view is 2 units wide.
    glLoadMatrixf(m->m);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Reads the frame as drawn so far, from its lower-left corner, into the texture bound just
    // above, so it must come before the quad is drawn. GL rejects the copy if the texture is
    // smaller than the screen.
    if (grab && _gpCurrentEnv) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GLsizei(_gpCurrentEnv->screenWidth),
                            GLsizei(_gpCurrentEnv->screenHeight));
    }
    GLuint program = 0;
    if (programBuffer != ACM_POST_EFFECT_NO_PROGRAM) {
        // The buffer's data is the program object's name.
        program = GLuint(reinterpret_cast<uintptr_t>(SpkBufferManagerGetData(programBuffer, nullptr)));
        if (program != 0) {
            // Uniforms go to the program in use, so it is selected first; the 0 names texture unit
            // 0, where the texture is bound.
            glUseProgram(program);
            glUniform1i(glGetUniformLocation(program, "sampler1"), 0);
        }
    }
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(color.r, color.g, color.b, color.a);
    glBegin(GL_QUADS);
    // A y of -1 is the top of the screen and takes texture coordinate 1, so a grabbed frame,
    // stored bottom row first, appears upright.
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, 1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, -1.0f);
    glEnd();

    if (program != 0)
        glUseProgram(0);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// ---- the manager switch ----

_zelkacmPostEffect2::_zelkacmPostEffect2(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), control{}
{
    SetTag("MALD");
    state |= ACK_MOM_DRAWS;
    AcmParamRecord(this, sizeof(_zelkacmPostEffect2Param));
}

_zelkacmPostEffect2::~_zelkacmPostEffect2() = default;

_ackMomBase* _zelkacmPostEffect2::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _zelkacmPostEffect2(trunk, branch, leaf);
}

unsigned _zelkacmPostEffect2::GetId() { return 5001; }

void _zelkacmPostEffect2::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    const int32_t kind = AcmParam<_zelkacmPostEffect2Param>(this)->kind;
    // Returns even without a manager, so a post-effect kind never reaches the switch-off below.
    // The glare manager is left as it is, so glare and a post effect can be on together.
    if (kind >= PEFFECT_MONOCHROME && kind < PEFFECT_NUM) {
        if (pPEffectMgr) {
            pPEffectMgr->on = 1;
            pPEffectMgr->effect = kind;
            pPEffectMgr->fading = 0;
        }
        return;
    }
    if (kind == ZELK_POST_EFFECT_GLARE) {
        if (pGlareMgr)
            pGlareMgr->on = 1;
        return;
    }
    // Reached by -1 and by every other kind not handled above; 8, for example, also turns both
    // managers off.
    if (pPEffectMgr) {
        pPEffectMgr->on = 0;
        pPEffectMgr->fading = 0;
    }
    if (pGlareMgr)
        pGlareMgr->on = 0;
}

void _zelkacmPostEffect2::ExecCallingNow(SpMatrix*, float)
{
    if (IsOff())
        return;
    const int32_t kind = AcmParam<_zelkacmPostEffect2Param>(this)->kind;
    const float* c = control;
    if (kind == ZELK_POST_EFFECT_GLARE) {
        if (pGlareMgr == nullptr)
            return;
        GlareParam p;
        p.threshold = c[0];
        // A spread cleared to 0 or sent too small is raised to the minimum.
        p.spread = std::max(GLARE_MIN_SPREAD, c[1]);
        p.strength = c[2];
        pGlareMgr->SetParam(&p);
        return;
    }
    if (pPEffectMgr == nullptr)
        return;
    HyPrimitiveShaderSetting* shader = pPEffectMgr->shader;
    switch (kind) {
    case PEFFECT_MONOCHROME:
        shader[PEFFECT_SHADER_MONOCHROME].floatValue[0] = c[0];
        break;
    case PEFFECT_SEPIA:
        shader[PEFFECT_SHADER_SEPIA].floatValue[0] = c[0];
        break;
    case PEFFECT_SOLARIZATION:
        for (int i = 0; i < 3; i++)
            shader[PEFFECT_SHADER_SOLARIZATION].floatValue[i] = c[i];
        break;
    case PEFFECT_POSTERIZATION:
        shader[PEFFECT_SHADER_POSTERIZATION].floatValue[0] = c[0];
        break;
    case PEFFECT_GAUSS: {
        float weights[SCREEN_PASS_GAUSS_TAPS];
        ScreenPassGaussWeights(c[0], c[1], weights);
        // One set of weights serves both the horizontal and the vertical pass.
        for (int s : {PEFFECT_SHADER_GAUSS_H, PEFFECT_SHADER_GAUSS_V})
            std::copy(weights, weights + SCREEN_PASS_GAUSS_TAPS, shader[s].floatValue + PEFFECT_GAUSS_FACTOR);
        break;
    }
    case PEFFECT_DOF: {
        DoFParam p = {c[0], c[1], c[2], c[3], c[4]};
        pPEffectMgr->Set_DoFParam(&p);
        break;
    }
    default:
        break;
    }
}

// Nothing here switches a manager off after the window; an entry of kind -1 does that.
void _zelkacmPostEffect2::ExecCallingAfter(SpMatrix*, float) {}

void _zelkacmPostEffect2::SetExternControlParam(unsigned index, float value)
{
    // Values sent between two clears add up: 0.25 and 0.5 give 0.75. Higher indices are dropped.
    if (index < ZELK_POST_EFFECT_CONTROLS)
        control[index] += value;
}

void _zelkacmPostEffect2::ClearExternControlParam()
{
    for (float& c : control)
        c = 0.0f;
}
