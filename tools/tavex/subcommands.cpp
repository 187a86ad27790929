// SPDX-License-Identifier: Apache-2.0
#include "subcommand.h"

namespace tavexcli {

// Builds the subcommand table on the first call and returns that same list afterwards; the groups
// append in call order, which fixes the listing.
const std::vector<Subcommand>& Subcommands() {
    static const std::vector<Subcommand> all = [] {
        std::vector<Subcommand> list;
        AddDeviceCommands(list);
        AddTextCommands(list);
        AddBarScreenCommands(list);
        AddPictureCommands(list);
        AddServerCommands(list);
        AddPreviewCommand(list);
        return list;
    }();
    return all;
}

}  // namespace tavexcli
