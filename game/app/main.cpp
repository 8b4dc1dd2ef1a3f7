// The game program. Until the game's own start-up exists it only reports
// that the engine is built.
#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "arcade: engine start-up\n");
    return 0;
}
