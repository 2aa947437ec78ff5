#include "files/data_folder_lock.hpp"

#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace didada {
namespace {

TEST(DataFolderLock, OneHolderAtATimeAndFreeAgainOnceLetGo) {
  testing::TempFolder temp;
  const auto folder = temp.path() / "data" / "didada";  // made when missing
  auto first = DataFolderLock::Take(folder);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  // A second taker (another open of the folder, as another process would make) is refused.
  auto second = DataFolderLock::Take(folder);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().errorNumber, EWOULDBLOCK);
  EXPECT_THAT(second.error().message, ::testing::HasSubstr("уже работает другая станция"));

  first->reset();
  EXPECT_TRUE(DataFolderLock::Take(folder));
}

TEST(DataFolderLock, AFolderThatCannotBeMadeIsSaid) {
  testing::TempFolder temp;
  const auto file = temp.Write("plain", "x");
  auto taken = DataFolderLock::Take(file / "data");
  ASSERT_FALSE(taken);
  EXPECT_THAT(taken.error().message, ::testing::HasSubstr("не удалось создать папку"));
}

}  // namespace
}  // namespace didada
