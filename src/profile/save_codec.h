#pragma once
// The save records <-> MS-NRBF bytes. What is written loads in the standard
// BinaryFormatter into classes of the same names and fields in the library
// `kSaveLibraryName`; what the standard BinaryFormatter writes for such classes loads
// here. Type names are compared without Version, Culture and PublicKeyToken.
#include <optional>
#include <string>
#include <string_view>

#include "profile/nrbf_reader.h"
#include "profile/save_records.h"

namespace ts {

/// The library record of the record classes.
inline constexpr std::string_view kSaveLibraryName = "Treadstorm, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

template <class T>
struct Decoded {
  std::optional<T> value;
  nrbf::Error error;  // meaningful when !value
  bool ok() const { return value.has_value(); }
};

Decoded<InventoryData> DecodeInventory(std::string_view bytes);
Decoded<GarageData> DecodeGarage(std::string_view bytes);
Decoded<GameProgressData> DecodeGameProgress(std::string_view bytes);

struct Encoded {
  std::string bytes;
  std::string error;  // empty on success (a string that is not valid UTF-8 is refused)
  bool ok() const { return error.empty(); }
};

Encoded EncodeInventory(const InventoryData& v);
Encoded EncodeGarage(const GarageData& v);
Encoded EncodeGameProgress(const GameProgressData& v);

}  // namespace ts
