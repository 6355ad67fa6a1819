#pragma once
// A fingerprint of the world (names, active flags, poses of every scene object, game time
// and the random state) for determinism checks: the same seed and inputs must give the
// same hash on every run.
#include <cstdint>
#include <string>

namespace ts {

class Engine;

uint64_t WorldHash(const Engine& engine);
std::string HashHex(uint64_t h);

}  // namespace ts
