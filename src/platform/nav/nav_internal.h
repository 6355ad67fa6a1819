#pragma once
// Shared between the navigation sources: the Recast bake and the cache file format.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/nav/nav_source.h"

namespace ts::nav {

/// Detour tile data for `source` (one tile). Empty with `error` set when the bake fails
/// or yields no walkable polygon.
std::vector<unsigned char> BakeTile(const NavMeshSource& source, const NavBakeSettings& settings, std::string& error);

/// The cache file: a header (magic, format and Detour versions, key, size, checksum)
/// followed by the tile data.
std::string EncodeCache(uint64_t key, const std::vector<unsigned char>& tile);
/// The tile data of a cache file made for `key`; empty with `problem` set ("damaged",
/// "stale", ...) otherwise.
std::vector<unsigned char> DecodeCache(std::string_view bytes, uint64_t key, std::string& problem);

uint64_t Fnv1a(const void* data, size_t size, uint64_t h = 1469598103934665603ull);

}  // namespace ts::nav
