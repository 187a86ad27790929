// SPDX-License-Identifier: Apache-2.0
// The frame reader (and so the virtual card) names its command bytes in its own table so
// that it checks the library instead of repeating it; this is the one place where the two
// tables meet.
// A byte the library adds or changes fails here until the card has been taught it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "framereader/command_table.h"
#include "protocol/command_catalogue.h"

namespace framereader {
namespace {

struct CardEntry {
    const char* libraryName;
    std::optional<std::uint8_t> card;  // nothing: the card has no use for it, on purpose
};

struct Group {
    const char* name;
    std::span<const tavex::NamedByte> library;
    std::vector<CardEntry> card;
};

std::vector<Group> Groups() {
    return {
        {"commands",
         tavex::kCommandBytes,
         {
             {"ProgramIndex", commands::kProgramIndex},
             {"Content", commands::kContent},
             {"StartPlay", commands::kStartPlay},
             {"StopPlay", commands::kStopPlay},
             {"CoordinateText", commands::kCoordinateText},
             {"Relay", commands::kRelay},
             {"Greeting", commands::kGreeting},
             {"TimeCheck", commands::kTimeCheck},
             {"LineUp", commands::kLineUp},
             {"CollectedData", commands::kCollectedData},
             {"PlayShowPage", commands::kPlayShowPage},
             {"PlayImageGroup", commands::kPlayImageGroup},
             {"Voice", commands::kVoice},
             {"MultimediaShort", commands::kMultimediaShort},
             {"Brightness", commands::kBrightness},
             {"MultimediaLong", commands::kMultimediaLong},
         }},
        {"RS485 codes",
         tavex::kRs485Codes,
         {
             {"Relay", rs485_codes::kRelay},
             {"TimeCheck", rs485_codes::kTimeCheck},
             {"PlayImageGroup", rs485_codes::kPlayImageGroup},
             {"PlayShowPage", rs485_codes::kPlayShowPage},
             {"CollectedData", rs485_codes::kCollectedData},
             {"Content", rs485_codes::kContent},
         }},
        {"bar-screen codes",
         tavex::kBarScreenCodes,
         {
             {"Settings", bar_screen_codes::kSettings},
             {"Content", bar_screen_codes::kContent},
         }},
        {"reply commands",
         tavex::kReplyCommandBytes,
         {
             {"Content", replies::kContent},
             {"MultimediaShort", replies::kMultimediaShort},
             {"MultimediaLong", replies::kMultimediaLong},
             {"Acknowledge", replies::kAcknowledge},
             {"Voice", replies::kVoice},
         }},
        {"content kinds",
         tavex::kContentKinds,
         {
             {"DateTime", content_kinds::kDateTime},
             {"LineUp", content_kinds::kLineUpTemplate},
             {"CollectData", content_kinds::kCollectedTemplate},
             {"InternalText", content_kinds::kInternalText},
             {"ImageGroup", content_kinds::kImageFragment},
             // Double- and full-colour image groups show only in the program index, whose
             // template kind the card keeps as text; their fragments travel as kind '8'.
             {"ImageGroupDouble", std::nullopt},
             {"ImageGroupFull", std::nullopt},
         }},
    };
}

TEST(CardSimCommandTable, NamesEveryByteOfTheLibrarysCatalogueWithTheSameValue) {
    for (const Group& group : Groups()) {
        SCOPED_TRACE(group.name);
        for (const tavex::NamedByte& entry : group.library) {
            const CardEntry* match = nullptr;
            for (const CardEntry& c : group.card) {
                if (std::string(c.libraryName) == entry.name) match = &c;
            }
            if (!match) {
                ADD_FAILURE() << "the card's table has nothing for the library's " << entry.name;
                continue;
            }
            if (match->card) {
                EXPECT_EQ(int{*match->card}, int{entry.value}) << entry.name;
            }
        }
        // A name the library dropped or renamed must not linger here unchecked.
        for (const CardEntry& c : group.card) {
            bool known = false;
            for (const tavex::NamedByte& entry : group.library) {
                known = known || std::string(c.libraryName) == entry.name;
            }
            EXPECT_TRUE(known) << "the library's catalogue no longer names " << c.libraryName;
        }
    }
}

TEST(CardSimCommandTable, MultimediaSubCommandIsTheLibrarys) {
    EXPECT_EQ(kMultimediaSubCommand, tavex::kSubCommandMultimedia);
}

}  // namespace
}  // namespace framereader
