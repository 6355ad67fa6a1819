#include "profile/save_json.h"

#include <unordered_set>

#include "content/json_reader.h"

namespace ts {
namespace {

OrderedJson Str(const NullableString& s) { return s ? OrderedJson(*s) : OrderedJson(nullptr); }

class Reader {
 public:
  explicit Reader(const std::string& file) : file_(file) {}

  [[noreturn]] void Fail(const std::string& path, const std::string& expected) const {
    throw ContentError(file_, path.empty() ? "/" : path, expected);
  }
  static std::string Kind(const OrderedJson& j) { return j.type_name(); }

  void Object(const OrderedJson& j, const std::string& path, std::initializer_list<const char*> fields) const {
    if (!j.is_object()) Fail(path, "an object, found " + Kind(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* f : fields) known |= it.key() == f;
      if (!known) Fail(path + "/" + it.key(), "no such field (known: " + Join(fields) + ")");
    }
    for (const char* f : fields)
      if (!j.contains(f)) Fail(path + "/" + f, "the field " + std::string(f));
  }
  static std::string Join(std::initializer_list<const char*> fields) {
    std::string s;
    for (const char* f : fields) s += (s.empty() ? "" : ", ") + std::string(f);
    return s;
  }

  int32_t Int(const OrderedJson& j, const std::string& path) const {
    if (j.is_number_integer()) {
      if (j.is_number_unsigned()) {
        auto u = j.get<uint64_t>();
        if (u <= static_cast<uint64_t>(INT32_MAX)) return static_cast<int32_t>(u);
      } else {
        auto v = j.get<int64_t>();
        if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<int32_t>(v);
      }
      Fail(path, "an integer in the int32 range, found " + j.dump());
    }
    Fail(path, "an integer, found " + (j.is_number() ? j.dump() : Kind(j)));
  }

  NullableString Str(const OrderedJson& j, const std::string& path) const {
    if (j.is_null()) return std::nullopt;
    if (!j.is_string()) Fail(path, "a string or null, found " + Kind(j));
    return j.get<std::string>();
  }

  template <class T, class Fn>
  RecordList<T> List(const OrderedJson& j, const std::string& path, Fn fn) const {
    if (j.is_null()) return std::nullopt;
    if (!j.is_array()) Fail(path, "an array or null, found " + Kind(j));
    std::vector<Box<T>> out;
    for (size_t i = 0; i < j.size(); ++i) {
      const OrderedJson& e = j[i];
      std::string ep = path + "/" + std::to_string(i);
      if (e.is_null()) out.emplace_back();
      else out.push_back(MakeBox(fn(e, ep)));
    }
    return out;
  }

 private:
  std::string file_;
};

}  // namespace

OrderedJson ToJson(const InventoryData& v) {
  OrderedJson j;
  j["gold"] = v.gold;
  j["gems"] = v.gems;
  if (v.cards) {
    OrderedJson cards = OrderedJson::object();
    for (const auto& [k, c] : v.cards->entries()) cards[k] = c;
    j["cards"] = cards;
  } else {
    j["cards"] = nullptr;
  }
  if (v.chests) {
    OrderedJson arr = OrderedJson::array();
    for (const auto& c : *v.chests)
      arr.push_back(c ? OrderedJson{{"name", Str(c->name)}, {"count", c->count}, {"level", c->level}} : OrderedJson(nullptr));
    j["chests"] = arr;
  } else {
    j["chests"] = nullptr;
  }
  j["boosters"] = nullptr;
  return j;
}

OrderedJson ToJson(const GarageData& v) {
  OrderedJson j;
  if (v.tanks) {
    OrderedJson arr = OrderedJson::array();
    for (const auto& t : *v.tanks)
      arr.push_back(t ? OrderedJson{{"id", Str(t->id)}, {"level", t->level}, {"countCards", t->countCards}} : OrderedJson(nullptr));
    j["tanks"] = arr;
  } else {
    j["tanks"] = nullptr;
  }
  j["selectedGarageTankId"] = Str(v.selectedGarageTankId);
  j["selectedPlayTankId"] = Str(v.selectedPlayTankId);
  return j;
}

OrderedJson ToJson(const GameProgressData& v) {
  return OrderedJson{{"countCompleteLevels", v.countCompleteLevels}, {"currentLevel", v.currentLevel}};
}

std::string SaveRecordsToJson(const SaveRecords& r) {
  OrderedJson j;
  j["inventory"] = r.inventory ? ToJson(*r.inventory) : OrderedJson(nullptr);
  j["garage"] = r.garage ? ToJson(*r.garage) : OrderedJson(nullptr);
  j["progress"] = r.progress ? ToJson(*r.progress) : OrderedJson(nullptr);
  return j.dump(2);
}

OrderedJson ParseOrderedJson(const std::string& text, const std::string& displayName) {
  // Duplicate keys would silently drop a value: refuse them.
  std::string dupPath;
  std::vector<std::unordered_set<std::string>> keys;
  std::vector<std::string> lastKey;
  auto cb = [&](int /*depth*/, OrderedJson::parse_event_t ev, OrderedJson& parsed) {
    switch (ev) {
      case OrderedJson::parse_event_t::object_start: keys.emplace_back(); break;
      case OrderedJson::parse_event_t::object_end: keys.pop_back(); break;
      case OrderedJson::parse_event_t::key: {
        auto k = parsed.get<std::string>();
        if (!keys.empty() && !keys.back().insert(k).second && dupPath.empty()) dupPath = "/" + EscapePointer(k);
        break;
      }
      default: break;
    }
    return true;
  };
  OrderedJson j;
  try {
    j = OrderedJson::parse(text, cb);
  } catch (const nlohmann::json::parse_error& e) {
    throw ContentError(displayName, "", std::string("valid JSON: ") + e.what());
  }
  if (!dupPath.empty()) throw ContentError(displayName, dupPath, "each key once in its object");
  return j;
}

InventoryData InventoryFromJson(const OrderedJson& j, const std::string& file, const std::string& path) {
  Reader r(file);
  r.Object(j, path, {"gold", "gems", "cards", "chests", "boosters"});
  InventoryData d;
  d.gold = r.Int(j["gold"], path + "/gold");
  d.gems = r.Int(j["gems"], path + "/gems");
  const OrderedJson& cards = j["cards"];
  if (cards.is_null()) {
    d.cards.reset();
  } else {
    if (!cards.is_object()) r.Fail(path + "/cards", "an object of tank id -> count, or null");
    for (auto it = cards.begin(); it != cards.end(); ++it)
      d.cards->Set(it.key(), r.Int(it.value(), path + "/cards/" + EscapePointer(it.key())));
  }
  d.chests = r.List<ChestData>(j["chests"], path + "/chests", [&r](const OrderedJson& e, const std::string& p) {
    r.Object(e, p, {"name", "count", "level"});
    ChestData c;
    c.name = r.Str(e["name"], p + "/name");
    c.count = r.Int(e["count"], p + "/count");
    c.level = r.Int(e["level"], p + "/level");
    return c;
  });
  if (!j["boosters"].is_null()) r.Fail(path + "/boosters", "null (boosters are never stored)");
  return d;
}

GarageData GarageFromJson(const OrderedJson& j, const std::string& file, const std::string& path) {
  Reader r(file);
  r.Object(j, path, {"tanks", "selectedGarageTankId", "selectedPlayTankId"});
  GarageData d;
  d.tanks = r.List<TankSavedData>(j["tanks"], path + "/tanks", [&r](const OrderedJson& e, const std::string& p) {
    r.Object(e, p, {"id", "level", "countCards"});
    TankSavedData t;
    t.id = r.Str(e["id"], p + "/id");
    t.level = r.Int(e["level"], p + "/level");
    t.countCards = r.Int(e["countCards"], p + "/countCards");
    return t;
  });
  d.selectedGarageTankId = r.Str(j["selectedGarageTankId"], path + "/selectedGarageTankId");
  d.selectedPlayTankId = r.Str(j["selectedPlayTankId"], path + "/selectedPlayTankId");
  return d;
}

GameProgressData GameProgressFromJson(const OrderedJson& j, const std::string& file, const std::string& path) {
  Reader r(file);
  r.Object(j, path, {"countCompleteLevels", "currentLevel"});
  GameProgressData d;
  d.countCompleteLevels = r.Int(j["countCompleteLevels"], path + "/countCompleteLevels");
  d.currentLevel = r.Int(j["currentLevel"], path + "/currentLevel");
  return d;
}

SaveRecords SaveRecordsFromJson(const std::string& text, const std::string& file) {
  OrderedJson j = ParseOrderedJson(text, file);
  Reader r(file);
  r.Object(j, "", {"inventory", "garage", "progress"});
  SaveRecords out;
  if (!j["inventory"].is_null()) out.inventory = InventoryFromJson(j["inventory"], file, "/inventory");
  if (!j["garage"].is_null()) out.garage = GarageFromJson(j["garage"], file, "/garage");
  if (!j["progress"].is_null()) out.progress = GameProgressFromJson(j["progress"], file, "/progress");
  return out;
}

}  // namespace ts
