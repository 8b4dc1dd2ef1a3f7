// Stand-in for the marker files through which the game speaks to the
// platform's boot program ("/tmp/tarqboot/test", "/var/tmp/warning" ...):
// each is created, as "touch" would, below the simulated system root, never
// on the host's own folders.
#pragma once

// Creates the file (and its missing folders) or renews its time; 0, or -1
// when it cannot be made.
int vhBootMarkerTouch(const char* path);
// 1 when the marker exists below the root.
int vhBootMarkerExists(const char* path);
// Takes the marker as the boot program does when it acts on it: 1 when it
// was there (it is removed), else 0.
int vhBootMarkerTake(const char* path);
