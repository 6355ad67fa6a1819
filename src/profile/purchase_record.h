#pragma once
// The purchases the profile has credited, by the store's transaction identifier, in
// "Purchases.gd" beside the other save files. It is written in the same change of the
// files as the gems a purchase brings, so a purchase the store delivers again (after a
// crash, after a restart) is recognised and never credited twice.
//
// Format: the line "treadstorm purchases 1", then one transaction identifier per line
// (printable characters without spaces, at most 200 of them).
#include <string>
#include <string_view>
#include <vector>

#include "profile/save_codec.h"

namespace ts {

struct PurchaseRecord {
  std::vector<std::string> credited;  // transaction identifiers, in the order credited
  bool Has(const std::string& transactionId) const;
};

/// Whether a transaction identifier can be kept in the record.
bool IsValidTransactionId(std::string_view id);
Decoded<PurchaseRecord> DecodePurchases(std::string_view bytes);
Encoded EncodePurchases(const PurchaseRecord& r);

}  // namespace ts
