#include "run/walk_guard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.h"
#include "support/listing.h"
#include "support/temp_tree.h"

namespace lumwick {
namespace {

using testing::ListEntries;
using testing::TempTree;
using Verdict = WalkGuard::Verdict;

// A walk by hand, one directory at a time, with the guard asked as the run's walk asks it.
class GuardedWalk {
 public:
  GuardedWalk(Platform& platform, const std::string& top)
      : top_(platform.OpenDirectory(top)), guard_(top_->Facts()) {
    listed_.push_back(ListEntries(*top_));
  }

  // What the guard says of the subdirectory `name` of the directory entered last; none when
  // the system cannot open it, and so tells nothing of it.
  std::optional<Verdict> Check(const std::string& name) {
    std::optional<Verdict> verdict;
    Current().EnterSubdirectory(Entry(name), [&](const DirectoryFacts& facts) {
      verdict = guard_.Check(Entry(name), facts);
      return false;
    });
    return verdict;
  }

  // Goes down into the subdirectory `name` as the walk does when the guard lets it.
  bool Enter(const std::string& name) {
    SubdirectoryResult sub =
        Current().EnterSubdirectory(Entry(name), [&](const DirectoryFacts& facts) {
          return guard_.Check(Entry(name), facts) == Verdict::kEnter;
        });
    if (!sub.directory) return false;
    guard_.Enter(sub.directory->Facts());
    open_.push_back(std::move(sub.directory));
    listed_.push_back(ListEntries(*open_.back()));
    return true;
  }

  void Leave() {
    open_.pop_back();
    listed_.pop_back();
    guard_.Leave();
  }

 private:
  Directory& Current() { return open_.empty() ? *top_ : *open_.back(); }
  const DirEntry& Entry(const std::string& name) { return listed_.back().at(name); }

  std::unique_ptr<Directory> top_;
  WalkGuard guard_;
  std::vector<std::unique_ptr<Directory>> open_;
  std::vector<std::map<std::string, DirEntry>> listed_;  // of each open directory
};

class WalkGuardTest : public ::testing::Test {
 protected:
  TempTree tree_;
  posix::PosixPlatform platform_{65001, ""};
};

TEST_F(WalkGuardTest, ADirectoryOnThePathWalkedDownToItIsALoop) {
  tree_.MakeDir("g/a/b");
  tree_.Symlink("../..", "g/a/b/up");
  tree_.Symlink("../a", "g/a/b/self");  // g/a/a: nowhere
  tree_.Symlink("../../a", "g/a/b/back");
  tree_.MakeDir("other");
  tree_.Symlink("../../../other", "g/a/b/elsewhere");
  GuardedWalk walk(platform_, tree_.Path("g"));
  ASSERT_TRUE(walk.Enter("a"));
  ASSERT_TRUE(walk.Enter("b"));
  EXPECT_EQ(walk.Check("up"), Verdict::kLoop);
  EXPECT_EQ(walk.Check("self"), std::nullopt);
  EXPECT_FALSE(walk.Enter("self"));
  EXPECT_EQ(walk.Check("back"), Verdict::kLoop);
  EXPECT_EQ(walk.Check("elsewhere"), Verdict::kEnter);
}

TEST_F(WalkGuardTest, LinksAreFollowedOnlyToDirectoriesOutsideAndOnlyOnce) {
  tree_.MakeDir("g/A");
  tree_.MakeDir("g/B");
  tree_.Symlink("../A", "g/B/linkA");      // inside: reached as g/A
  tree_.Symlink("../../out", "g/B/out1");  // outside
  tree_.Symlink("../../out", "g/B/out2");  // the same outside folder again
  tree_.MakeDir("out");
  GuardedWalk walk(platform_, tree_.Path("g"));
  ASSERT_TRUE(walk.Enter("B"));
  EXPECT_EQ(walk.Check("linkA"), Verdict::kLinkIntoTheTop);
  ASSERT_TRUE(walk.Enter("out1"));
  walk.Leave();
  EXPECT_EQ(walk.Check("out2"), Verdict::kWalkedAlready);
  // A walk of its own starts afresh.
  GuardedWalk again(platform_, tree_.Path("g/B"));
  EXPECT_EQ(again.Check("out2"), Verdict::kEnter);
}

// What a platform may report of a directory, set by hand.
class StatedFacts : public DirectoryFacts {
 public:
  StatedFacts(std::optional<DirectoryIdentity> identity, std::string real_path)
      : identity_(identity), real_path_(std::move(real_path)) {}
  std::optional<DirectoryIdentity> Identity() const override { return identity_; }
  std::string RealPath() const override { return real_path_; }
  bool PathLiesIn(const std::string& path, const std::string& directory) const override {
    return path.starts_with(directory);
  }

 private:
  std::optional<DirectoryIdentity> identity_;
  std::string real_path_;
};

// The facts a system may lack: a directory it cannot identify is passed over; a link whose
// target it cannot place, or a walk that began where it cannot say, follows the link.
TEST(WalkGuardFactsTest, WhatTheSystemCannotTell) {
  struct Case {
    const char* what;
    std::string top_path;
    std::optional<DirectoryIdentity> id;
    bool is_link;
    std::string real_path;
    Verdict verdict;
  };
  const DirectoryIdentity other{1, 2};
  const std::vector<Case> cases = {
      {"no identity", "/g/", std::nullopt, false, "/elsewhere/", Verdict::kUnknown},
      {"no identity, a link", "/g/", std::nullopt, true, "/elsewhere/", Verdict::kUnknown},
      {"a link, its target unknown", "/g/", other, true, "", Verdict::kEnter},
      {"a link, the top unknown", "", other, true, "/g/a/", Verdict::kEnter},
      {"a link inside", "/g/", other, true, "/g/a/", Verdict::kLinkIntoTheTop},
      {"a link beside the top", "/g/", other, true, "/g2/", Verdict::kEnter},
      {"no link inside", "/g/", other, false, "/g/a/", Verdict::kEnter},
  };
  for (const Case& c : cases) {
    WalkGuard guard(StatedFacts(DirectoryIdentity{1, 1}, c.top_path));
    DirEntry entry;
    entry.is_link = c.is_link;
    EXPECT_EQ(guard.Check(entry, StatedFacts(c.id, c.real_path)), c.verdict) << c.what;
  }
}

}  // namespace
}  // namespace lumwick
