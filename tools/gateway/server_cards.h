// SPDX-License-Identifier: Apache-2.0
// The cards connected to this process's card server, by IP text.
#pragma once

#include <set>
#include <string>

namespace tavexgw {

std::set<std::string> ServerCards();

}  // namespace tavexgw
