// Cut-scene characters: an article that plays node motions on its model with
// root motion (the travel of node 1 is carried into the position at each
// loop), changes motion on script messages and may hold a prop in its hand.
#pragma once

#include "game/stage/article_base.h"

struct HyNnMatrixShot;

enum {
    ARTICLE_CHARACTER_ROOT_NODE = 1,    // the node whose travel is carried over the loop
    ARTICLE_CHARACTER_HAND_NODE = 40,   // the node the held prop follows
    ARTICLE_PROP_BANK = 365,            // "zpall"
    ARTICLE_MSG_HOLD_PROP = 21,
    ARTICLE_MSG_CHANGE_MOTION = 22,
    ARTICLE_MSG_CHANGE_MOTION_PLACE = 23,
};

class CArticleCharacter : public CArticleBase {
public:
    // Speed 1, hold flag 0, light scene 4; with record words 15 and 16 both
    // not -1 the motion bank is word 15 and ChangeMotion(word 15, word 16,
    // word 17), else the motion bank is -1; then Init.
    CArticleCharacter(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot);
    // Frees the matrix shot and releases the auxiliary object.
    ~CArticleCharacter() override;

    // Caches GetObj(0), allocates its matrix shot, empties the auxiliary slot
    // and drops the held prop.
    void Init();
    // Motion (bank, index) on the model; the frame is `frame` when it lies in
    // [start, max), else the start frame; the next Main keeps the frame.
    void ChangeMotion(int bank, int index, float frame);

    // Nothing while paused. Advances the frame by speed x frame-time scale
    // (unless held), carrying node 1's travel into the position when the
    // frame passes the max frame; poses the model; rebuilds the world matrix.
    void Main() override;
    // 21: held prop = arg; 22: motion arg of the motion bank (ignored without
    // one); 23: as 22 without the bank check, then position (4.21, 0, -80).
    void Message(int msg, int arg) override;
    // The model through DrawCore with the character's light scene, then the
    // held prop (1 or 2) at the hand node.
    void Draw(int layer);
    using CArticleBase::Draw;

    // Node 1's travel under the motion at frame f, scaled, turned by the
    // rotation and with y 0 (uses the matrix shot as work space).
    KfVectorNNGL RootMotion(float f);

    float m_Frame;
    HyObject3D* m_Model;
    HyNnMatrixShot* m_MatShot;
    int m_MotionBank;
    HyMotion* m_Motion;
    float m_Speed;
    int m_Hold;
    int m_LoopEnd;  // set: the root travel is measured to max frame - 1
    int m_HeldProp;
    KfMatrixNNGL m_WorldMatrix;
    int m_LightScene;
    HyObject3D* m_AuxObj;  // owned auxiliary object; always empty here

private:
    void _setMotion(HyMotion* motion);
};
