// Hands the attract screens to the mode controller's factories (logo,
// rating advisories, warning, advertise, title, tutorial, demonstration,
// ranking), SHOWSERIALID to the event script and the demonstration counter
// to the gun manager's playback, read-modify-write.
#pragma once

void Screens_InstallHooks();
