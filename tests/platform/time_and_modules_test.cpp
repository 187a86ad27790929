// SPDX-License-Identifier: Apache-2.0
#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace tavex::platform {
namespace {

TEST(PlatformTime, SleepAdvancesTheMonotonicClock) {
    std::int64_t start = monotonic_ms();
    sleep_ms(30);
    std::int64_t elapsed = monotonic_ms() - start;
    // One millisecond less than asked, since both readings are in whole milliseconds.
    EXPECT_GE(elapsed, 29);
    EXPECT_LE(elapsed, 2000);
}

TEST(PlatformTime, LocalTimeHasTheWeekdayOfItsDate) {
    auto now = local_time_now();
    ASSERT_TRUE(now.has_value());
    EXPECT_GE(now->year, 2000);
    EXPECT_TRUE(now->month >= 1 && now->month <= 12);
    EXPECT_TRUE(now->hour >= 0 && now->hour <= 23);
    EXPECT_TRUE(now->minute >= 0 && now->minute <= 59);
    // 60 is allowed for a leap second.
    EXPECT_TRUE(now->second >= 0 && now->second <= 60);
    using namespace std::chrono;
    year_month_day date{year{now->year}, month{static_cast<unsigned>(now->month)},
                        day{static_cast<unsigned>(now->day)}};
    ASSERT_TRUE(date.ok());
    // c_encoding counts from Sunday as 0 to Saturday as 6, and the platform's weekday has to use
    // the same numbers.
    EXPECT_EQ(static_cast<unsigned>(now->weekday), weekday{sys_days{date}}.c_encoding());
}

TEST(PlatformModules, LoadsBySystemSearchAndFindsEntries) {
    ModuleHandle module = load_module("libc.so.6");
    ASSERT_NE(module, nullptr);
    auto length = reinterpret_cast<std::size_t (*)(const char*)>(find_module_entry(module, "strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("Tavex"), 5u);
    EXPECT_EQ(find_module_entry(module, "tavex_no_such_entry"), nullptr);
    free_module(module);
    EXPECT_EQ(load_module("libtavex-no-such-module.so"), nullptr);
}

TEST(PlatformModules, NeverLoadsFromTheCurrentDirectory) {
    const char* searchPath = std::getenv("LD_LIBRARY_PATH");
    if (searchPath != nullptr) {
        // The added colons make an empty entry visible wherever it stands: "/a:" becomes ":/a::".
        // The loader takes an empty entry as the current directory.
        std::string path = std::string(":") + searchPath + ":";
        if (path.find("::") != std::string::npos || path.find(":.:") != std::string::npos) {
            GTEST_SKIP() << "LD_LIBRARY_PATH itself names the current directory";
        }
    }
    // A real library planted in the current directory under the name asked for.
    ModuleHandle libm = load_module("libm.so.6");
    ASSERT_NE(libm, nullptr);
    Dl_info info{};
    // The address of cos leads to the file the library was loaded from. The path belongs to the
    // loader, so the copy is made before the module is freed.
    ASSERT_NE(dladdr(find_module_entry(libm, "cos"), &info), 0);
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("tavex-modules-" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(info.dli_fname, dir / "libtavexplanted.so", fs::copy_options::overwrite_existing);
    free_module(libm);

    fs::path previous = fs::current_path();
    fs::current_path(dir);
    ModuleHandle planted = load_module("libtavexplanted.so");
    ModuleHandle byPath = load_module("./libtavexplanted.so");
    // The directory is restored and the copy removed before the checks, so a failure leaves
    // nothing behind for other tests.
    fs::current_path(previous);
    fs::remove_all(dir);

    EXPECT_EQ(planted, nullptr);
    EXPECT_NE(byPath, nullptr) << "the planted file is loadable when named by path";
    free_module(planted);
    free_module(byPath);
}

}  // namespace
}  // namespace tavex::platform
