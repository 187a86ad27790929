// SPDX-License-Identifier: Apache-2.0
// SendAudio through the test voice module (libVoicePlay.so, built with the tests and
// found through the loader's search path, never through the working directory).
#include <gtest/gtest.h>

#include "calling_fixture.h"

namespace tavex::calling_test {
namespace {

using SendAudioTest = CallingTest;

TEST_F(SendAudioTest, ForwardsArgumentsAndReturnsTheEntrysResult) {
    OpenLine();
    ASSERT_TRUE(VoiceEntryBound());
    struct Case {
        int audioType, audioNo;
        const char* queueNo;
        int wndNo;
        int result;
    };
    const Case cases[] = {
        {1, 2, "3", 4, 1234}, {0, 0, "0", 0, 0}, {-7, 0, "0", 5, -6995},  // negative results pass unchanged
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendAudio(c.audioType, c.audioNo, c.queueNo, c.wndNo), c.result);
    }
    NewEntries();
    SendAudio(-1, 2, "A%s", 9);
    EXPECT_EQ(NewEntries(), (std::vector<LogEntry>{{"SendAudio",
                                                    "AudioType: 4294967295  AudioNo: 2"
                                                    "  QueueNo: A%s  WndNo: 9"}}));
}

TEST_F(SendAudioTest, BindingIsLoggedAndKeptUntilCloseConnection) {
    // Two opens that both get past the early return: one load, two look-ups.
    EXPECT_EQ(OpenConnection("QW-1", 1, kMissingPort, 9600, 0, 100, 0), 102);
    EXPECT_EQ(OpenConnection("QW-1", 1, kMissingPort, 9600, 0, 100, 0), 102);
    EXPECT_EQ(SendAudio(1, 2, "3", 4), 1234) << "bound although the line did not open";
    EXPECT_EQ(EntryNames(NewEntries()), (std::vector<std::string>{"OpenConnection", "LoadDll", "InitDllFun",
                                                                  "OpenConnection", "InitDllFun", "SendAudio"}));
    const auto entries = ReadLogEntries();
    EXPECT_EQ(entries[1], (LogEntry{"LoadDll", "VoicePlay.dll"}));
    EXPECT_EQ(entries[2], (LogEntry{"InitDllFun", "SendAudio"}));

    EXPECT_EQ(CloseConnection(), 0);
    EXPECT_EQ(NewEntries(), (std::vector<LogEntry>{{"CloseConnection", "Close"}, {"FreeDllLibrary", "VoicePlay.dll"}}));
    EXPECT_FALSE(VoiceModuleLoaded());
    // Unbound: not called, 201, logged as usual.
    EXPECT_EQ(SendAudio(1, 2, "3", 4), 201);
    EXPECT_EQ(EntryNames(NewEntries()), std::vector<std::string>{"SendAudio"});

    // Closing again has no module to free.
    EXPECT_EQ(CloseConnection(), 0);
    EXPECT_EQ(EntryNames(NewEntries()), std::vector<std::string>{"CloseConnection"});
}

TEST_F(SendAudioTest, EarlyReturnOfOpenConnectionLeavesTheBindingAlone) {
    OpenLine();
    UnbindVoiceModule();
    NewEntries();
    EXPECT_EQ(OpenConnection("QW-1", 1, kPort, 9600, 0, 100, 0), 0);
    EXPECT_EQ(EntryNames(NewEntries()), std::vector<std::string>{"OpenConnection"});
    EXPECT_EQ(SendAudio(1, 2, "3", 4), 201);
}

TEST_F(SendAudioTest, ModuleWithoutTheEntryOrNotFoundIsNeverCalled) {
    // Loads, but has no "SendAudio".
    BindVoiceModuleFile("libVoicePlayNoEntry.so");
    EXPECT_TRUE(VoiceModuleLoaded());
    EXPECT_FALSE(VoiceEntryBound());
    EXPECT_EQ(SendAudio(1, 2, "3", 4), 201);
    EXPECT_EQ(EntryNames(NewEntries()), (std::vector<std::string>{"LoadDll", "InitDllFun", "SendAudio"}));
    UnbindVoiceModule();
    NewEntries();

    // Not found: only the attempt to load is logged.
    BindVoiceModuleFile("libVoicePlayAbsent.so");
    EXPECT_FALSE(VoiceModuleLoaded());
    EXPECT_EQ(SendAudio(1, 2, "3", 4), 201);
    EXPECT_EQ(EntryNames(NewEntries()), (std::vector<std::string>{"LoadDll", "SendAudio"}));
}

TEST_F(SendAudioTest, WorkingDirectoryIsNotSearched) {
    // A module that exists only in the working directory is not loaded.
    const std::filesystem::path built = std::filesystem::path(TAVEX_TEST_VOICE_MODULE_DIR) / "libVoicePlay.so";
    std::filesystem::copy_file(built, workDir_.path() / "libVoicePlayHereOnly.so");
    BindVoiceModuleFile("libVoicePlayHereOnly.so");
    EXPECT_FALSE(VoiceModuleLoaded());
}

}  // namespace
}  // namespace tavex::calling_test
