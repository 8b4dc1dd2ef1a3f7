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

// The folders of a tree that WriteTree writes. Every other folder of the
// checkout's fs/ is committed (the shader sources, the effect data).
extern const char* const kWrittenFolders[3];

// The checkout a manifest belongs to: the parent of the manifest's folder
// when that folder is fs-src (fs-src/manifest.txt of a checkout), as an
// absolute path; empty for a manifest anywhere else.
std::string ManifestCheckout(const std::string& manifestPath);

struct LinkReport {
    std::vector<std::string> linked;  // the folders now linked, by name, sorted
    std::vector<std::string> notes;   // folders of the tree's own left as they are
    std::vector<std::string> errors;
};

// Makes each committed folder of <checkout>/fs (each folder there but the
// written ones and hidden ones) present in the tree <out> as a symbolic link
// to the checkout's folder, by its absolute path: a tree written elsewhere
// than the checkout's fs/ (ARCADE_FS_DIR) then has the shaders and effects
// the game reads beside its generated data. A link to anything else is
// replaced (atomically: a reader sees the old link or the new one); a folder
// or file of that name that is no link is left as it is and named in the
// notes. Nothing is done when <out> is <checkout>/fs itself or the checkout
// has no fs/.
LinkReport LinkCommittedFolders(const std::string& checkout, const std::string& out);

}  // namespace makefs
