/*
 * Plugs the model library into the kit by making the given servers the defaults, attaching a
 * factory and an id function for each kind, and setting a callback that resets primitive state
 * before effect branches. A null server skips its attachments only. The exit call undoes this,
 * callback first.
 */
#include "spangle/nn/varenholt/vml_setup_divedarud_varenholt.h"

#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "spangle/nn/hy_spk_spangle_camera.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "utility/vuzurara/ack_trunk.h"

// These are passed as functions, each paired with the factory for its kind. The ids are four
// characters long, so the shorter names need their trailing space.
unsigned essenceModel_GetMatchingID() { return SpkMakeId('N', 'L', 'I', 'F'); }
unsigned essenceTexureDDM_GetMatchingID() { return SpkMakeId('D', 'D', 'M', ' '); }
unsigned essenceTexureDDS_GetMatchingID() { return SpkMakeId('D', 'D', 'S', ' '); }

// Adapts SpkPrimitiveCleanup, called without arguments, to the callback's signature with a branch
// index.
void SpkPrimitiveCleanup2(unsigned) { SpkPrimitiveCleanup(); }

int SpkSetupDivedarudVMLSystem(SpkEssenceServer* essences, SpkSpangleServer* spangles)
{
    SpkSetDefaultEssenceServer(essences);
    if (essences) {
        essences->AttachEssence(SetUpNNDataInstance, essenceModel_GetMatchingID);
        essences->AttachEssence(SetUpNNTextureDDMInstance, essenceTexureDDM_GetMatchingID);
        essences->AttachEssence(SetUpNNTextureDDSInstance, essenceTexureDDS_GetMatchingID);
    }
    SpkSetDefaultSpangleServer(spangles);
    if (spangles) {
        spangles->AttachSpangle(SpkNNSpangleObject::SetUp, SpkNNSpangleObject::GetId);
        spangles->AttachSpangle(SpkSpangleCamera::SetUp, SpkSpangleCamera::GetId);
        spangles->AttachSpangle(SpkNNSpanglePrimitive::SetUp, SpkNNSpanglePrimitive::GetId);
        spangles->AttachSpangle(SpkSpangleLight::SetUp, SpkSpangleLight::GetId);
    }
    AckSetPreBranchDrawCallback(SpkPrimitiveCleanup2);
    return 1;
}

int SpkExitDivedarudVMLSystem()
{
    AckReleasePreBranchDrawCallback(nullptr);
    SpkEraseDefaultSpangleServer();
    SpkEraseDefaultEssenceServer();
    return 1;
}
