#include "server_cards.h"

#include "transport/card_registry.h"

namespace tavexgw {

// Read from the registry until the library exports the list itself.
std::set<std::string> ServerCards() {
    std::set<std::string> cards;
    for (const auto& record : tavex::CardRegistry::Instance().Records()) {
        if (record->Active.load()) cards.insert(record->Ip);
    }
    return cards;
}

}  // namespace tavexgw
