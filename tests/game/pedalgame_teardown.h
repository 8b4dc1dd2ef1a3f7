// Teardown order for the pedal games that own shared pieces: one log that
// instrumented test subclasses write when they are deleted, model copies
// that write when they are handed to the object manager's deferred
// destruction, and effect calls that write the ids they test, kill and the
// final kill-all, over the pedal games' recording double.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/pedalgames/pedal_frame.h"
#include "game/pedalgames/shared_pointer.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"
#include "graphics/hy_object3d.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/pedalgame_fixture.h"

namespace pgteardown {

inline std::vector<std::string>& log()
{
    static std::vector<std::string> l;
    return l;
}
inline int count(const std::string& entry)
{
    return int(std::count(log().begin(), log().end(), entry));
}
// The log entries that begin with `prefix`, in order.
inline std::vector<std::string> only(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& s : log())
        if (s.compare(0, prefix.size(), prefix) == 0)
            out.push_back(s);
    return out;
}

// An object of class Base that writes "delete <name>" when it goes.
template <class Base>
class Rec : public Base {
public:
    ~Rec() override { log().push_back("delete " + name); }
    std::string name;
};

// A new instrumented object from the object factory.
template <class T>
SharedPointer<Rec<T>> made(const std::string& name)
{
    SharedPointer<Rec<T>> p = ObjectFactory::GetObject<Rec<T>>();
    p->name = name;
    return p;
}

// A model copy that writes "destroy <name>" when it is handed to the
// deferred destruction.
class RecCopy : public HyObject3D {
public:
    RecCopy(HyObject3D* source, std::string name) : HyObject3D(source), name_(std::move(name)) {}
    void Destroy() override
    {
        log().push_back("destroy " + name_);
        HyObject3D::Destroy();
    }

private:
    std::string name_;
};

// A copy of 3-D object `index` of a loaded bank.
inline HyObject3D* copyOf(int bank, int index, const std::string& name)
{
    HyObject3D* source = DataMgr_GetObject3D(bank, index);
    EXPECT_NE(source, nullptr) << "object " << index << " of bank " << bank;
    return source ? new RecCopy(source, name) : nullptr;
}

// Effect entries of the test banks: a one-trunk effect and its resources.
inline void putEffect(bankbuild::BankBuilder& b, int effect, int resources)
{
    b.raw(effect, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(1000))));
    b.raw(resources, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
}

// A package loaded from two entries of a loaded bank, writing its deletion.
inline CAvpVizovezo* package(int bank, int effect, int resources, const std::string& name)
{
    auto chunkOf = [bank](int entry) {
        auto* c = static_cast<HyContainer*>(DataMgr_GetData(bank, entry));
        return c ? static_cast<IzChunk*>(c->GetChunk()) : nullptr;
    };
    auto* p = new Rec<CAvpVizovezo>();
    p->name = name;
    p->startTrunks = 0;
    EXPECT_EQ(p->Load(chunkOf(effect), chunkOf(resources)), 1) << name;
    return p;
}

// A trunk started on trunk 0 of the package, writing its deletion.
inline AckTrunk* trunk(CAvpVizovezo* pkg, const std::string& name)
{
    auto* t = new Rec<CTrunk>();
    t->name = name;
    EXPECT_EQ(t->Start(pkg->GetDataInst(), 0, nullptr, pkg->GetMomServer(), pkg->GetLightServer()), 1) << name;
    return t;
}

// The recording double with alive tests, kills and the kill-all logged.
inline PedalGameCalls loggingCalls()
{
    PedalGameCalls c = pgtest::recording();
    c.isAlive = [](int id) {
        log().push_back("alive? " + std::to_string(id));
        return pgtest::Rec::cur()->alive(id) ? 1 : 0;
    };
    c.killEffect = [](int id) {
        log().push_back("kill " + std::to_string(id));
        std::vector<int>& l = pgtest::Rec::cur()->live;
        const bool any = std::find(l.begin(), l.end(), id) != l.end();
        l.erase(std::remove(l.begin(), l.end(), id), l.end());
        pgtest::Rec::cur()->kills.push_back(id);
        return any ? 1 : 0;
    };
    c.killAllEffects = [] {
        log().push_back("kill all");
        pgtest::Rec::cur()->live.clear();
        return 1;
    };
    return c;
}

// Pedal-game fixture with the log cleared and the logging double in place.
class TeardownTest : public pgtest::PedalGameTest {
protected:
    void SetUp() override
    {
        PedalGameTest::SetUp();
        if (HasFatalFailure())
            return;
        log().clear();
        const PedalGameCalls c = loggingCalls();
        PedalGame_SetCalls(&c);
    }
    void TearDown() override
    {
        for (int bank : loaded_)
            g_pJobMgr->ReqFreeDataBank(bank, 0);
        if (!loaded_.empty())
            g_pJobMgr->Flush();
        loaded_.clear();
        PedalGameTest::TearDown();
        log().clear();
    }
    // Writes a bank file and loads it.
    void load(int bank, const bankbuild::BankBuilder& b)
    {
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
        g_pJobMgr->Flush();
        ASSERT_EQ(DataMgr_IsLoadDataBank(bank), 1) << bank;
        loaded_.push_back(bank);
    }

    std::vector<int> loaded_;
};

}  // namespace pgteardown
