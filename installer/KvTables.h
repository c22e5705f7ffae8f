#pragma once
// KvTables: the installer's three fixed tables (driver packages, files and
// registry keys to delete). Each has a fixed number of fixed-size slots; a
// slot whose text is empty (or, for keys, whose root is none) is skipped, so
// entries can be added to the tables without touching the code that uses
// them. File entries are relative to the system root.
//
// Plain data, owned by whoever holds it; the product's tables are one
// read-only global. Thread safety: none needed (read-only).

#include <cstddef>

#include "installer/KvSystem.h"

struct KvRegistryEntry {
  static constexpr std::size_t kChars = 512;
  KvRootKey root;
  wchar_t sub_key[kChars];
};

struct KvTables {
  static constexpr std::size_t kPackageSlots = 4;
  static constexpr std::size_t kPackageChars = 32;
  static constexpr std::size_t kFileSlots = 10;
  static constexpr std::size_t kFileChars = 260;
  static constexpr std::size_t kKeySlots = 10;

  wchar_t packages[kPackageSlots][kPackageChars];
  wchar_t files[kFileSlots][kFileChars];
  KvRegistryEntry keys[kKeySlots];
};

// The product's tables: "korvankq5.inf"; "system32\kvikq5.dll";
// HKEY_CURRENT_USER "Software\Korvan Zazarod\KvViewKQ5"; the rest empty.
const KvTables& kv_product_tables();
