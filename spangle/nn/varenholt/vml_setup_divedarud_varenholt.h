// The kit set-up on the model library: makes the given servers the kit's
// defaults and registers the model, texture, camera, light and primitive
// kinds in them, and hands the effect engine the primitive-state reset that
// runs before each effect branch.
#pragma once

class SpkEssenceServer;
class SpkSpangleServer;

// Always 1. A second call leaves the first defaults and factories in force
// and appends a second copy of the pre-branch callback.
int SpkSetupDivedarudVMLSystem(SpkEssenceServer* essences, SpkSpangleServer* spangles);
// Releases every pre-branch callback and erases both defaults (the servers
// themselves are the application's to delete); always 1.
int SpkExitDivedarudVMLSystem();

// The essence ids: 'NLIF', 'DDM ' and 'DDS '.
unsigned essenceModel_GetMatchingID();
unsigned essenceTexureDDM_GetMatchingID();
unsigned essenceTexureDDS_GetMatchingID();

// The pre-branch callback: forgets the primitive drawing's texture, blend and
// attributes; the branch index is not used.
void SpkPrimitiveCleanup2(unsigned branchIndex);
