// Hands the attract screens to the mode controller's factories (logo,
// rating advisories, warning, advertise, title) and SHOWSERIALID to the
// event script, read-modify-write.
#pragma once

void Screens_InstallHooks();
