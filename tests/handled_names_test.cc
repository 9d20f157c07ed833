#include "run/handled_names.h"

#include <gtest/gtest.h>

#include <memory_resource>
#include <set>
#include <string>

namespace lumwick {
namespace {

// Each name once, told apart by every byte, across the table's growth from the room it starts
// with, and kept in the pool after the caller's text is gone.
TEST(HandledNamesTest, HoldsEachNameOnceByItsExactBytes) {
  std::pmr::monotonic_buffer_resource pool;
  HandledNames handled(&pool);
  EXPECT_FALSE(handled.Holds("a.bms"));
  EXPECT_FALSE(handled.Holds(""));
  std::set<std::string> kept;
  for (int i = 0; i < 500; ++i) {
    std::string name = "chart " + std::to_string(i * 7 % 500) + (i % 2 ? ".bms" : ".$$$");
    EXPECT_EQ(handled.Add(name), kept.insert(name).second) << name;
    name.assign(name.size(), '?');  // the caller's bytes change; the kept ones must not
  }
  for (const std::string& name : kept) EXPECT_FALSE(handled.Add(name)) << name;
  EXPECT_TRUE(handled.Add(""));
  EXPECT_FALSE(handled.Add(""));
  for (int i = 0; i < 500; ++i) {
    for (const char* ext : {".bms", ".$$$", ".BMS"}) {
      const std::string name = "chart " + std::to_string(i) + ext;
      EXPECT_EQ(handled.Holds(name), kept.count(name) == 1) << name;
      EXPECT_FALSE(handled.Holds(name + " ")) << name;
    }
  }
  EXPECT_TRUE(handled.Holds(""));
}

}  // namespace
}  // namespace lumwick
