// SPDX-License-Identifier: Apache-2.0
#include "cardsim/panel/panel_options.h"

#include <arpa/inet.h>

#include <cstdlib>

namespace cardsim::panel {
namespace {

// The six-digit limit keeps atoi inside an int; signs, blanks and empty text fail. The value is
// written even when it is out of range.
bool Whole(const std::string& text, int low, int high, int& value) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    value = std::atoi(text.c_str());
    return value >= low && value <= high;
}

}  // namespace

int ParsePanelOption(int argc, char** argv, int& i, PanelOptions& o, std::string& error) {
    const std::string arg = argv[i];
    static const char* const kNames[] = {"--panel",      "--colour", "--panel-scale", "--panel-png",
                                         "--panel-json", "--http",   "--panel-font"};
    bool known = false;
    for (const char* name : kNames) known = known || arg == name;
    if (!known) return 0;
    if (i + 1 >= argc) {
        error = arg + " needs a value";
        return -1;
    }
    const std::string v = argv[++i];
    if (arg == "--panel") {
        const std::size_t x = v.find('x');
        int w = 0, h = 0;
        if (x == std::string::npos || !Whole(v.substr(0, x), 1, 4096, w) || !Whole(v.substr(x + 1), 1, 4096, h)) {
            error = "--panel " + v + " is not WIDTHxHEIGHT (1 to 4096 each)";
            return -1;
        }
        o.config.width = w;
        o.config.height = h;
    } else if (arg == "--colour") {
        o.config.colourMode = v == "single" ? 0 : v == "double" ? 1 : v == "full" ? 2 : -1;
        if (o.config.colourMode < 0) {
            error = "--colour " + v + " is not single, double or full";
            return -1;
        }
    } else if (arg == "--panel-scale") {
        if (!Whole(v, 1, 32, o.scale)) {
            error = "--panel-scale " + v + " is not a number from 1 to 32";
            return -1;
        }
    } else if (arg == "--panel-png") {
        o.pngPath = v;
    } else if (arg == "--panel-json") {
        o.jsonPath = v;
    } else if (arg == "--panel-font") {
        o.fontPath = v;
    } else {  // --http
        const std::size_t colon = v.rfind(':');
        in_addr address{};
        int port = 0;
        if (colon == std::string::npos || inet_pton(AF_INET, v.substr(0, colon).c_str(), &address) != 1 ||
            !Whole(v.substr(colon + 1), 1, 65535, port)) {
            error = "--http " + v + " is not IPv4:PORT";
            return -1;
        }
        o.http = v;
        o.httpHost = v.substr(0, colon);
        o.httpPort = port;
    }
    return 1;
}

}  // namespace cardsim::panel
