/*
 * Packs a baked tile behind a fixed header and unpacks it only when the header agrees with the
 * caller's key and the bytes present. Decoding checks versions and key before length and checksum,
 * so an outdated cache is reported as stale without hashing its contents.
 */
#include <DetourNavMesh.h>

#include <cstring>

#include "platform/nav/nav_internal.h"

namespace ts::nav {
namespace {

constexpr char kMagic[8] = {'T', 'S', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr uint32_t kFormatVersion = 1;

struct Header {
  char magic[8];
  uint32_t formatVersion;
  uint32_t detourVersion;
  uint64_t key;
  uint64_t size;
  uint64_t checksum;
};
// 8 + 4 + 4 + 8 + 8 + 8 = 40, so there is no padding and the struct can be copied as raw bytes.
static_assert(sizeof(Header) == 40);

}  // namespace

std::string EncodeCache(uint64_t key, const std::vector<unsigned char>& tile) {
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.formatVersion = kFormatVersion;
  h.detourVersion = DT_NAVMESH_VERSION;
  h.key = key;
  h.size = tile.size();
  h.checksum = Fnv1a(tile.data(), tile.size());
  std::string out(sizeof h + tile.size(), '\0');
  std::memcpy(out.data(), &h, sizeof h);
  if (!tile.empty()) std::memcpy(out.data() + sizeof h, tile.data(), tile.size());
  return out;
}

std::vector<unsigned char> DecodeCache(std::string_view bytes, uint64_t key, std::string& problem) {
  Header h{};
  if (bytes.size() < sizeof h) {
    problem = "damaged (truncated header)";
    return {};
  }
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) {
    problem = "damaged (not a navmesh cache file)";
    return {};
  }
  if (h.formatVersion != kFormatVersion || h.detourVersion != DT_NAVMESH_VERSION) {
    problem = "stale (written by another version)";
    return {};
  }
  if (h.key != key) {
    problem = "stale (made for other geometry or bake settings)";
    return {};
  }
  // The subtraction can't wrap, because shorter input was rejected above. Size 0 is refused
  // because an empty result means failure to the caller.
  if (h.size != bytes.size() - sizeof h || h.size == 0) {
    problem = "damaged (wrong length)";
    return {};
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + sizeof h);
  if (Fnv1a(data, h.size) != h.checksum) {
    problem = "damaged (checksum mismatch)";
    return {};
  }
  return std::vector<unsigned char>(data, data + h.size);
}

}  // namespace ts::nav
