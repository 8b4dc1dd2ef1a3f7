// The movie system: one server that starts the movie library, keeps up to 16
// movie objects in a slot table, steps them once per frame and deletes them a
// number of frames after the game destroyed them; MlSfdBase is the root of
// every movie object.
#pragma once

#include <cstdint>

#include "system/iz_base.h"

constexpr uint32_t ML_SFD_TAG_SERVER = 0x53464453u;  // "SFDS", first letter high
constexpr uint32_t ML_SFD_TAG_BASE = 0x53464442u;    // "SFDB"

constexpr uint32_t ML_SFD_FLAG_WAITING = 0x80000000u;
constexpr uint32_t ML_SFD_FLAG_ERROR = 0x40000000u;
constexpr uint32_t ML_SFD_FLAG_READY = 0x20000000u;
constexpr uint32_t ML_SFD_FLAG_COUNTDOWN = 0x00008000u;

constexpr unsigned ML_SFD_SLOT_COUNT = 16;

class MlSfdBase : public IzBase {
public:
    MlSfdBase();
    ~MlSfdBase() override;

    // Stops the play, drops the textures and starts the countdown to deletion
    // by the server; the caller forgets the pointer afterwards.
    virtual void Destroy();
    virtual void DestroyTexture() = 0;
    virtual void Main() = 0;
    virtual void PlayStop() = 0;

    unsigned GetId() const { return m_id; }
    void SetId(unsigned id);
    int GetTTL() const { return m_ttl; }
    void SetTTL(int frames);
    // Counts the time-to-live down once the countdown runs; 1 when it is over.
    int _decreaseTTL();
    void ShowBaseInfo();

protected:
    int m_ttl;
    unsigned m_id;
};

class MlSfdServer : public IzBase {
public:
    MlSfdServer(float vsync_hz, unsigned vsync_cycle);
    ~MlSfdServer() override;

    int AddInstance(MlSfdBase* object);
    void RemoveInstance(MlSfdBase* object);
    int IsExistInstance();
    int IsExistInstance(unsigned id);
    // The per-frame step over every slot.
    void Exec();

private:
    void _execSlot(unsigned index);

    unsigned m_slotCount;
    MlSfdBase* m_slots[ML_SFD_SLOT_COUNT];
    unsigned m_nextId;
};

int MlSfdSystemSetup(float vsync_hz, unsigned vsync_cycle);
void MlSfdSystemServer();
void MlSfdSystemFinish();
int MlSfdSystemAddInstance(MlSfdBase* object);
void MlSfdSystemRemoveInstance(MlSfdBase* object);
int MlSfdIsExistInstance();
int MlSfdIsExistInstance(unsigned id);
