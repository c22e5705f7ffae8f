#include "installer/KvTables.h"

namespace {
const KvTables kProductTables = {
    {L"korvankq5.inf"},
    {L"system32\\kvikq5.dll"},
    {{KvRootKey::current_user, L"Software\\Korvan Zazarod\\KvViewKQ5"}},
};
}  // namespace

const KvTables& kv_product_tables() { return kProductTables; }
