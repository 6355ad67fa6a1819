/*
 * Folds the state of every object, then the game time and the random state, into one 64-bit FNV-1a
 * hash. The hash depends on order, so the objects must be visited in the same sequence for two
 * runs to compare equal.
 */
#include "platform/world_hash.h"

#include <cstdio>
#include <cstring>

#include "platform/engine.h"

namespace ts {
namespace {
struct Fnv {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  void F(float f) {
    if (f == 0) f = 0;  // -0 and +0 hash alike
    uint32_t u;
    std::memcpy(&u, &f, 4);
    // Takes the bytes as they lie in memory, so hashes compare only between machines of equal byte
    // order.
    Bytes(&u, 4);
  }
};
}  // namespace

uint64_t WorldHash(const Engine& engine) {
  Fnv f;
  for (GameObject* g : engine.AllObjects()) {
    f.Bytes(g->name.data(), g->name.size());
    bool a = g->activeInHierarchy();
    f.Bytes(&a, 1);
    Vector3 p = g->transform().position();
    Quaternion q = g->transform().rotation();
    f.F(p.x); f.F(p.y); f.F(p.z);
    f.F(q.x); f.F(q.y); f.F(q.z); f.F(q.w);
  }
  int64_t t = const_cast<Engine&>(engine).timeNs();
  f.Bytes(&t, sizeof t);
  uint64_t r = const_cast<Engine&>(engine).random().state();
  f.Bytes(&r, sizeof r);
  return f.h;
}

std::string HashHex(uint64_t h) {
  char buf[20];
  // Zero-padded to 16 digits, so the text has a fixed width.
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

}  // namespace ts
