// libFuzzer target for the save JSON reader (what `save write` reads). Every input must
// be read or refused with a ContentError; whatever is read must encode to files that
// load back as the same records (the writer refuses what the reader would refuse), and
// its JSON text must read back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "profile/save_codec.h"
#include "profile/save_json.h"

namespace {

template <class T>
void RoundTrip(const std::optional<T>& v, ts::Encoded (*encode)(const T&), ts::Decoded<T> (*decode)(std::string_view)) {
  if (!v) return;
  ts::Encoded e = encode(*v);
  if (!e.ok()) {
    if (!e.bytes.empty()) std::abort();  // refused, yet bytes to write
    return;
  }
  ts::Decoded<T> back = decode(e.bytes);
  if (!back.ok() || !(*back.value == *v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  ts::SaveRecords r;
  try {
    r = ts::SaveRecordsFromJson(text, "<fuzz>");
  } catch (const ts::ContentError& e) {
    if (e.expected().empty()) std::abort();
    return 0;
  }
  RoundTrip(r.inventory, ts::EncodeInventory, ts::DecodeInventory);
  RoundTrip(r.garage, ts::EncodeGarage, ts::DecodeGarage);
  RoundTrip(r.progress, ts::EncodeGameProgress, ts::DecodeGameProgress);
  // What `save show` prints for these records reads back as the same records.
  ts::SaveRecords again = ts::SaveRecordsFromJson(ts::SaveRecordsToJson(r), "<fuzz again>");
  if (!(again == r)) std::abort();
  return 0;
}
