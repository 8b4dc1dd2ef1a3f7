// Simple props and screens: the shared prop placed by CPUT01 and
// CPRIMITIVEPUT, the monitor whose screen shows a live effect picture made on
// render layer 0, and the poster that an effect replaces on message.
#pragma once

#include "game/stage/article_components.h"
#include "game/stage/trigobj01.h"

class CAvpVizovezo;
class HyLight;

enum {
    ARTICLE_TYPE_PRIMITIVEPUT = 0,
    ARTICLE_TYPE_PUT01 = 1,
    ARTICLE_TYPE_MONITOR00 = 17,
    ARTICLE_TYPE_POSTER01 = 35,

    PUT_SHARED_BANK = 159,
    PUT_SHARED_OBJECT = 5,
    PUT_LIGHT_SCENE = 1,

    MONITOR_LAYER = 0,
    MONITOR_TEX_SIZE = 512,
    MONITOR_SCREEN_TEXTURE = 1,  // texture of the model that shows the picture
    MONITOR_BANK = 241,
    MONITOR_DATA_ENTRY = 2,
    MONITOR_RESOURCE_ENTRY = 8,
    MONITOR_SHADER_FLAG_TABLE = 1,
    MONITOR_TRUNKS = 2,
    MONITOR_LIGHT_SCENE_EFFECT = 4,
    MONITOR_LIGHT_SCENE_MODEL = 1,

    POSTER_MSG_A = 1,
    POSTER_MSG_B = 9,
    POSTER_EFFECT = 5,
};

constexpr float MONITOR_ASPECT = 4.0f / 3.0f;

// The shared prop 5 of bank 159 at the article's position, rotation and
// scale; the article's own model is never drawn.
class CPUT01 : public CArticleBase {
public:
    CPUT01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
        : CArticleBase(parent, param, slot)
    {
    }
    void Draw() override;
    // The object the props draw: null when bank 159 holds 5 objects or fewer.
    static HyObject3D* SharedObject();
};

class CPRIMITIVEPUT : public CPUT01 {
public:
    using CPUT01::CPUT01;
    void Main() override {}
};

// A monitor: two effects of its own package run on render layer 0, whose
// render texture replaces texture 1 of the monitor model.
class CMONITOR00 : public CArticleRenderTex {
public:
    CMONITOR00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Deletes the trunks and the package, takes its lights out of layer 0;
    // the render-texture base then clears the render texture.
    ~CMONITOR00() override;

    void Main() override;
    void Draw() override;
    void Post() override;

    CAvpVizovezo* m_Package;  // null when bank 241 does not hold it
    AckTrunk* m_Trunk[MONITOR_TRUNKS];
    HyLight* m_Ambient;
    HyLight* m_Parallel;
};

// A poster: the effect trigger whose message 1 or 9 replaces it by effect 5
// of the stage package, once.
class CPOSTER01 : public CACRTRIGGER01 {
public:
    using CACRTRIGGER01::CACRTRIGGER01;
    void Message(int msg, int arg) override;
};
