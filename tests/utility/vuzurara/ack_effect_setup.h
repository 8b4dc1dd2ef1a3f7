// Set-up shared by the effect tests that run leaves without a trunk: the
// written effect of one trunk with one branch, and the trunk and branch
// status records such a trunk would hand its leaves.
#pragma once

#include <cstring>
#include <vector>

#include "tests/utility/vuzurara/ack_data_writer.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_status.h"

namespace ackt {

// An effect of the one trunk.
inline ackw::Effect OneTrunkEffect(const ackw::Trunk& trunk)
{
    ackw::Effect effect;
    effect.trunks = {trunk};
    return effect;
}
// An effect of one trunk with one branch holding the leaf records.
inline ackw::Effect OneBranchEffect(const std::vector<ackw::Leaf>& leaves)
{
    ackw::Branch branch;
    branch.leaves = leaves;
    ackw::Trunk trunk;
    trunk.branches = {branch};
    return OneTrunkEffect(trunk);
}

// Clears the status records and binds them as a trunk running the
// instance's effect on the momentum server would: step 1, white.
inline void BindStatus(_ackTrunkStatus* trunk, _ackBranchStatus* branch, AckDataInst* inst, AckMomServer* moms)
{
    std::memset(static_cast<void*>(trunk), 0, sizeof(*trunk));
    std::memset(static_cast<void*>(branch), 0, sizeof(*branch));
    trunk->dataInst = inst;
    trunk->momServer = moms;
    trunk->step = 1.0f;
    trunk->fixedStep = 1.0f;
    trunk->color.r = trunk->color.g = trunk->color.b = trunk->color.a = 1.0f;
}

}  // namespace ackt
