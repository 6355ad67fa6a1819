/*
 * Converts the list of credited transaction ids to and from a line-based text. Both directions use
 * the same header and the same id test, so an id that would break the format is refused on writing
 * as well as on reading.
 */
#include "profile/purchase_record.h"

#include <algorithm>

namespace ts {

namespace {
// Compared in full on reading, so changing this text makes existing files undecodable.
constexpr std::string_view kHeader = "treadstorm purchases 1";
}

bool PurchaseRecord::Has(const std::string& transactionId) const {
  return std::find(credited.begin(), credited.end(), transactionId) != credited.end();
}

bool IsValidTransactionId(std::string_view id) {
  if (id.empty() || id.size() > 200) return false;
  // Refusing spaces and control characters keeps a newline out of an id, which would otherwise
  // split into two lines. Bytes above 126 fail too, whether char is signed or not.
  return std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 127; });
}

Decoded<PurchaseRecord> DecodePurchases(std::string_view bytes) {
  Decoded<PurchaseRecord> d;
  auto fail = [&](size_t offset, std::string message) {
    d.error.offset = offset;
    d.error.message = std::move(message);
    return d;
  };
  // Start of the next unread line; it moves forward only when a complete line was found.
  size_t pos = 0;
  auto line = [&](std::string_view& out) {
    if (pos >= bytes.size()) return false;
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) return false;  // every line ends: a cut file is damaged
    out = bytes.substr(pos, end - pos);
    pos = end + 1;
    return true;
  };
  std::string_view l;
  if (!line(l) || l != kHeader) return fail(0, "not a purchase record");
  PurchaseRecord r;
  while (pos < bytes.size()) {
    // Remembered before the read so that the error gives the start of the bad line.
    const size_t at = pos;
    if (!line(l)) return fail(at, "the last line is cut short");
    if (!IsValidTransactionId(l)) return fail(at, "a transaction identifier is not valid");
    r.credited.emplace_back(l);
  }
  d.value = std::move(r);
  return d;
}

Encoded EncodePurchases(const PurchaseRecord& r) {
  Encoded e;
  e.bytes = std::string(kHeader) + "\n";
  for (const std::string& id : r.credited) {
    if (!IsValidTransactionId(id)) {
      // The bytes written so far stay in the result, so a caller must look at the error before
      // using them.
      e.error = "transaction identifier '" + id + "' cannot be saved";
      return e;
    }
    e.bytes += id + "\n";
  }
  return e;
}

}  // namespace ts
