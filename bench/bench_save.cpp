// Save-file cost with a large profile (50 tanks, 100 card entries, 20 chests): loading
// the three files (read and decode) and saving the inventory, as one economy operation
// does (encode and read back, write the new file beside the old, flush, rename it over,
// flush the folder, the old file becomes the backup), and all three files. A save happens
// inside a frame, so it should stay well under a millisecond.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <unistd.h>

#include "bench/bench.h"
#include "platform/cli/cli_numbers.h"
#include "platform/files.h"
#include "profile/save_codec.h"
#include "profile/save_slot.h"

namespace ts::bench {
namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <class Fn>
double TimeMs(Fn fn) {
  auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int BenchSave(const BenchArgs& args) {
  int iterations = 200;
  OptionReader().Integer("--iterations", iterations, 1, 100000000).Read(args.extra);

  InventoryData inv;
  inv.gold = 123456;
  inv.gems = 789;
  for (int i = 0; i < 100; ++i) inv.cards->Set("Tank" + std::to_string(i), i * 3);
  inv.chests.emplace();
  for (int i = 0; i < 20; ++i) inv.chests->push_back(MakeBox(ChestData{std::string("Drop"), 1 + i % 3, i}));
  GarageData gar;
  gar.tanks.emplace();
  for (int i = 0; i < 50; ++i) gar.tanks->push_back(MakeBox(TankSavedData{"Tank" + std::to_string(i), i % 12, 0}));
  gar.selectedGarageTankId = "Tank7";
  gar.selectedPlayTankId = "Tank7";
  GameProgressData pro{12, 13};

  namespace fs = std::filesystem;
  fs::path dir = args.dataDir.empty() ? fs::temp_directory_path() / ("treadstorm-bench-save-" + std::to_string(::getpid()))
                                      : fs::path(args.dataDir) / "bench-save";
  fs::create_directories(dir);
  auto valid = [](auto decode) { return [decode](std::string_view b) { return decode(b).ok(); }; };
  SaveSlot invSlot(dir / "Inventory.gd", valid(DecodeInventory));
  SaveSlot garSlot(dir / "Garage.gd", valid(DecodeGarage));
  SaveSlot proSlot(dir / "GameProgress.gd", valid(DecodeGameProgress));

  std::vector<double> save, saveAll, load, encode;
  size_t bytes = 0;
  bool ok = true;
  for (int it = 0; it < iterations; ++it) {
    inv.gold += 1;
    // What one economy operation costs: the inventory file.
    save.push_back(TimeMs([&] { ok &= bool(invSlot.Save(EncodeInventory(inv).bytes)); }));
    saveAll.push_back(TimeMs([&] {
      ok &= bool(invSlot.Save(EncodeInventory(inv).bytes));
      ok &= bool(garSlot.Save(EncodeGarage(gar).bytes));
      ok &= bool(proSlot.Save(EncodeGameProgress(pro).bytes));
    }));
    load.push_back(TimeMs([&] {
      ok &= invSlot.Load(DecodeInventory).has_value();
      ok &= garSlot.Load(DecodeGarage).has_value();
      ok &= proSlot.Load(DecodeGameProgress).has_value();
    }));
    std::string b;
    encode.push_back(TimeMs([&] { b = EncodeInventory(inv).bytes + EncodeGarage(gar).bytes; }));
    bytes = b.size();
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ok) {
    std::fprintf(stderr, "save: a save or load failed\n");
    return 1;
  }
  std::printf("save: %d iterations; 50 tanks, 100 card entries, 20 chests; inventory+garage %zu bytes\n", iterations, bytes);
  std::printf("save: medians; a save is encode, write beside, flush (fsync), rename, folder flush, backup rename of one file\n");
  std::printf("save: inventory save %.3f ms, all three files %.3f ms, encoding inventory+garage %.1f us\n", Median(save),
              Median(saveAll), Median(encode) * 1000);
  std::printf("RESULT save load_ms=%.3f save_ms=%.3f save_all_ms=%.3f encode_us=%.1f\n", Median(load), Median(save),
              Median(saveAll), Median(encode) * 1000);
  return 0;
}

}  // namespace ts::bench
