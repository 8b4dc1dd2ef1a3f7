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

struct TreeReport {
    int banks = 0;
    std::vector<std::string> errors;
};

// Writes every bank of the manifest under <out>/test/, creating folders;
// files already there are replaced.
TreeReport WriteTree(const Manifest& manifest, const std::string& out);

}  // namespace makefs
