/*
 * Checks the result type that file operations return: it holds a value or an error, reads as a
 * bool, and throws when the side it does not hold is asked for. The void form, used for writes,
 * and the builder of Russian messages from system error numbers are covered as well.
 */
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
  // The void form throws bad_optional_access, not the bad_variant_access of the form with a value,
  // so a handler for one does not catch the other.
  EXPECT_THROW((void)done.error(), std::bad_optional_access);
  // Error number 0 accompanies a failure here, so success has to be read from ok() and not from
  // the number.
  const FileResult<void> failed(FileError{"cannot write x: it is not a regular file", 0});
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "cannot write x: it is not a regular file");
}

TEST(SystemFileError, NamesTheStepThePathInUtf8AndTheReasonInRussian) {
  const FileError error = SystemFileError("не удалось записать", std::filesystem::path(u8"данные/ЖУРНАЛ.txt"), ENOSPC);
  EXPECT_EQ(error.message, "не удалось записать " + std::string(reinterpret_cast<const char*>(u8"данные/ЖУРНАЛ.txt")) +
                               ": на диске нет места");
  EXPECT_EQ(error.errorNumber, ENOSPC);
  EXPECT_EQ(SystemFileError("не удалось открыть", "f", EACCES).message, "не удалось открыть f: нет прав доступа");
  // One the table does not know still reads as Russian, with its number.
  EXPECT_EQ(FileReasonText(EXDEV), "ошибка системы, код " + std::to_string(EXDEV));
}

}  // namespace
}  // namespace didada
