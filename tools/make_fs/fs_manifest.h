// The data tree's manifest and the look-up scanner that keeps it honest.
//
// The manifest (fs-src/manifest.txt) lists, per data bank, the entries the
// game reads with the chunk kind each must have and the properties the
// reader relies on:
//     bank <number>                       a bank to write (name from the bank table)
//     <bank> <entry> <KIND> [key=value]   an entry; entries not named are filled
//                                         up to the highest named one
//     movie <file> frames=<n>             a movie under sfd/
//     archive <file> files=<n> blocks=<b> an AFS archive of KDX tones under bgm/
//     soundlist <file> frames=<n> pack=<p> cue=<c> every=<k>
//                                         a demonstration sound list under test/
// '#' starts a comment. The scanner reads the game's sources for calls that
// pass constant (bank, entry) pairs to the data manager's getters (with the
// kind a getter names: DATA_KIND_...), the sprite helpers, the effect
// packages, the collision builders and the subtitle windows, constant
// (pack, cue) pairs of sound cues, and constant movie numbers given to the
// movie manager, so a test can tell when code reads an entry the manifest
// lacks or gives another kind, plays a cue or plays a movie it lacks. An
// argument is constant when it is a number, a named constant, a const
// local, a ternary of constants or an element of a constant array (every
// element when the index is not constant); a function that passes its own
// parameters on to a look-up makes its calls look-ups.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace makefs {

struct EntryRow {
    std::string kind;                          // chunk tag: HCSA, HCSC, HTEX, HNFN, HMDL ...
    std::map<std::string, std::string> props;  // key=value properties
    int line = 0;
};

struct BankRows {
    std::map<int, EntryRow> entries;
    int line = 0;
};

struct MovieRow {
    std::string file;
    int frames = 0;
};

struct ArchiveRow {
    std::string file;
    int files = 0;
    int blocks = 0;  // 32-sample blocks per file
};

struct SoundListRow {
    std::string file;
    int frames = 0;
    int pack = 0;
    int cue = 0;
    int every = 0;
};

struct Manifest {
    std::map<int, BankRows> banks;
    std::vector<MovieRow> movies;
    std::vector<ArchiveRow> archives;
    std::vector<SoundListRow> soundLists;
    std::vector<std::string> errors;  // "line N: ..." for rows that do not parse
};

Manifest ParseManifest(const std::string& text);
bool ReadFile(const std::string& path, std::string* out);

// One constant look-up found in the sources. `kinds` lists the kinds the
// caller accepts (empty: any kind); "object" means the index counts the
// bank's models rather than its entries; "cue" names a sound cue, with the
// sound pack's number as bank and the cue as entry. A bank request has entry -1. A
// movie look-up has kind "movie", bank -1 and the movie number as entry.
struct Lookup {
    std::string file;
    int line = 0;
    std::string call;
    int bank = 0;
    int entry = 0;
    std::set<std::string> kinds;
};

// A call whose arguments did not resolve; `traced` for the calls that take
// the wider rules; `asked` the kinds its look-up accepts ("HCSA",
// "ABDA/ABRS", "any", "movie", "cue" ...); `argument` the first argument
// that is not constant, as written ("" where it comes from a helper's
// caller, named by `call`); `reason` where its value comes from ("a
// parameter of f, whose callers are not followed", "computed", "returned
// by a call", "an event script's argument", "an element of a table that is
// not constant", "a field of a record", "a variable" ...).
struct CallSite {
    std::string file;
    int line = 0;
    std::string call;
    bool traced = false;
    std::string asked;
    std::string argument;
    std::string reason;
};

struct ScanResult {
    std::vector<Lookup> lookups;
    int unresolved = 0;  // calls whose arguments are not compile-time constants
    std::vector<CallSite> unresolvedSites;
};

// Scans one source text (its path is only used in reports). `constants`
// maps names to values for names the text itself does not define.
ScanResult ScanSource(const std::string& path, const std::string& text,
                      const std::map<std::string, std::set<long>>& constants);
// Named integer constants (enumerators, constexpr, #define) of a source text.
std::map<std::string, std::set<long>> CollectConstants(const std::string& text);
// Scans every .cpp and .h under the given folders of the source root.
ScanResult ScanTree(const std::string& root, const std::vector<std::string>& folders);
// The folders of the source root whose code reads the data tree: the game,
// the cabinet's services and the operator test mode.
inline const std::vector<std::string> kDataReaderFolders = {"game", "cabinet", "testmode"};

// One line per look-up that the manifest does not satisfy: the bank or
// entry is missing, or its kind is not one the caller accepts, or the
// movie's file (by the movie table) has no movie row.
std::vector<std::string> CheckLookups(const Manifest& manifest, const std::vector<Lookup>& lookups);

// A reported look-up the check allows, with the reason: one the game never
// makes, or one the tree cannot hold. It matches a report of the file whose
// look-up text (a call and what the check found) is `lookup`.
struct KnownLookup {
    const char* file;
    const char* lookup;
    const char* reason;
};
// The look-ups the check of the game's sources allows.
const std::vector<KnownLookup>& KnownLookups();

// Reports split by a list of known look-ups: the ones no line allows, the
// allowed ones each with its reason, and the known lines that matched no
// report (a stale line, which would hide the look-up's return).
struct LookupVerdict {
    std::vector<std::string> problems;
    std::vector<std::string> allowed;
    std::vector<std::string> stale;
    bool passed() const { return problems.empty() && stale.empty(); }
};
LookupVerdict JudgeLookups(const std::vector<std::string>& reports, const std::vector<KnownLookup>& known);

}  // namespace makefs
