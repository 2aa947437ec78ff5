#include "files/data_folder_lock.hpp"

#include <cerrno>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace didada {
namespace {

TEST(DataFolderLock, OneHolderAtATimeByAnyNameOfTheFolderAndFreeAgainOnceLetGo) {
  testing::TempFolder temp;
  const auto folder = temp.path() / "data";
  auto first = DataFolderLock::Take(folder);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the folder is made only when something is saved";

  // Another taker (as another process would be), also by another spelling of the same folder.
  for (const std::filesystem::path& same : {folder, temp.path() / "." / "data" / ""}) {
    auto second = DataFolderLock::Take(same);
    ASSERT_FALSE(second) << same;
    EXPECT_EQ(second.error().errorNumber, EADDRINUSE);
    EXPECT_THAT(second.error().message, ::testing::HasSubstr("уже работает другая станция"));
  }
  // Another folder is another lock.
  EXPECT_TRUE(DataFolderLock::Take(temp.path() / "other"));

  first->reset();
  EXPECT_TRUE(DataFolderLock::Take(folder));
}

}  // namespace
}  // namespace didada
