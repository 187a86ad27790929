// SPDX-License-Identifier: Apache-2.0
// Operator texts arrive in the locale's encoding (UTF-8 nearly everywhere) and go to the
// card in GBK. A character GBK cannot carry is refused by name rather than sent as "?".
#pragma once

#include <string>

namespace tavexcli {

// Reads the locale once (setlocale(LC_CTYPE, "")); the "C" locale counts as UTF-8, since
// scripts run from cron often have no locale while their texts are UTF-8.
void UseLocaleEncoding();

// The text in GBK. Throws UsageError naming `what` and the first character that cannot
// be converted (as U+XXXX and itself), or the first byte that is not valid input.
std::string ToGbk(const std::string& text, const std::string& what);

}  // namespace tavexcli
