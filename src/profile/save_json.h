#pragma once
// The save records as JSON, for `treadstorm save show` / `save write` and for the
// authored new-player start. Field names are the records' own; the card map is an object
// in map order; lists are arrays; absent references are null. Reading keeps the order of
// object members (so the card order survives) and refuses duplicate keys, unknown keys,
// missing fields and integers outside int32, with a ContentError naming the JSON path.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "content/json_reader.h"
#include "profile/nrbf_reader.h"
#include "profile/save_records.h"

namespace ts {

using OrderedJson = nlohmann::ordered_json;

/// Caps checked while the text is read (before any record is built): nothing past them
/// could be stored in a save file anyway.
struct SaveJsonLimits {
  static constexpr size_t kMaxInputBytes = 64u << 20;
  static constexpr size_t kMaxDepth = 32;
  static constexpr size_t kMaxValues = nrbf::Limits::kMaxValueSlots;
  static constexpr size_t kMaxStringBytes = nrbf::Limits::kMaxStringBytes;
};

struct SaveRecords {
  std::optional<InventoryData> inventory;  // nullopt: no file
  std::optional<GarageData> garage;
  std::optional<GameProgressData> progress;
  bool operator==(const SaveRecords&) const = default;
};

OrderedJson ToJson(const InventoryData& v);
OrderedJson ToJson(const GarageData& v);
OrderedJson ToJson(const GameProgressData& v);
/// {"inventory": ..., "garage": ..., "progress": ...}, indented by two spaces.
std::string SaveRecordsToJson(const SaveRecords& r);

/// Parses text within SaveJsonLimits; `displayName` names the source in errors.
OrderedJson ParseOrderedJson(const std::string& text, const std::string& displayName);
/// Each throws ContentError(displayName, path, expectation).
InventoryData InventoryFromJson(const OrderedJson& j, const std::string& displayName, const std::string& path);
GarageData GarageFromJson(const OrderedJson& j, const std::string& displayName, const std::string& path);
GameProgressData GameProgressFromJson(const OrderedJson& j, const std::string& displayName, const std::string& path);
/// The three-record object; a null record means "no file".
SaveRecords SaveRecordsFromJson(const std::string& text, const std::string& displayName);

}  // namespace ts
