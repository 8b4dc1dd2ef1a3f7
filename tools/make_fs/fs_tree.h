// Writes the placeholder data tree from the manifest: one chunk-archive file
// per bank ("data+" name ".bnk" under test/), placeholders labelled with
// their bank and entry so that a screenshot shows what stands in for what.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/make_fs/fs_manifest.h"

namespace makefs {

// The bytes of one bank's file; `name` is the bank table's name of the bank.
std::vector<uint8_t> BuildBank(int bank, const BankRows& rows);

// A w x h ARGB picture with "B<bank> E<entry>" drawn on a coloured ground
// (the colour follows the bank and entry, so neighbours differ).
std::vector<uint32_t> LabelPicture(int bank, int entry, unsigned w, unsigned h);

// The 3 x 5 glyph of a label character (digits, capitals, "/", "."), one row per
// 3 bits with the top row first; null for any other character.
const uint8_t* GlyphRows(char c);

struct TreeReport {
    int banks = 0;
    int movies = 0;
    int archives = 0;
    int soundLists = 0;
    std::vector<std::string> errors;
};

// Writes every bank and sound list of the manifest under <out>/test/, the
// movies under <out>/sfd/ and the sound archives under <out>/bgm/, creating
// folders; files already there are replaced.
TreeReport WriteTree(const Manifest& manifest, const std::string& out);

}  // namespace makefs
