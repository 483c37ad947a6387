#pragma once

#include <QStringList>

// Registers Geist, Geist Mono and Caveat for this process.
namespace Fonts {

// Once per process; later calls return at once. Returns whether this call registered anything.
bool registerFonts();

// The folders searched in order: the installed fonts beside the program, then the source checkout's.
[[nodiscard]] QStringList candidateFolders();

// Registers every font file of the first folder that has any; returns how many files that folder had.
int registerFirstFolder(const QStringList &folders);

} // namespace Fonts
