// SPDX-License-Identifier: Apache-2.0
// What travels on the topics: commands in JSON and the words they stand for, broker
// addresses, topic names.
#include <gtest/gtest.h>

#include "broker_settings.h"
#include "command_journal.h"
#include "command_message.h"
#include "topics.h"

namespace tavexgw {
namespace {

using Words = std::vector<std::string>;

TEST(CommandMessage, JsonBecomesTheWordsOfTheSubcommand) {
    struct Case {
        const char* json;
        const char* id;
        const char* command;
        Words words;
    };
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
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.json << ": " << error;
    }
}

TEST(CommandMessage, AClientsWordsComeBackUnchangedThroughJson) {
    const nlohmann::json made = MakeCommandMessage("id1", "text", {{"width", "192"}, {"fast", ""}},
                                                   {{"width", true}, {"fast", false}}, {"Hello", "--not-an-option"});
    CommandMessage m;
    std::string error;
    ASSERT_TRUE(ReadCommandMessage(made.dump(), m, error)) << error;
    EXPECT_EQ(m.words, (Words{"--fast", "--width=192", "--", "Hello", "--not-an-option"}));
}

TEST(BrokerUrl, SchemesHostsAndPorts) {
    struct Case {
        const char* url;
        bool ok;
        bool tls;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"mqtt://127.0.0.1:1884", true, false, "127.0.0.1", 1884},
        {"mqtt://broker.local", true, false, "broker.local", 1883},
        {"mqtts://127.0.0.1", true, true, "127.0.0.1", 8883},
        {"mqtts://127.0.0.1:8884/", true, true, "127.0.0.1", 8884},
        {"http://127.0.0.1:1883", false, false, "", 0},
        {"mqtt://:1883", false, false, "", 0},
        {"mqtt://127.0.0.1:0", false, false, "", 0},
        {"mqtt://127.0.0.1:65536", false, false, "", 0},
        {"mqtt://127.0.0.1:x", false, false, "", 0},
    };
    for (const auto& c : cases) {
        BrokerSettings s;
        std::string error;
        EXPECT_EQ(ParseBrokerUrl(c.url, s, error), c.ok) << c.url << ": " << error;
        if (!c.ok) continue;
        EXPECT_EQ(s.tls, c.tls) << c.url;
        EXPECT_EQ(s.host, c.host) << c.url;
        EXPECT_EQ(s.port, c.port) << c.url;
    }
}

TEST(Topics, NamesAreFoundOnlyInTopicsOfTheirShape) {
    const Topics t{"fleet/north"};
    EXPECT_EQ(t.NameIn(t.CardCommand("10.0.0.7"), "cards", "command"), "10.0.0.7");
    EXPECT_EQ(t.NameIn(t.GatewayOnline("g1"), "gateways", "online"), "g1");
    EXPECT_EQ(t.NameIn(t.CardCommand("10.0.0.7"), "cards", "result"), "");
    EXPECT_EQ(t.NameIn("fleet/north/cards//command", "cards", "command"), "");
    EXPECT_EQ(t.NameIn("fleet/north/cards/a/b/command", "cards", "command"), "");
    EXPECT_EQ(t.NameIn("tavex/cards/10.0.0.7/command", "cards", "command"), "");
}

TEST(CommandJournal, RememberedByCardAndIdUpToItsCapacity) {
    CommandJournal journal(2);
    std::string result;
    EXPECT_EQ(journal.Begin("c1", "x", result), CommandJournal::Seen::New);
    EXPECT_EQ(journal.Begin("c1", "x", result), CommandJournal::Seen::Running);
    EXPECT_EQ(journal.Begin("c2", "x", result), CommandJournal::Seen::New);  // the same id for another card
    journal.Finish("c1", "x", "{\"result\":0}");
    EXPECT_EQ(journal.Begin("c1", "x", result), CommandJournal::Seen::Done);
    EXPECT_EQ(result, "{\"result\":0}");
    EXPECT_EQ(journal.Begin("c3", "y", result), CommandJournal::Seen::New);  // pushes c1/x out
    EXPECT_EQ(journal.Begin("c1", "x", result), CommandJournal::Seen::New);
}

}  // namespace
}  // namespace tavexgw
