// make_fs: writes the placeholder data tree from the manifest.
//     make_fs <manifest> <out folder>
//     make_fs --check <manifest> <source root>
// The first writes the tree and, when it is not the checkout's fs/ itself,
// links the checkout's committed folders of fs/ (shader/, effect/) into it
// (the checkout is the parent of the manifest's folder, fs-src/). The
// second lists the constant look-ups of the game's sources that the
// manifest does not satisfy (but for the few it allows, each with its
// reason: makefs::KnownLookups), the allowed ones, the known lines that no
// longer occur, then the look-ups whose arguments are not constant. Exits 1
// when the manifest has errors, a bank cannot be written, a folder cannot be
// linked, or a look-up is missing or of another kind, or a known line is
// stale.
// SIGINT, SIGTERM, SIGHUP and SIGQUIT end it by that signal, after the movie
// encoder it runs and its scratch folder (under $TMPDIR, else the build
// folder).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/fs_tree.h"
#include "tools/make_fs/scratch.h"

int main(int argc, char** argv) {
    // Before any thread starts, so that every thread keeps the stops blocked.
    makefs::OpenScratchStops();
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (check) {
        argv++;
        argc--;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_fs <manifest> <out folder>\n       make_fs --check <manifest> <source root>\n");
        return 2;
    }
    std::string text;
    if (!makefs::ReadFile(argv[1], &text)) {
        std::fprintf(stderr, "make_fs: cannot read %s\n", argv[1]);
        return 1;
    }
    const makefs::Manifest manifest = makefs::ParseManifest(text);
    for (const std::string& e : manifest.errors) {
        std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
    }
    if (!manifest.errors.empty()) {
        return 1;
    }
    if (check) {
        const makefs::ScanResult scan = makefs::ScanTree(argv[2], makefs::kDataReaderFolders);
        const makefs::LookupVerdict verdict =
            makefs::JudgeLookups(makefs::CheckLookups(manifest, scan.lookups), makefs::KnownLookups());
        for (const makefs::CallSite& s : scan.unresolvedSites) {
            std::printf("%s:%d %s (%s asked): not constant: '%s', %s\n", s.file.c_str(), s.line, s.call.c_str(),
                        s.asked.c_str(), s.argument.c_str(), s.reason.c_str());
        }
        for (const std::string& a : verdict.allowed) {
            std::printf("%s\n", a.c_str());
        }
        // What fails the check comes last, above the summary.
        for (const std::string& p : verdict.problems) {
            std::printf("%s\n", p.c_str());
        }
        for (const std::string& s : verdict.stale) {
            std::printf("%s\n", s.c_str());
        }
        std::printf("make_fs: %zu look-ups, %zu not in the manifest (%zu of them allowed), %zu known lines stale, "
                    "%d not constant\n",
                    scan.lookups.size(), verdict.problems.size() + verdict.allowed.size(), verdict.allowed.size(),
                    verdict.stale.size(), scan.unresolved);
        return verdict.passed() ? 0 : 1;
    }
    const makefs::TreeReport report = makefs::WriteTree(manifest, argv[2]);
    for (const std::string& e : report.errors) {
        std::fprintf(stderr, "make_fs: %s\n", e.c_str());
    }
    std::printf("make_fs: %d banks, %d sound lists, %d movies and %d sound archives written under %s\n",
                report.banks, report.soundLists, report.movies, report.archives, argv[2]);
    const std::string checkout = makefs::ManifestCheckout(argv[1]);
    makefs::LinkReport links;
    if (!checkout.empty()) {
        links = makefs::LinkCommittedFolders(checkout, argv[2]);
    }
    for (const std::string& n : links.notes) {
        std::fprintf(stderr, "make_fs: %s\n", n.c_str());
    }
    for (const std::string& e : links.errors) {
        std::fprintf(stderr, "make_fs: %s\n", e.c_str());
    }
    if (!links.linked.empty()) {
        std::string names;
        for (const std::string& n : links.linked) {
            names += (names.empty() ? "" : ", ") + n;
        }
        std::printf("make_fs: %s linked to the folders of %s/fs\n", names.c_str(), checkout.c_str());
    }
    return report.errors.empty() && links.errors.empty() ? 0 : 1;
}
