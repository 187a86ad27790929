// SPDX-License-Identifier: Apache-2.0
// The values each export argument may take, from tools/common/argument_ranges.json: the
// tools refuse anything outside them before a call, as the bindings do. Looked up at
// compile time, so a name that is not in the file does not compile.
#pragma once

#include <string_view>

namespace tavextools {

struct ArgumentRange {
    std::string_view exportName;
    std::string_view argument;
    int low;
    int high;
    bool hasAbsent;  // the export takes `absent` for "not given" (no tag, no prefix)
    int absent;
};

#include "argument_range_table.h"  // kArgumentRanges, written at configure time

// The range of one export's argument.
consteval ArgumentRange RangeOf(std::string_view exportName, std::string_view argument) {
    for (const ArgumentRange& r : kArgumentRanges) {
        if (r.exportName == exportName && r.argument == argument) return r;
    }
    throw "argument_ranges.json has no such export argument";
}

// The range an argument has in both forms of a command, `stem`_Net and `stem`_Com (or
// the one that exists); they must agree, since the tools check once for either line.
consteval ArgumentRange CommandRangeOf(std::string_view stem, std::string_view argument) {
    const ArgumentRange* found = nullptr;
    for (const ArgumentRange& r : kArgumentRanges) {
        const std::string_view e = r.exportName;
        const bool form = e.size() == stem.size() + 4 && e.substr(0, stem.size()) == stem &&
                          (e.substr(stem.size()) == "_Net" || e.substr(stem.size()) == "_Com");
        if (!form || r.argument != argument) continue;
        if (found != nullptr && (found->low != r.low || found->high != r.high || found->hasAbsent != r.hasAbsent ||
                                 found->absent != r.absent)) {
            throw "the _Net and _Com forms of this argument have different ranges";
        }
        found = &r;
    }
    if (found == nullptr) throw "argument_ranges.json has no such command argument";
    return *found;
}

}  // namespace tavextools
