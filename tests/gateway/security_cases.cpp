// SPDX-License-Identifier: Apache-2.0
// The broker as operators run it: the example ACL with passwords, and TLS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "gateway/fleet.h"

namespace tavex::test {
namespace {

// Waits up to 60 seconds for the program to end and gives back its exit status. The output is
// taken after that wait and only if the caller passes a string for it, so it can hold what the
// program wrote up to its end.
int RunToEnd(const std::vector<std::string>& argv, std::string* output = nullptr) {
    ChildProcess p(argv);
    const int status = p.WaitExit(60000);
    if (output != nullptr) *output = p.output();
    return status;
}

// A broker with the example configuration's accounts: gateways north and south, an operator.
struct AclBroker {
    // The order matters: mosquitto_passwd without its create option needs a file that is already
    // there, so an empty one is made first, and the broker starts last, once every account is in
    // it. Problems here are reported with EXPECT, since gtest's fatal assertions cannot be used in
    // a constructor.
    explicit AclBroker(const TempDir& dir) {
        const std::string passwords = dir.File("passwd", "");
        for (const char* user : {"north", "south", "operator"}) {
            EXPECT_EQ(RunToEnd({TAVEX_MOSQUITTO_PASSWD_PATH, "-b", passwords, user, std::string(user) + "-secret"}), 0);
            // The client's own copy of the password, in plain text as one line. The broker's file
            // holds only a hash of it, so neither file can stand in for the other.
            passwordFiles[user] = dir.File(std::string(user) + ".pw", std::string(user) + "-secret\n");
        }
        broker = std::make_unique<Broker>(dir, "allow_anonymous false\npassword_file " + passwords + "\nacl_file " +
                                                   std::string(TAVEX_EXAMPLES_DIR) + "/mosquitto/tavex.acl\n");
    }
    // The login as command-line arguments, for programs the tests start; Settings() gives the same
    // account to clients that run inside the test. The user must be one of the three made above,
    // because looking up another name would add an entry with no path.
    std::vector<std::string> LogIn(const std::string& user) { return {"--username", user, "--password-file", passwordFiles[user]}; }
    tavexgw::BrokerSettings Settings(const std::string& user) {
        tavexgw::BrokerSettings s;
        s.username = user;
        s.passwordFile = passwordFiles[user];
        s.urls = {BrokerUrl()};
        std::string error;
        tavexgw::CheckBrokerSettings(s, error);
        return s;
    }
    std::map<std::string, std::string> passwordFiles;
    std::unique_ptr<Broker> broker;
};

TEST(Security, WithTheExampleAclOnlyOperatorsCommandCards) {
    TempDir dir;
    AclBroker acl(dir);
    ASSERT_TRUE(acl.broker->running()) << acl.broker->output();
    GatewayProcess gateway("north", GatewayPort(0), acl.LogIn("north"));
    ASSERT_TRUE(gateway.WaitReady()) << gateway.process().output() << acl.broker->output();
    auto card = DialingCard(0, {GatewayPort(0)});
    // The card has to be held by the gateway before any command goes out. Otherwise a missing
    // result could come from a card not yet connected and not from the ACL.
    ASSERT_TRUE(gateway.process().WaitFor("card " + CardIp(0) + " connected")) << gateway.process().output();

    struct Case {
        const char* who;
        std::vector<std::string> credentials;
        int status;
        const char* says;
    };
    // Three rows end with status 69, so the text tells them apart. The first two fail at login;
    // the second gives the operator's name with north's password. South logs in properly and its
    // command is then dropped by the ACL, which it notices only because no result comes back.
    const Case cases[] = {
        {"anonymous", {}, 69, "refused the connection"},
        {"wrong password", {"--username", "operator", "--password-file", acl.passwordFiles["north"]}, 69,
         "refused the connection"},
        {"a gateway's account", acl.LogIn("south"), 69, "no result"},
        {"operator", acl.LogIn("operator"), 0, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {TAVEX_MQTT_PATH, "--broker", BrokerUrl(), "--wait", "3000"};
        // The credentials go in ahead of the card and the command. The anonymous row adds nothing
        // here, so its client logs in with no name at all.
        argv.insert(argv.end(), c.credentials.begin(), c.credentials.end());
        argv.insert(argv.end(), {"--card", CardIp(0), "play"});
        std::string output;
        EXPECT_EQ(RunToEnd(argv, &output), c.status) << c.who << ": " << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.who << ": " << output;
    }
    // Only the operator's command reached the card.
    EXPECT_EQ(CardFrames(*card).size(), 1u);
}

TEST(Security, AGatewaysAccountCannotForgeResultsOrAnotherGatewaysPresence) {
    TempDir dir;
    AclBroker acl(dir);
    ASSERT_TRUE(acl.broker->running()) << acl.broker->output();
    // The watcher is connected before anything is forged, and as the operator, since it must be
    // able to see both the forgeries, if they got through, and south's own claim.
    Watcher watcher({"tavex/#"}, acl.Settings("operator"));
    std::string error;
    ASSERT_TRUE(watcher.Connect(error)) << error;
    auto southSettings = acl.Settings("south");
    southSettings.clientId = "forger";
    tavexgw::BrokerLink south(southSettings);
    ASSERT_TRUE(south.Connect(10000, error)) << error;
    const std::string card = CardIp(0);
    const nlohmann::json confirmed = {{"id", "x"}, {"gateway", "north"}, {"result", 0}, {"name", "confirmed"}};
    const nlohmann::json offline = {{"gateway", "north"}, {"online", false}};
    // Topics south must not write: north's results and claims on the card, north's own presence,
    // and the card's commands. The same payload goes to all of them, because the ACL judges the
    // topic and not the content.
    const std::string forged[] = {CardResult(card, "north"), Topic("cards", card, "result"),
                                  CardOnline(card, "north"), Topic("gateways", "north", "online"),
                                  Topic("cards", card, "command")};
    for (const auto& topic : forged) south.Publish(topic, confirmed.dump(), true);
    south.Publish(Topic("gateways", "north", "online"), offline.dump(), true);
    // Its own claim is allowed; it comes after the forgeries on the same connection.
    south.Publish(CardOnline(card, "south"), nlohmann::json{{"gateway", "south"}, {"online", false}}.dump(), true);
    // This must hold before the counts below mean anything. Had south's last message not arrived,
    // a count of zero could just mean that the forgeries were still on their way.
    ASSERT_FALSE(watcher.WaitFor(CardOnline(card, "south"), HeldBy("south", false)).is_null());
    for (const auto& topic : forged) EXPECT_EQ(watcher.Count(topic, [](const nlohmann::json&) { return true; }), 0) << topic;
    south.Disconnect();
}

TEST(Security, TheGatewayRefusesABrokerWhoseCertificateDoesNotMatch) {
    TempDir dir;
    ASSERT_EQ(RunToEnd({TAVEX_TEST_CERTS_SCRIPT, dir.path(), FleetHost()}), 0);
    struct Case {
        const char* what;
        const char* brokerCert;
        const char* trusted;
        bool accepted;
    };
    // The names are file stems in the temporary directory. In the second row the broker shows
    // broker.crt while the gateway trusts only other-ca.crt; in the third the authority is right,
    // but wrong-name.crt was issued for a different host.
    const Case cases[] = {
        {"signed by the trusted authority, for this address", "broker", "ca", true},
        {"signed by an authority the gateway does not trust", "broker", "other-ca", false},
        {"signed by the trusted authority, for another name", "wrong-name", "ca", false},
    };
    const std::string tlsUrl = "mqtts://" + FleetHost() + ":" + std::to_string(BrokerPort());
    for (const auto& c : cases) {
        const std::string d = dir.path() + "/";
        // Anonymous clients are let in, so the certificate check is the only thing that can keep
        // the gateway out.
        Broker broker(dir, "allow_anonymous true\ncafile " + d + "ca.crt\ncertfile " + d + c.brokerCert +
                               ".crt\nkeyfile " + d + c.brokerCert + ".key\n");
        ASSERT_TRUE(broker.running()) << broker.output();
        ChildProcess gateway({TAVEX_GATEWAY_PATH, "--broker", tlsUrl, "--id", "tls", "--server-port",
                              std::to_string(GatewayPort(0)), "--cafile", d + c.trusted + ".crt"});
        if (c.accepted) {
            EXPECT_TRUE(gateway.WaitFor(": ready", 15000)) << c.what << ": " << gateway.output();
            EXPECT_EQ(gateway.Stop(SIGTERM), 0) << c.what;
        } else {
            // A refused certificate must make the gateway exit by itself, with no signal sent. The
            // message is matched up to the opening bracket, so the detail after it may differ
            // between an unknown authority and a wrong name.
            EXPECT_EQ(gateway.WaitExit(30000), 69) << c.what << ": " << gateway.output();
            EXPECT_NE(gateway.output().find("refused the broker at " + FleetHost() + ":" + std::to_string(BrokerPort()) +
                                            ": its certificate did not pass the TLS check ("),
                      std::string::npos)
                << c.what << ": " << gateway.output();
        }
        // Every case connects to the same tlsUrl, so this broker has to be gone before the next
        // one takes over the port with another certificate.
        broker.Stop();
    }
}

}  // namespace
}  // namespace tavex::test
