#pragma once

#include <filesystem>
#include <string>

namespace didada {

// An atomic save writes `.<file name>.<pid>.<n>.<random>.tmp` in the file's own folder and
// renames it over the file. A save cut short (kill -9, power loss) leaves that temporary
// behind; its name says which file and which process it belongs to.

// The temporary's name for the next save of `target` by this process.
std::string SaveTemporaryName(const std::filesystem::path& target);

// True when `name` is a save temporary of `target`; *pid (may be null) is the process that made it.
bool IsSaveTemporaryOf(const std::string& name, const std::filesystem::path& target, long* pid);

// Removes the left-overs of interrupted saves of `target`: every save temporary of it whose
// process is no longer running, or that is older than any save takes (so a process number
// used again after a restart does not keep it). A save in progress elsewhere is left alone.
// Returns how many were removed; files that cannot be removed are left without a word.
int RemoveInterruptedSaves(const std::filesystem::path& target);

}  // namespace didada
