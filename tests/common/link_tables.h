// The game's link tables seen as rows of entries: what the start-up checks
// use to find an entry that the program would run without.
#pragma once

#include <string>
#include <vector>

namespace linktables {

// Every entry of every link table and lone hook that is null, as
// "Table[index]" (index in declaration order), and every entry that is not
// its real set's, as "Table[index] (not the real call)". No table has an
// entry left empty on purpose.
std::vector<std::string> MissingEntries();

// The number of tables (lone hooks counted one each) and of their entries.
int TableCount();
int EntryCount();

}  // namespace linktables
