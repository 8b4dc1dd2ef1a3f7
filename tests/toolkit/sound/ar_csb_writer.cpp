// The cue-sheet writers of the middleware tests, built into this test program too.
#include "tests/middleware/csb_writer.cpp"
#include "tests/middleware/utf_writer.cpp"
