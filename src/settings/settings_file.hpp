#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "files/file_result.hpp"
#include "settings/station_settings.hpp"

namespace didada {

// The settings file: one line of 15 key=value; entries in Windows-1251, ended by CR LF.
struct SettingsFile {
  // A missing path or a folder changes nothing; so does a file that cannot be read.
  static void load(const std::filesystem::path& file, StationSettings& settings);
  // Writes atomically; creates the data folder when missing. On failure the reason; the old
  // file is then untouched.
  static FileResult<void> save(const std::filesystem::path& file, const StationSettings& settings);
};

// The file's one line, with CR LF. The writer does not check for "=" in a caption or ";" in
// a value: the reader cuts there, as the file has always been read.
std::string MakeSettingsLine(const StationSettings& settings);

// The load algorithm on the file's bytes: line breaks normalised to CR LF, then 30 fields cut
// by position at "=" and ";" alternately, each given to setFieldText the moment it is cut;
// parsing stops at the first separator that is not found.
void ParseSettingsText(std::string_view fileBytes, StationSettings& settings);

}  // namespace didada
