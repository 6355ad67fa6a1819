// libFuzzer target for the save-file reader. Every input must decode or fail with an
// error; whatever decodes must encode and decode again to the same record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "profile/save_codec.h"

namespace {

template <class T>
void Check(std::string_view in, ts::Decoded<T> (*decode)(std::string_view), ts::Encoded (*encode)(const T&)) {
  ts::Decoded<T> d = decode(in);
  if (!d.ok()) {
    if (d.error.message.empty()) std::abort();
    return;
  }
  ts::Encoded e = encode(*d.value);
  if (!e.ok()) std::abort();  // the reader only lets valid UTF-8 through
  ts::Decoded<T> again = decode(e.bytes);
  if (!again.ok() || !(*again.value == *d.value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  ts::nrbf::Parse(in);
  Check(in, ts::DecodeInventory, ts::EncodeInventory);
  Check(in, ts::DecodeGarage, ts::EncodeGarage);
  Check(in, ts::DecodeGameProgress, ts::EncodeGameProgress);
  return 0;
}
