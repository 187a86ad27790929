// SPDX-License-Identifier: Apache-2.0
// What travels on the topics: commands in JSON and the words they stand for, broker
// addresses, topic names.
#include <gtest/gtest.h>

#include "broker_settings.h"
#include "command_journal.h"
#include "command_message.h"
#include "topics.h"

#include <nlohmann/json.hpp>

namespace tavexgw {
namespace {

using Words = std::vector<std::string>;

// A command becomes argument words in a fixed shape: options as --name=value, then a bare --, then
// the args. The -- is there even with nothing after it, so "-5" in the second case is read as text
// and not as an option.
TEST(CommandMessage, JsonBecomesTheWordsOfTheSubcommand) {
    struct Case {
        const char* json;
        const char* id;
        const char* command;
        Words words;
    };
    // Ids may be strings or whole numbers, and 7 comes back as "7". Options come out in name
    // order, not in the order written: width stands before height in the JSON, yet --height=32
    // comes first. A list joins with commas, so [9,1,1] gives --head=9,1,1. A true flag becomes
    // the bare --fast, and a false one leaves no word at all.
    const Case cases[] = {
        {R"({"id":"a1","command":"play"})", "a1", "play", {"--"}},
        {R"({"id":7,"command":"text","args":["Hello","-5"],"width":192,"height":32})", "7", "text",
         {"--height=32", "--width=192", "--", "Hello", "-5"}},
        {R"({"id":"f","command":"images","head":[9,1,1],"uid":"12","args":[3]})", "f", "images",
         {"--head=9,1,1", "--uid=12", "--", "3"}},
        {R"({"id":"g","command":"text","fast":true,"slow":false})", "g", "text", {"--fast", "--"}},
    };
    for (const auto& c : cases) {
        CommandMessage m;
        std::string error;
        // Stops at the first refusal, since the fields compared below mean nothing unless the
        // message was read.
        ASSERT_TRUE(ReadCommandMessage(c.json, m, error)) << c.json << ": " << error;
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.command, c.command);
        EXPECT_EQ(m.words, c.words) << c.json;
    }
}

TEST(CommandMessage, UnusableObjectsAreRefusedWithTheReasonAndTheIdWhenKnown) {
    struct Case {
        const char* json;
        const char* id;
        const char* reason;
    };
    // The id stays empty while the object or its id can't be read. Once the id is known it is kept
    // through every later refusal, so the refusal can still be matched to its command. Option
    // names are checked because they are pasted into a word: "width=3" with 5 would otherwise give
    // --width=3=5.
    const Case cases[] = {
        {"[1,2]", "", "not a JSON object"},
        {"{\"command\":\"play\"", "", "not a JSON object"},
        {R"({"command":"play"})", "", "no \"id\""},
        {R"({"id":1.5,"command":"play"})", "", "no \"id\""},
        {R"({"id":"x"})", "x", "no \"command\""},
        {R"({"id":"x","command":"text","args":"Hello"})", "x", "must be a list"},
        {R"({"id":"x","command":"text","width":1.5})", "x", "option \"width\""},
        {R"({"id":"x","command":"text","head":[1,"2"]})", "x", "whole numbers only"},
        {R"({"id":"x","command":"text","--width":5})", "x", "not an option name"},
        {R"({"id":"x","command":"text","width=3":5})", "x", "not an option name"},
    };
    for (const auto& c : cases) {
        CommandMessage m;
        std::string error;
        EXPECT_FALSE(ReadCommandMessage(c.json, m, error)) << c.json;
        EXPECT_EQ(m.id, c.id) << c.json;
        // Only a part of the reason is looked for, so the wording around it may change without
        // breaking the case.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << ": " << error;
    }
}

TEST(CommandMessage, AClientsWordsComeBackUnchangedThroughJson) {
    // The second map tells which options take a value: width, marked true, comes back as
    // --width=192, and fast, marked false, as the bare --fast.
    const nlohmann::json made = MakeCommandMessage("id1", "text", {{"width", "192"}, {"fast", ""}},
                                                   {{"width", true}, {"fast", false}}, {"Hello", "--not-an-option"});
    CommandMessage m;
    std::string error;
    // Goes through the dumped text, so quoting and parsing are covered as well as the object
    // itself.
    ASSERT_TRUE(ReadCommandMessage(made.dump(), m, error)) << error;
    EXPECT_EQ(m.words, (Words{"--fast", "--width=192", "--", "Hello", "--not-an-option"}));
}

TEST(CommandMessage, IdsClientsExpiryAndTextsWithinBounds) {
    struct Case {
        std::string json;
        bool ok;
        const char* reason;
    };
    // One byte past the limit, the shortest length that must be refused. It is tried both as the
    // id and as the client.
    const std::string longId(kMaxIdBytes + 1, 'x');
    const Case cases[] = {
        {R"({"id":"a","client":"app-1","command":"play"})", true, ""},
        {R"({"id":"a","command":"play","expires":5000})", true, ""},
        {R"({"id":"a","command":"play","expires":"2030-01-02T03:04:05.678Z"})", true, ""},
        {R"({"id":")" + longId + R"(","command":"play"})", false, "1..128 bytes"},
        {R"({"id":"a","client":")" + longId + R"(","command":"play"})", false, "1..128 bytes"},
        {R"({"id":"a","command":"play","expires":-1})", false, "\"expires\""},
        {R"({"id":"a","command":"play","expires":"tomorrow"})", false, "\"expires\""},
        {R"({"id":"a","command":"text","args":["Hel\u0000lo"]})", false, "NUL"},
        {R"({"id":"a","command":"text","font":"x\u0000"})", false, "NUL"},
        {"{\"id\":\"a\",\"command\":\"text\",\"args\":[\"\xc4\xe3\xba\xc3\"]}", false, "not UTF-8"},
        {"{\"id\":\"a\",\"command\":\"text\",\"args\":[\"\xe4\xbd\xa0\xe5\xa5\xbd\"]}", true, ""},
        {R"({"id":"a","command":"text","args":[")" + std::string(kMaxCommandBytes, 'x') + R"("]})", false,
         "larger than"},
    };
    for (const auto& c : cases) {
        CommandMessage m;
        std::string error;
        // Cut to 80 characters, or a failure of the oversized case would print the whole message.
        EXPECT_EQ(ReadCommandMessage(c.json, m, error), c.ok) << c.json.substr(0, 80) << ": " << error;
        if (!c.ok) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.json.substr(0, 80) << ": " << error;
        }
    }
    CommandMessage m;
    std::string error;
    ASSERT_TRUE(ReadCommandMessage(R"({"id":"a","command":"play","expires":"2030-01-02T03:04:05.678Z"})", m, error));
    // The milliseconds must survive reading and writing back.
    EXPECT_EQ(UtcText(*m.expires), "2030-01-02T03:04:05.678Z");
}

TEST(CommandMessage, TheSameWordsHaveTheSameFingerprint) {
    CommandMessage a, b, c;
    std::string error;
    // The first two differ only in their expiry, 100 against 900, so a command sent again with a
    // later expiry still compares equal. The third must differ by its argument.
    ASSERT_TRUE(ReadCommandMessage(R"({"id":"1","command":"text","args":["x"],"expires":100})", a, error));
    ASSERT_TRUE(ReadCommandMessage(R"({"id":"1","command":"text","args":["x"],"expires":900})", b, error));
    ASSERT_TRUE(ReadCommandMessage(R"({"id":"1","command":"text","args":["y"]})", c, error));
    EXPECT_EQ(a.fingerprint, b.fingerprint);
    EXPECT_NE(a.fingerprint, c.fingerprint);
}

TEST(BrokerSettings, SchemesHostsPortsAndLists) {
    struct Case {
        std::vector<std::string> urls;
        bool ok;
        std::string brokers;
    };
    // A missing port becomes 1883, for each address of a list on its own. Ports 0 and 65536 lie
    // just outside the usable range 1 to 65535, and an empty list is refused too.
    const Case cases[] = {
        {{"mqtt://127.0.0.1:1884"}, true, "127.0.0.1:1884"},
        {{"mqtt://broker.local"}, true, "broker.local:1883"},
        {{"mqtts://127.0.0.1"}, false, ""},  // TLS without --cafile
        {{"mqtt://127.0.0.1:1884", "mqtt://127.0.0.2"}, true, "127.0.0.1:1884, 127.0.0.2:1883"},
        {{"mqtt://127.0.0.1", "mqtts://127.0.0.2"}, false, ""},
        {{"http://127.0.0.1:1883"}, false, ""},
        {{"mqtt://:1883"}, false, ""},
        {{"mqtt://127.0.0.1:0"}, false, ""},
        {{"mqtt://127.0.0.1:65536"}, false, ""},
        {{"mqtt://127.0.0.1:x"}, false, ""},
        {{}, false, ""},
    };
    for (const auto& c : cases) {
        BrokerSettings s;
        s.urls = c.urls;
        std::string error;
        // The empty list has no first address to print, hence the check before urls[0].
        EXPECT_EQ(CheckBrokerSettings(s, error), c.ok) << (c.urls.empty() ? "" : c.urls[0]) << ": " << error;
        if (c.ok) {
            EXPECT_EQ(s.Describe(), c.brokers);
        }
    }
}

TEST(Topics, CardsGatewaysAndClientsInBothNamings) {
    const Topics dotted{"fleet/north", TopicNames::Dotted};
    const Topics underscored{"fleet/north", TopicNames::Underscored};
    EXPECT_EQ(dotted.CardCommand("10.0.0.7"), "fleet/north/cards/10.0.0.7/command");
    EXPECT_EQ(underscored.CardCommand("10.0.0.7"), "fleet/north/cards/10_0_0_7/command");
    EXPECT_EQ(underscored.CardResult("10.0.0.7", "g1"), "fleet/north/cards/10_0_0_7/result/g1");
    struct Case {
        const Topics* topics;
        std::string topic;
        bool ok;
        const char* kind;
        const char* name;
        const char* leaf;
        const char* by;
    };
    // Parse undoes the naming, so the name is the dotted address either way, and the underscored
    // naming refuses a dotted one. A card's result must end with the gateway's name, while a
    // client's has none. "fleet/northern" begins with the same letters as the prefix, so whole
    // levels must match, not just the leading text.
    const Case cases[] = {
        {&dotted, "fleet/north/cards/10.0.0.7/command", true, "cards", "10.0.0.7", "command", ""},
        {&underscored, "fleet/north/cards/10_0_0_7/online/g1", true, "cards", "10.0.0.7", "online", "g1"},
        {&underscored, "fleet/north/cards/10.0.0.7/command", false, "", "", "", ""},
        {&dotted, "fleet/north/gateways/g1/online", true, "gateways", "g1", "online", ""},
        {&dotted, "fleet/north/clients/c1/result", true, "clients", "c1", "result", ""},
        {&dotted, "fleet/north/cards/10.0.0.7/result", false, "", "", "", ""},  // whose?
        {&dotted, "fleet/north/cards//command", false, "", "", "", ""},
        {&dotted, "fleet/north/cards/10/0/0/7/command", false, "", "", "", ""},
        {&dotted, "tavex/cards/10.0.0.7/command", false, "", "", "", ""},
        {&dotted, "fleet/northern/cards/10.0.0.7/command", false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        const auto parts = c.topics->Parse(c.topic);
        // Must hold before parts is dereferenced below.
        ASSERT_EQ(parts.has_value(), c.ok) << c.topic;
        if (!c.ok) continue;
        EXPECT_EQ(parts->kind, c.kind) << c.topic;
        EXPECT_EQ(parts->name, c.name) << c.topic;
        EXPECT_EQ(parts->leaf, c.leaf) << c.topic;
        EXPECT_EQ(parts->by, c.by) << c.topic;
    }
}

TEST(CommandJournal, ByCardClientAndIdUpToItsCapacity) {
    CommandJournal journal(3);
    Result result;
    // Begin both asks and records: the first call enters the command, so the same call right after
    // finds it running.
    EXPECT_EQ(journal.Begin("c1", "app", "x", 1, result), CommandJournal::Seen::New);
    EXPECT_EQ(journal.Begin("c1", "app", "x", 1, result), CommandJournal::Seen::Running);
    // The refused reuse leaves the first entry as it was, which is why fingerprint 1 is still
    // found done further down.
    EXPECT_EQ(journal.Begin("c1", "app", "x", 2, result), CommandJournal::Seen::Reused);  // another command
    EXPECT_EQ(journal.Begin("c1", "other", "x", 2, result), CommandJournal::Seen::New);   // another client
    EXPECT_EQ(journal.Begin("c2", "app", "x", 1, result), CommandJournal::Seen::New);     // another card
    journal.Finish("c1", "app", "x", {{"result", 0}});
    // Begin hands back the stored result with Done, so a repeat can be answered without running
    // the command again.
    EXPECT_EQ(journal.Begin("c1", "app", "x", 1, result), CommandJournal::Seen::Done);
    EXPECT_EQ(result["result"], 0);
    journal.Forget("c2", "app", "x");  // not carried out after all: runs when sent again
    EXPECT_EQ(journal.Begin("c2", "app", "x", 1, result), CommandJournal::Seen::New);
    // What an earlier holder did: done with its result, or cut short (null).
    journal.Learn("c3", "app", "y", 5, nullptr);
    // A learned entry counts as done although Begin never entered it here.
    EXPECT_EQ(journal.Begin("c3", "app", "y", 5, result), CommandJournal::Seen::Done);
    // Finished and cut short both answer Done; only the null tells them apart.
    EXPECT_TRUE(result.is_null());
    EXPECT_EQ(journal.Begin("c9", "app", "z", 1, result), CommandJournal::Seen::New);  // the oldest are gone
    // Five different keys have been entered with room for three, so this finished command is no
    // longer known and would run again. The capacity therefore limits how long repeats are
    // recognised.
    EXPECT_EQ(journal.Begin("c1", "app", "x", 1, result), CommandJournal::Seen::New);
}

}  // namespace
}  // namespace tavexgw
