// Window-system forms of the system framework's start and finish.
#pragma once

// Forward to IzSystemInit and IzSystemFinish; the argument is not used.
int IzSystemInitWin(const void* param);
int IzSystemFinishWin();
