/*
 * Turns save records into indented JSON text and back, refusing input that does not match the
 * records exactly. Writing goes from SaveRecordsToJson through the ToJson overloads to a dump.
 * Reading goes the other way in two stages: ParseOrderedJson streams the text through
 * SaveJsonBuilder, which enforces size, depth and duplicate-key limits while the tree grows, and
 * then the FromJson functions use Reader to check fields and types. Both stages report failure as
 * a ContentError carrying the file name, a slash-separated path and what was expected. The field
 * names in ToJson and in the FromJson functions must stay in step, since Reader::Object refuses
 * both an unknown and a missing field.
 */
#include "profile/save_json.h"

#include <unordered_set>

#include "content/json_reader.h"

namespace ts {
namespace {

// An absent string becomes JSON null, so it stays distinct from an empty string when read back.
OrderedJson Str(const NullableString& s) { return s ? OrderedJson(*s) : OrderedJson(nullptr); }

// Typed access to a parsed tree. A mismatch throws through Fail, so callers use the returned
// values without testing them; `path` is only carried along for the message.
class Reader {
 public:
  explicit Reader(const std::string& file) : file_(file) {}

  [[noreturn]] void Fail(const std::string& path, const std::string& expected) const {
    throw ContentError(file_, path.empty() ? "/" : path, expected);
  }
  static std::string Kind(const OrderedJson& j) { return j.type_name(); }

  // Requires exactly the listed fields, in whatever order. Callers run it before indexing with
  // j["..."], because the const operator[] of nlohmann::json must not be given a key that is
  // absent.
  void Object(const OrderedJson& j, const std::string& path, std::initializer_list<const char*> fields) const {
    if (!j.is_object()) Fail(path, "an object, found " + Kind(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* f : fields) known |= it.key() == f;
      if (!known)
        Fail(path + "/" + it.key(), "no such field (known: " + Join(std::vector<std::string>(fields.begin(), fields.end())) + ")");
    }
    for (const char* f : fields)
      if (!j.contains(f)) Fail(path + "/" + f, "the field " + std::string(f));
  }
  // The parser stores non-negative integers as unsigned and negative ones as signed, so each kind
  // is compared in its own type before narrowing. 2147483647 passes; 2147483648 fails with the
  // range message; 3.0 is a floating-point value and fails as not an integer.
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
    // A null list and an empty list are different values: null gives nullopt, [] gives a list with
    // no elements.
    if (j.is_null()) return std::nullopt;
    if (!j.is_array()) Fail(path, "an array or null, found " + Kind(j));
    std::vector<Box<T>> out;
    for (size_t i = 0; i < j.size(); ++i) {
      const OrderedJson& e = j[i];
      std::string ep = path + "/" + std::to_string(i);
      // A null element keeps its place as an empty box, so later elements do not shift; `fn` is
      // therefore never called with null.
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
    // Appended directly: the keys of a card map are unique, and a lookup per key would make
    // a large map quadratic.
    OrderedJson cards = OrderedJson::object();
    // The cast reaches the vector that ordered_map derives from, whose emplace_back appends
    // without searching for the key first.
    auto& members = static_cast<std::vector<std::pair<const std::string, OrderedJson>>&>(cards.get_ref<OrderedJson::object_t&>());
    members.reserve(v.cards->size());
    for (const auto& [k, c] : v.cards->entries()) members.emplace_back(k, c);
    j["cards"] = cards;
  } else {
    j["cards"] = nullptr;
  }
  if (v.chests) {
    OrderedJson arr = OrderedJson::array();
    // Each braced pair starts with a string, which makes the initializer list an object rather
    // than an array. A null record is written as null to keep its position.
    for (const auto& c : *v.chests)
      arr.push_back(c ? OrderedJson{{"name", Str(c->name)}, {"count", c->count}, {"level", c->level}} : OrderedJson(nullptr));
    j["chests"] = arr;
  } else {
    j["chests"] = nullptr;
  }
  // Written even though it is constant: InventoryFromJson requires the field to be present and to
  // be null.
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

// A record that is absent is written as null, not left out, because SaveRecordsFromJson demands
// all three fields. dump throws a library exception if a string is not valid UTF-8.
std::string SaveRecordsToJson(const SaveRecords& r) {
  OrderedJson j;
  j["inventory"] = r.inventory ? ToJson(*r.inventory) : OrderedJson(nullptr);
  j["garage"] = r.garage ? ToJson(*r.garage) : OrderedJson(nullptr);
  j["progress"] = r.progress ? ToJson(*r.progress) : OrderedJson(nullptr);
  return j.dump(2);
}

namespace {

/// Builds the document while it is read, refusing on the spot what no save can hold: a
/// nesting deeper than the cap (the tree and its destruction would otherwise recurse
/// without bound), more values or a longer string than a save file can store, a number
/// out of the double range, and a key twice in one object (it would silently drop a
/// value). Members are appended in document order in constant time: the duplicate check
/// above is what keeps keys unique.
class SaveJsonBuilder {
 public:
  // Only a reference is kept, so `root` must outlive the builder.
  explicit SaveJsonBuilder(OrderedJson& root) : root_(root) {}

  // These callbacks are called by sax_parse; returning false from one stops the parse.
  bool null() { return Value(OrderedJson(nullptr)); }
  bool boolean(bool v) { return Value(OrderedJson(v)); }
  bool number_integer(int64_t v) { return Value(OrderedJson(v)); }
  bool number_unsigned(uint64_t v) { return Value(OrderedJson(v)); }
  bool number_float(double v, const std::string&) { return Value(OrderedJson(v)); }
  bool string(std::string& v) {
    if (!StringFits(v)) return false;
    return Value(OrderedJson(std::move(v)));
  }
  bool binary(OrderedJson::binary_t&) { return Fail(Path(), "no binary value"); }
  bool start_object(std::size_t) { return Open(OrderedJson::object()); }
  bool start_array(std::size_t) { return Open(OrderedJson::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& k) {
    Frame& f = stack_.back();
    // An over-long key is reported at its object, not quoted whole.
    if (!StringFits(k, true)) return false;
    if (!f.keys.insert(k).second) return Fail(Path() + "/" + EscapePointer(k), "each key once in its object");
    f.key = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    // 1e400 and the like arrive here as well (number overflow), not only syntax errors.
    return Fail("", std::string("valid JSON: ") + e.what());
  }

  const std::string& errorPath() const { return errorPath_; }
  const std::string& error() const { return error_; }

 private:
  // One open container. `node` points into its parent's storage, which stays valid because a
  // parent receives no further element until this child has been closed and its frame popped.
  struct Frame {
    OrderedJson* node;
    std::unordered_set<std::string> keys;  // objects only
    std::string key;                       // the member being read
    size_t index = 0;                      // arrays: the element being read
  };

  // Keeps the first error only. The constant false lets a callback fail and stop the parse in one
  // return statement.
  bool Fail(std::string path, std::string expected) {
    if (error_.empty()) {
      errorPath_ = std::move(path);
      error_ = std::move(expected);
    }
    return false;
  }

  /// Where the parser is; `frames` limits it to the outer containers (the path of the
  /// innermost one is that of the first frames - 1).
  std::string Path(size_t frames = SIZE_MAX) const {
    std::string p;
    for (size_t i = 0; i < stack_.size() && i < frames; ++i) {
      const Frame& f = stack_[i];
      // While "count" of the second chest is read inside {"chests":[{},{"count":1}]}, the frames
      // give "/chests", "/1" and "/count", joined to "/chests/1/count".
      p += f.node->is_object() ? "/" + EscapePointer(f.key) : "/" + std::to_string(f.index);
    }
    return p;
  }

  bool StringFits(const std::string& s, bool isKey = false) {
    if (s.size() <= SaveJsonLimits::kMaxStringBytes) return true;
    // For a key, the innermost frame still holds the previous member's name, so that frame is left
    // out and the path ends at the object itself.
    return Fail(isKey ? Path(stack_.size() - 1) : Path(), std::string(isKey ? "a key" : "a string") + " of at most " + std::to_string(SaveJsonLimits::kMaxStringBytes) + " bytes, found " +
                            std::to_string(s.size()));
  }

  /// Places `v` where the document is; returns it.
  OrderedJson* Place(OrderedJson&& v) {
    // Containers count as values too, keys do not: [1,2] uses three. The comma expression records
    // the error and returns nullptr.
    if (++values_ > SaveJsonLimits::kMaxValues)
      return Fail(Path(), "at most " + std::to_string(SaveJsonLimits::kMaxValues) + " values in the document"), nullptr;
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& f = stack_.back();
    if (f.node->is_array()) {
      auto& arr = f.node->get_ref<OrderedJson::array_t&>();
      arr.push_back(std::move(v));
      return &arr.back();
    }
    auto& members = static_cast<std::vector<std::pair<const std::string, OrderedJson>>&>(
        f.node->get_ref<OrderedJson::object_t&>());
    // The key is copied, not moved, because Path() still needs it while a nested value is being
    // read.
    members.emplace_back(f.key, std::move(v));
    return &members.back().second;
  }

  // For scalars, which are complete once placed. Open does not advance, so the index keeps naming
  // a container until Close.
  bool Value(OrderedJson&& v) {
    if (!Place(std::move(v))) return false;
    Advance();
    return true;
  }

  bool Open(OrderedJson&& container) {
    // Checked before placing, so a container that is too deep never enters the tree. The outermost
    // container is level 1.
    if (stack_.size() >= SaveJsonLimits::kMaxDepth)
      return Fail(Path(), "arrays and objects nested at most " + std::to_string(SaveJsonLimits::kMaxDepth) + " deep");
    OrderedJson* node = Place(std::move(container));
    if (!node) return false;
    stack_.push_back(Frame{node, {}, {}, 0});
    return true;
  }

  bool Close() {
    // Popped first, so that Advance moves the parent's index: after the inner ] in [[1],2] the
    // outer index goes from 0 to 1.
    stack_.pop_back();
    Advance();
    return true;
  }

  void Advance() {
    if (!stack_.empty() && stack_.back().node->is_array()) ++stack_.back().index;
  }

  OrderedJson& root_;
  std::vector<Frame> stack_;
  size_t values_ = 0;
  std::string errorPath_, error_;
};

}  // namespace

OrderedJson ParseOrderedJson(const std::string& text, const std::string& displayName) {
  // Tested before parsing, so oversized text costs no parsing work.
  if (text.size() > SaveJsonLimits::kMaxInputBytes)
    throw ContentError(displayName, "", "at most " + std::to_string(SaveJsonLimits::kMaxInputBytes) + " bytes of JSON, found " +
                                            std::to_string(text.size()));
  OrderedJson j;
  SaveJsonBuilder builder(j);
  bool ok = false;
  try {
    ok = OrderedJson::sax_parse(text, &builder);
  } catch (const nlohmann::json::exception& e) {
    throw ContentError(displayName, "", std::string("valid JSON: ") + e.what());
  }
  if (!ok) {
    // A fallback for a parse that stopped without the builder recording a reason.
    if (builder.error().empty()) throw ContentError(displayName, "", "valid JSON");
    throw ContentError(displayName, builder.errorPath(), builder.error());
  }
  return j;
}

// `path` is the prefix for error messages, for example "/inventory" when called from
// SaveRecordsFromJson.
InventoryData InventoryFromJson(const OrderedJson& j, const std::string& file, const std::string& path) {
  Reader r(file);
  r.Object(j, path, {"gold", "gems", "cards", "chests", "boosters"});
  InventoryData d;
  d.gold = r.Int(j["gold"], path + "/gold");
  d.gems = r.Int(j["gems"], path + "/gems");
  const OrderedJson& cards = j["cards"];
  if (cards.is_null()) {
    // The loop below dereferences d.cards without creating it, so this relies on a new
    // InventoryData already holding a map; null has to clear it explicitly.
    d.cards.reset();
  } else {
    if (!cards.is_object()) r.Fail(path + "/cards", "an object of tank id -> count, or null");
    // Keys are unique here (the parser refuses a key twice), so each is appended as it comes.
    for (auto it = cards.begin(); it != cards.end(); ++it)
      d.cards->AppendNew(it.key(), r.Int(it.value(), path + "/cards/" + EscapePointer(it.key())));
  }
  d.chests = r.List<ChestData>(j["chests"], path + "/chests", [&r](const OrderedJson& e, const std::string& p) {
    r.Object(e, p, {"name", "count", "level"});
    ChestData c;
    c.name = r.Str(e["name"], p + "/name");
    c.count = r.Int(e["count"], p + "/count");
    c.level = r.Int(e["level"], p + "/level");
    return c;
  });
  // Data here is refused rather than dropped silently, since InventoryData would not receive it.
  if (!j["boosters"].is_null()) r.Fail(path + "/boosters", "null (boosters are never stored)");
  return d;
}

// Both selected ids may be null, and they are not checked against the tank list.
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
  // Must come before the indexing below: `j` is not const, so operator[] would insert a null for a
  // missing field and the record would pass as absent.
  r.Object(j, "", {"inventory", "garage", "progress"});
  SaveRecords out;
  // A null record leaves its optional empty, mirroring what SaveRecordsToJson writes.
  if (!j["inventory"].is_null()) out.inventory = InventoryFromJson(j["inventory"], file, "/inventory");
  if (!j["garage"].is_null()) out.garage = GarageFromJson(j["garage"], file, "/garage");
  if (!j["progress"].is_null()) out.progress = GameProgressFromJson(j["progress"], file, "/progress");
  return out;
}

}  // namespace ts
