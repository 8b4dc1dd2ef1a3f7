/*
 * Runs the single movie server and the life of the objects in it. An object enters a slot from its
 * base constructor; the per-frame call then steps each filled slot through Main() and, once
 * Destroy() has been called, counts its time-to-live down until the server deletes it. The base
 * destructor takes it out of its slot again. The free functions for objects reach the server
 * through one shared pointer and do nothing, or return 0, while it is absent, not ready or in
 * error, so setup has to come before the first movie object.
 */
#include "toolkit/movie/ml_sfd_system.h"

#include <new>

#include "middleware/movie/mwsfdlib.h"
#include "middleware/movie/mwsfdset.h"
#include "system/iz_error.h"

namespace {

MlSfdServer* g_server = nullptr;

// The server when it exists, is ready and not in error.
MlSfdServer* _usableServer() {
    if (!g_server || g_server->TestStatus(ML_SFD_FLAG_ERROR) || !g_server->TestStatus(ML_SFD_FLAG_READY)) {
        return nullptr;
    }
    return g_server;
}

}  // namespace

// The id stays all ones until AddInstance gives a real one, so an object that was refused a slot
// keeps this value.
MlSfdBase::MlSfdBase() : m_ttl(0), m_id(0xFFFFFFFFu) {
    m_status = 0;
    SetTypeTag(ML_SFD_TAG_BASE);
    if (!MlSfdSystemAddInstance(this)) {
        SetStatus(ML_SFD_FLAG_ERROR);
    }
}

MlSfdBase::~MlSfdBase() {
    // Zero or more means the object was deleted without its countdown running out. That is only
    // reported; the slot is released either way.
    if (m_ttl >= 0) {
        IzPrint("[mlsfd]war: TTL doesn't pass.<%d>\n", m_ttl);
    }
    MlSfdSystemRemoveInstance(this);
}

void MlSfdBase::Destroy() {
    PlayStop();
    DestroyTexture();
    SetStatus(ML_SFD_FLAG_COUNTDOWN);
}

int MlSfdBase::_decreaseTTL() {
    if (TestStatus(ML_SFD_FLAG_COUNTDOWN)) {
        // With a TTL of 3 the steps give 2, 1, 0 and -1, so deletion comes on the fourth; with the
        // initial 0 it comes on the first.
        m_ttl--;
    }
    return m_ttl < 0 ? 1 : 0;
}

MlSfdServer::MlSfdServer(float vsync_hz, unsigned vsync_cycle) : m_slotCount(ML_SFD_SLOT_COUNT), m_nextId(0) {
    m_status = 0;
    SetTypeTag(ML_SFD_TAG_SERVER);
    for (MlSfdBase*& slot : m_slots) {
        slot = nullptr;
    }
    MwsfdInitPrm prm = {};
    prm.refresh_hz = vsync_hz;
    prm.display_cycle = static_cast<int32_t>(vsync_cycle);
    prm.display_latency = 2;
    mwPlyInitSfdFx(&prm);
    mwPlySetTimerCh(1);
    IzLogPrint("\n[mlsfd]-- system.");
    IzLogPrint("\tV-Sync Hz       ... %.3f", static_cast<double>(vsync_hz));
    IzLogPrint("\tV-Sync Cycle    ... %d", static_cast<int>(vsync_cycle));
    IzLogPrint("\trender laytency ... %d", 2);
    IzLogPrint("\ttimer channel   ... %d", static_cast<int>(mwPlyGetTimerCh()));
    IzLogPrint("--\n");
    SetStatus(ML_SFD_FLAG_READY);
}

// Drains each slot: a destroyed object is stepped until its countdown deletes
// it. An object whose countdown never started is left in place (stepping it
// would never end) and reported with the ones in error.
MlSfdServer::~MlSfdServer() {
    for (unsigned i = 0; i < ML_SFD_SLOT_COUNT; i++) {
        // The loop ends because deleting the object empties its slot through
        // MlSfdSystemRemoveInstance, which needs g_server to be still set and ready at this point.
        while (m_slots[i] && !m_slots[i]->TestStatus(ML_SFD_FLAG_ERROR) &&
               m_slots[i]->TestStatus(ML_SFD_FLAG_COUNTDOWN)) {
            _execSlot(i);
        }
    }
    for (unsigned i = 0; i < ML_SFD_SLOT_COUNT; i++) {
        if (m_slots[i]) {
            IzPrint("[mlsfd]err: MlSfdBase has not been deleted.\n");
        }
    }
    mwPlyFinishSfdFx();
}

int MlSfdServer::AddInstance(MlSfdBase* object) {
    if (!object) {
        return 0;
    }
    // The whole table is searched first, so a repeated call keeps the object's slot and id instead
    // of taking a second slot.
    for (unsigned i = 0; i < m_slotCount; i++) {
        if (m_slots[i] == object) {
            IzPrint("[mlsfd]war: registered twice.\n");
            return 1;
        }
    }
    for (unsigned i = 0; i < m_slotCount; i++) {
        if (!m_slots[i]) {
            m_slots[i] = object;
            object->SetId(m_nextId++);
            return 1;
        }
    }
    IzPrint("[mlsfd]err: cannot registe.\n");
    return 0;
}

void MlSfdServer::RemoveInstance(MlSfdBase* object) {
    if (!object) {
        return;
    }
    for (unsigned i = 0; i < m_slotCount; i++) {
        if (m_slots[i] == object) {
            m_slots[i] = nullptr;
            return;
        }
    }
}

int MlSfdServer::IsExistInstance() {
    for (unsigned i = 0; i < m_slotCount; i++) {
        if (m_slots[i]) {
            return 1;
        }
    }
    return 0;
}

int MlSfdServer::IsExistInstance(unsigned id) {
    for (unsigned i = 0; i < m_slotCount; i++) {
        if (m_slots[i] && m_slots[i]->GetId() == id) {
            return 1;
        }
    }
    return 0;
}

void MlSfdServer::_execSlot(unsigned index) {
    MlSfdBase* object = m_slots[index];
    if (!object) {
        return;
    }
    // The countdown runs before the error test, so an object in error gets no Main() but can still
    // be deleted. After the delete the object must not be touched, hence the return.
    if (object->_decreaseTTL()) {
        if (m_slots[index]) {
            delete m_slots[index];
        }
        return;
    }
    if (!object->TestStatus(ML_SFD_FLAG_ERROR)) {
        object->Main();
    }
}

void MlSfdServer::Exec() {
    for (unsigned i = 0; i < m_slotCount; i++) {
        _execSlot(i);
    }
}

int MlSfdSystemSetup(float vsync_hz, unsigned vsync_cycle) {
    if (g_server) {
        return 0;
    }
    g_server = new (std::nothrow) MlSfdServer(vsync_hz, vsync_cycle);
    if (!g_server) {
        return 0;
    }
    if (!g_server->TestStatus(ML_SFD_FLAG_READY) || g_server->TestStatus(ML_SFD_FLAG_ERROR)) {
        delete g_server;
        g_server = nullptr;
        return 0;
    }
    return 1;
}

void MlSfdSystemServer() {
    if (MlSfdServer* server = _usableServer()) {
        server->Exec();
    }
}

void MlSfdSystemFinish() {
    if (!g_server) {
        return;
    }
    // Cleared only after the delete, because the objects drained in the server's destructor find
    // their server through this pointer.
    delete g_server;
    g_server = nullptr;
}

int MlSfdSystemAddInstance(MlSfdBase* object) {
    MlSfdServer* server = _usableServer();
    return server ? server->AddInstance(object) : 0;
}

void MlSfdSystemRemoveInstance(MlSfdBase* object) {
    if (MlSfdServer* server = _usableServer()) {
        server->RemoveInstance(object);
    }
}

int MlSfdIsExistInstance() {
    MlSfdServer* server = _usableServer();
    return server ? server->IsExistInstance() : 0;
}

int MlSfdIsExistInstance(unsigned id) {
    MlSfdServer* server = _usableServer();
    return server ? server->IsExistInstance(id) : 0;
}

void MlSfdBase::SetId(unsigned id) { m_id = id; }

void MlSfdBase::SetTTL(int frames) { m_ttl = frames; }
