#include "files/file_result.hpp"

#include <system_error>

#include "files/data_files.hpp"

namespace didada {

FileError SystemFileError(std::string_view what, const std::filesystem::path& path, int errorNumber) {
  return {std::string(what) + " " + PathText(path) + ": " + std::generic_category().message(errorNumber), errorNumber};
}

}  // namespace didada
