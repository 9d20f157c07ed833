// The settings write (the platform's whole-file write): a write that fails midway, on a full
// disk or past a file-size limit, and a writer killed midway, all leave the old file whole.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>

#include "support/system_platform.h"
#include "support/temp_tree.h"

namespace lumwick::faults {
namespace {

using lumwick::testing::TempTree;

const std::string kOld = "[dir]\r\nbm98dir=/home/me/old games\r\n";

// Runs `body` in a child process and gives its exit status (or 128 + signal).
int InChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* listing = opendir(dir.c_str())) {
    while (dirent* d = readdir(listing)) {
      std::string name = d->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(listing);
  }
  return names;
}

TEST(SettingsWriteTest, AWriteStoppedByTheFileSizeLimitLeavesTheOldFileWhole) {
  TempTree tree;
  tree.Write("lumwick.ini", kOld);
  const std::string path = tree.Path("lumwick.ini");
  // The new content is larger than the process may write to any file.
  int status = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
    Platform& platform = testing::SystemPlatformIn(65001);
    return platform.WriteWholeFile(path, std::string(65536, 'n')) != 0 ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "the write should have failed";
  EXPECT_EQ(tree.Read("lumwick.ini"), kOld);
  EXPECT_EQ(Names(tree.root()), std::set<std::string>{"lumwick.ini"});  // nothing left behind
}

TEST(SettingsWriteTest, AWriteOnAFullDiskLeavesTheOldFileWhole) {
  TempTree tree;
  tree.MakeDir("disk");
  const std::string disk = tree.Path("disk");
  // A tiny file system of our own, in a mount namespace of our own so no one else sees it.
  int status = InChild([&] {
    if (unshare(CLONE_NEWNS) != 0) return 77;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0) return 77;
    Platform& platform = testing::SystemPlatformIn(65001);
    const std::string path = disk + "/lumwick.ini";
    if (platform.WriteWholeFile(path, kOld) != 0) return 4;
    int code = platform.WriteWholeFile(path, std::string(1 << 20, 'n'));
    if (code != 112) return 5;  // ERROR_DISK_FULL
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return 6;
    char buffer[256];
    std::size_t n = fread(buffer, 1, sizeof buffer, file);
    fclose(file);
    if (std::string(buffer, n) != kOld) return 7;
    if (Names(disk) != std::set<std::string>{"lumwick.ini"}) return 8;
    return 0;
  });
  if (status == 77) GTEST_SKIP() << "no permission to mount a file system here";
  EXPECT_EQ(status, 0) << "3 to 8: see the child's steps";
}

TEST(SettingsWriteTest, AWriterKilledMidwayLeavesTheOldOrTheNewFileWhole) {
  TempTree tree;
  tree.Write("lumwick.ini", kOld);
  const std::string path = tree.Path("lumwick.ini");
  const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
  pid_t writer = fork();
  if (writer == 0) {
    Platform& platform = testing::SystemPlatformIn(65001);
    for (int i = 0;; ++i) platform.WriteWholeFile(path, i % 2 == 0 ? a : b);
  }
  // Whenever it is looked at, the file is one of the three contents, never a mix.
  std::set<char> seen;
  for (int i = 0; i < 2000 && seen.size() < 3; ++i) {
    std::string content = tree.Read("lumwick.ini");
    ASSERT_TRUE(content == kOld || content == a || content == b)
        << "a file of " << content.size() << " bytes";
    seen.insert(content.empty() ? '?' : content[0]);
  }
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  std::string last = tree.Read("lumwick.ini");
  EXPECT_TRUE(last == kOld || last == a || last == b);
  RecordProperty("contents_seen", static_cast<int>(seen.size()));
  // At most the killed write's own temporary file stays beside it.
  std::set<std::string> names = Names(tree.root());
  EXPECT_EQ(names.count("lumwick.ini"), 1u);
  EXPECT_LE(names.size(), 2u);
  for (const std::string& name : names) EXPECT_EQ(name.rfind("lumwick.ini", 0), 0u) << name;
}

}  // namespace
}  // namespace lumwick::faults
