// SPDX-License-Identifier: Apache-2.0
// The broker as operators run it: the example ACL with passwords, and TLS.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gateway/fleet.h"

namespace tavex::test {
namespace {

int RunToEnd(const std::vector<std::string>& argv, std::string* output = nullptr) {
    ChildProcess p(argv);
    const int status = p.WaitExit(60000);
    if (output != nullptr) *output = p.output();
    return status;
}

TEST(Security, WithTheExampleAclOnlyOperatorsCommandCards) {
    TempDir dir;
    const std::string passwords = dir.File("passwd", "");
    ASSERT_EQ(RunToEnd({TAVEX_MOSQUITTO_PASSWD_PATH, "-b", passwords, "gateway", "gateway-secret"}), 0);
    ASSERT_EQ(RunToEnd({TAVEX_MOSQUITTO_PASSWD_PATH, "-b", passwords, "operator", "operator-secret"}), 0);
    Broker broker(dir, "allow_anonymous false\npassword_file " + passwords + "\nacl_file " +
                           std::string(TAVEX_EXAMPLES_DIR) + "/mosquitto/tavex.acl\n");
    ASSERT_TRUE(broker.running()) << broker.output();
    const std::string gatewayPassword = dir.File("gateway.pw", "gateway-secret\n");
    const std::string operatorPassword = dir.File("operator.pw", "operator-secret\n");
    GatewayProcess gateway("a", GatewayPort(0), {"--username", "gateway", "--password-file", gatewayPassword});
    ASSERT_TRUE(gateway.WaitReady()) << gateway.process().output() << broker.output();
    auto card = DialingCard(0, {GatewayPort(0)});
    ASSERT_TRUE(gateway.process().WaitFor("card " + CardIp(0) + " connected")) << gateway.process().output();

    struct Case {
        const char* who;
        std::vector<std::string> credentials;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"anonymous", {}, 69, "refused the connection: Connection Refused: not authorised"},
        {"wrong password", {"--username", "operator", "--password-file", gatewayPassword}, 69,
         "refused the connection"},
        {"a gateway's account", {"--username", "gateway", "--password-file", gatewayPassword}, 69, "no result"},
        {"operator", {"--username", "operator", "--password-file", operatorPassword}, 0, ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {TAVEX_MQTT_PATH, "--broker", BrokerUrl(), "--wait", "3000"};
        argv.insert(argv.end(), c.credentials.begin(), c.credentials.end());
        argv.insert(argv.end(), {"--card", CardIp(0), "play"});
        std::string output;
        EXPECT_EQ(RunToEnd(argv, &output), c.status) << c.who << ": " << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << c.who << ": " << output;
    }
    // Only the operator's command reached the card.
    EXPECT_EQ(CardFrames(*card).size(), 1u);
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
    const Case cases[] = {
        {"signed by the trusted authority, for this address", "broker", "ca", true},
        {"signed by an authority the gateway does not trust", "broker", "other-ca", false},
        {"signed by the trusted authority, for another name", "wrong-name", "ca", false},
    };
    const std::string tlsUrl = "mqtts://" + FleetHost() + ":" + std::to_string(BrokerPort());
    for (const auto& c : cases) {
        const std::string d = dir.path() + "/";
        Broker broker(dir, "allow_anonymous true\ncafile " + d + "ca.crt\ncertfile " + d + c.brokerCert +
                               ".crt\nkeyfile " + d + c.brokerCert + ".key\n");
        ASSERT_TRUE(broker.running()) << broker.output();
        ChildProcess gateway({TAVEX_GATEWAY_PATH, "--broker", tlsUrl, "--id", "tls", "--server-port",
                              std::to_string(GatewayPort(0)), "--cafile", d + c.trusted + ".crt"});
        if (c.accepted) {
            EXPECT_TRUE(gateway.WaitFor(": ready", 15000)) << c.what << ": " << gateway.output();
            EXPECT_EQ(gateway.Stop(SIGTERM), 0) << c.what;
        } else {
            EXPECT_EQ(gateway.WaitExit(30000), 69) << c.what << ": " << gateway.output();
            EXPECT_NE(gateway.output().find("refused the broker at " + FleetHost() + ":" + std::to_string(BrokerPort()) +
                                            ": its certificate did not pass the TLS check ("),
                      std::string::npos)
                << c.what << ": " << gateway.output();
        }
        broker.Stop();
    }
}

}  // namespace
}  // namespace tavex::test
