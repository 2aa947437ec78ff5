#include "files/file_result.hpp"

#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <variant>

namespace didada {
namespace {

using ::testing::StartsWith;

TEST(FileResult, HoldsTheValueOrTheReasonAndNeverHandsOutTheMissingOne) {
  FileResult<std::unique_ptr<int>> value(std::make_unique<int>(7));
  ASSERT_TRUE(value);
  EXPECT_EQ(**value, 7);
  EXPECT_THROW((void)value.error(), std::bad_variant_access);
  const std::unique_ptr<int> taken = std::move(value).value();  // move-only values move out
  EXPECT_EQ(*taken, 7);

  const FileResult<std::string> failed(FileError{"cannot open x: No such file or directory", ENOENT});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().errorNumber, ENOENT);
  EXPECT_THROW((void)failed.value(), std::bad_variant_access);
}

TEST(FileResult, ForAWriteSuccessCarriesNothing) {
  const FileResult<void> done = FileDone();
  EXPECT_TRUE(done.ok());
  EXPECT_THROW((void)done.error(), std::bad_optional_access);
  const FileResult<void> failed(FileError{"cannot write x: it is not a regular file", 0});
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "cannot write x: it is not a regular file");
}

TEST(SystemFileError, NamesTheStepThePathInUtf8AndTheSystemsReason) {
  const FileError error = SystemFileError("cannot flush", std::filesystem::path(u8"данные/ЖУРНАЛ.txt"), ENOSPC);
  EXPECT_EQ(error.message, "cannot flush " + std::string(reinterpret_cast<const char*>(u8"данные/ЖУРНАЛ.txt")) +
                               ": No space left on device");
  EXPECT_EQ(error.errorNumber, ENOSPC);
  EXPECT_THAT(SystemFileError("cannot open", "f", EACCES).message, StartsWith("cannot open f: Permission denied"));
}

}  // namespace
}  // namespace didada
