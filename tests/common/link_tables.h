// The game's link tables seen as rows of entries: what the start-up checks
// use to find an entry that the program would run without.
#pragma once

#include <string>
#include <vector>

namespace linktables {

// Every entry of every link table and lone hook that is null and that no
// comment of its table marks as left empty on purpose, as "Table[index]"
// (index in declaration order), and every entry of a table with a real set
// that is not the real set's, as "Table[index] (not the real call)".
std::vector<std::string> MissingEntries();

// The number of tables (lone hooks counted one each) and of their entries.
int TableCount();
int EntryCount();

}  // namespace linktables
