// Seed writers of the fuzz corpora, one group per source file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzzseeds {

// Writes one seed file of a target's corpus; stops the program on failure.
void write(const char* target, const char* name, const std::vector<uint8_t>& bytes);

// Textures, sound headers, text banks and CellSprite blocks.
void writeMediaSeeds();
// Archives, tables and streams whose writers need the 32-bit records.
void writeDataSeeds();

}  // namespace fuzzseeds
