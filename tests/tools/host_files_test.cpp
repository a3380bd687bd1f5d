// zovekcfg's own host file helpers over the host's calls.
#include "tools/zovekcfg/host_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// A path resolved as far as it exists is what std::filesystem gives: links
// and dot parts of the part that exists resolved, the rest made normal.
TEST(HostFiles, APathIsResolvedAsFarAsItExists) {
    const std::string dir = MakeTempDir("resolve");
    fs::create_directories(dir + "real/sub");
    ASSERT_EQ(symlink((dir + "real").c_str(), (dir + "link").c_str()), 0);
    const std::string real = fs::canonical(dir).string();
    for (const std::string& path :
         {dir + "link/sub", dir + "link/sub/../sub/./base", dir + "link/gone/../x/./base",
          dir + "gone/../link/sub/base", dir + "link/sub/..", dir + "real/./sub/../../link/sub",
          std::string("/"), std::string("/nowhere/../also/./gone")}) {
        SCOPED_TRACE(path);
        std::string resolved;
        ASSERT_TRUE(ResolveExistingPart(path, &resolved));
        EXPECT_EQ(resolved, fs::weakly_canonical(path).string());
    }
    std::string resolved;
    ASSERT_TRUE(ResolveExistingPart(dir + "link/sub/../sub/./base", &resolved));
    EXPECT_EQ(resolved, real + "/real/sub/base");
    RemoveTree(dir);
}

}  // namespace
