/*
 * Translates the inventory, garage and progress records to and from the .NET binary object format.
 * To decode, DecodeWith parses the bytes into a graph and a Mapper picks out members by name,
 * checking their types. To encode, a GraphWriter writes the root record at once and queues the
 * objects it refers to, which Finish then writes out in turn. Each encoder ends in Verified, which
 * decodes the new bytes and compares the result, so reader and writer have to be changed together.
 */
#include "profile/save_codec.h"

#include <bit>
#include <deque>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "profile/nrbf_writer.h"

namespace ts {
namespace {

using namespace nrbf;

// Becomes part of the generic type names below, so it ends up in the written files.
constexpr std::string_view kMscorlib = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// For ChestData this gives List`1[[ChestData, ...]] with the save library's name as the second
// part. The reader and the writer both build their list names here, which keeps them in step.
std::string ListName(std::string_view element) {
  return "System.Collections.Generic.List`1[[" + std::string(element) + ", " + std::string(kSaveLibraryName) + "]]";
}
std::string StringIntArgs() {
  return "[[System.String, " + std::string(kMscorlib) + "],[System.Int32, " + std::string(kMscorlib) + "]]";
}
std::string DictionaryName() { return "System.Collections.Generic.Dictionary`2" + StringIntArgs(); }
std::string KeyValuePairName() { return "System.Collections.Generic.KeyValuePair`2" + StringIntArgs(); }
std::string ComparerName() {
  return "System.Collections.Generic.GenericEqualityComparer`1[[System.String, " + std::string(kMscorlib) + "]]";
}

// ------------------------------------------------------------------------ decoding

struct Failure {
  // Thrown by Mapper::Fail and caught in DecodeWith, which turns it into the error of the Decoded
  // result.
  Error error;
};

// Reads typed values out of a parsed graph. It keeps a reference to the graph, which must outlive
// it. A mismatch ends the whole decode by throwing, so the lambdas that fill the records need no
// error checks of their own.
class Mapper {
 public:
  explicit Mapper(const Graph& g) : g_(g), norm_(g.classes.size()) {}

  // Reports the offset of the object concerned, or 0 when there is none to point at.
  [[noreturn]] void Fail(ErrorCode code, const Object* at, std::string msg) const {
    throw Failure{Error{code, at ? at->offset : 0, std::move(msg)}};
  }

  const Object& Root(std::string_view name) const {
    const Object* root = g_.Find(g_.rootId);
    if (!root || root->kind != Object::Kind::Class || !IsOurClass(*root, name))
      Fail(ErrorCode::WrongRoot, root, "the root is not a " + std::string(name) + " record");
    return *root;
  }

  // A class counts as ours when its name matches exactly and it belongs to the save library. The
  // library name is compared in normalised form, and the verdict is remembered per library id,
  // since many objects share one library. An id with no library entry counts as foreign.
  bool IsOurClass(const Object& o, std::string_view name) const {
    if (o.kind != Object::Kind::Class) return false;
    const ClassInfo& ci = g_.ClassOf(o);
    if (ci.system || ci.name != name) return false;
    auto known = ourLibrary_.find(ci.libraryId);
    if (known != ourLibrary_.end()) return known->second;
    static const std::string kOurs = NormalizeTypeName(kSaveLibraryName);
    auto lib = g_.libraries.find(ci.libraryId);
    bool ours = lib != g_.libraries.end() && NormalizeTypeName(lib->second) == kOurs;
    ourLibrary_.emplace(ci.libraryId, ours);
    return ours;
  }

  bool IsSystemClass(const Object& o, const std::string& normalizedName) const {
    if (o.kind != Object::Kind::Class) return false;
    // Many objects share one class description: normalise each description once.
    auto& n = norm_[o.classIndex];
    if (!n) n = NormalizeTypeName(g_.ClassOf(o).name);
    return *n == normalizedName;
  }

  const Value* FindMember(const Object& o, std::string_view name) const {
    const ClassInfo& ci = g_.ClassOf(o);
    // Bounded by both lengths, so an object with fewer values than its class has names yields no
    // match instead of a read past the end.
    for (size_t k = 0; k < ci.memberNames.size() && k < o.values.size(); ++k)
      if (ci.memberNames[k] == name) return &o.values[k];
    return nullptr;
  }
  const Value& Member(const Object& o, std::string_view name) const {
    const Value* v = FindMember(o, name);
    if (!v) Fail(ErrorCode::MissingMember, &o, g_.ClassOf(o).name + " has no member " + std::string(name));
    return *v;
  }

  // Accepts an Int32 and nothing else; no other number type is converted. That test is what makes
  // the narrowing cast below lossless.
  int32_t Int(const Object& o, std::string_view name) const {
    const Value& v = Member(o, name);
    if (v.kind != Value::Kind::Primitive || v.primitive != PrimitiveType::Int32)
      Fail(ErrorCode::WrongType, &o, "member " + std::string(name) + " is not an Int32");
    return static_cast<int32_t>(v.integer);
  }

  // A null value becomes an empty optional, which stays distinct from an empty string through
  // loading and saving.
  NullableString Str(const Value& v, const Object& owner, std::string_view name) const {
    if (v.kind == Value::Kind::Null) return std::nullopt;
    const Object* s = g_.Resolve(v);
    if (!s || s->kind != Object::Kind::String) Fail(ErrorCode::WrongType, &owner, "member " + std::string(name) + " is not a string");
    return s->text;
  }
  NullableString Str(const Object& o, std::string_view name) const { return Str(Member(o, name), o, name); }

  /// nullptr for a null value; otherwise the class object, which must be of the kind.
  const Object* Nullable(const Value& v, const Object& owner, std::string_view name) const {
    if (v.kind == Value::Kind::Null) return nullptr;
    const Object* o = g_.Resolve(v);
    if (!o || v.kind == Value::Kind::Primitive) Fail(ErrorCode::WrongType, &owner, "member " + std::string(name) + " is not an object");
    return o;
  }

  // Reads a .NET List, which is stored as an array of its capacity plus a count of the slots in
  // use. With _size 5 and an array of 8, elements 0 to 4 are read and the three spare slots are
  // ignored. A null list gives an empty optional, which is different from a list with no entries.
  template <class T, class ElementFn>
  RecordList<T> List(const Object& owner, std::string_view member, std::string_view element, ElementFn fn) const {
    const Object* list = Nullable(Member(owner, member), owner, member);
    if (!list) return std::nullopt;
    // Keeps the normalised list name per element type, so that it is worked out once per thread
    // and not on every call.
    static thread_local std::unordered_map<std::string, std::string> cache;
    std::string& norm = cache[std::string(element)];
    if (norm.empty()) norm = NormalizeTypeName(ListName(element));
    if (!IsSystemClass(*list, norm)) Fail(ErrorCode::WrongType, list, "member " + std::string(member) + " is not a list of " + std::string(element));
    const Value& itemsValue = Member(*list, "_items");
    const Object* items = g_.Resolve(itemsValue);
    if (!items || items->kind != Object::Kind::Array) Fail(ErrorCode::WrongType, list, "list _items is not an array");
    int32_t size = Int(*list, "_size");
    // The size comes from the file, so it is checked against the real array before it is used to
    // reserve memory and to index. The negative test must come before the cast to size_t.
    if (size < 0 || static_cast<size_t>(size) > items->values.size())
      Fail(ErrorCode::BadValue, list, "list _size " + std::to_string(size) + " does not fit its array of " + std::to_string(items->values.size()));
    std::vector<Box<T>> out;
    out.reserve(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i) {
      const Value& ev = items->values[static_cast<size_t>(i)];
      // A null element keeps its place as an empty box, so the entries after it do not shift.
      if (ev.kind == Value::Kind::Null) {
        out.emplace_back();
        continue;
      }
      const Object* e = g_.Resolve(ev);
      if (!e || !IsOurClass(*e, element)) Fail(ErrorCode::WrongType, items, "list element " + std::to_string(i) + " is not a " + std::string(element));
      out.push_back(MakeBox(fn(*e)));
    }
    return out;
  }

  std::optional<CardMap> Cards(const Object& owner) const {
    const Object* dict = Nullable(Member(owner, "cards"), owner, "cards");
    if (!dict) return std::nullopt;
    static const std::string kDict = NormalizeTypeName(DictionaryName());
    static const std::string kPair = NormalizeTypeName(KeyValuePairName());
    if (!IsSystemClass(*dict, kDict)) Fail(ErrorCode::WrongType, dict, "cards is not a string -> Int32 dictionary");
    // The version's value is dropped; the call is there to insist that the member exists and is an
    // Int32.
    Int(*dict, "Version");
    Member(*dict, "Comparer");  // opaque
    int32_t hashSize = Int(*dict, "HashSize");
    if (hashSize < 0) Fail(ErrorCode::BadValue, dict, "dictionary HashSize " + std::to_string(hashSize));
    CardMap map;
    if (hashSize == 0) return map;  // the standard reader ignores any pairs then
    const Value& pv = Member(*dict, "KeyValuePairs");
    const Object* pairs = g_.Resolve(pv);
    if (!pairs || pairs->kind != Object::Kind::Array) Fail(ErrorCode::WrongType, dict, "dictionary KeyValuePairs is not an array");
    std::unordered_set<std::string> seen;
    for (const Value& ev : pairs->values) {
      const Object* kv = g_.Resolve(ev);
      if (!kv || !IsSystemClass(*kv, kPair)) Fail(ErrorCode::WrongType, pairs, "dictionary entry is not a key/value pair");
      NullableString key = Str(*kv, "key");
      if (!key) Fail(ErrorCode::BadValue, kv, "dictionary key is null");
      int32_t value = Int(*kv, "value");
      // A file listing Tank1 with 3 and again with 5 is refused, rather than letting one of the
      // counts win.
      if (!seen.insert(*key).second) Fail(ErrorCode::BadValue, kv, "dictionary key \"" + *key + "\" appears twice");
      // The key is moved from here, so this must remain its last use in the loop.
      map.AppendNew(std::move(*key), value);
    }
    return map;
  }

 private:
  const Graph& g_;
  // Both caches are filled from const methods, hence mutable. They belong to one Mapper, and
  // DecodeWith makes a new one for each call.
  mutable std::vector<std::optional<std::string>> norm_;
  mutable std::unordered_map<int32_t, bool> ourLibrary_;
};

// Shared frame of the three decoders: either value or error is filled in. The graph lives until
// this function returns, so fn must copy what it needs into the record and not keep pointers into
// the graph.
template <class T, class Fn>
Decoded<T> DecodeWith(std::string_view bytes, Fn fn) {
  Decoded<T> out;
  ParseResult pr = Parse(bytes);
  if (!pr.ok()) {
    out.error = pr.error;
    return out;
  }
  try {
    Mapper m(*pr.graph);
    out.value = fn(m);
  } catch (const Failure& f) {
    out.error = f.error;
  }
  return out;
}

// ------------------------------------------------------------------------ encoding

struct NameHash {
  using is_transparent = void;
  // Together with equal_to<>, this lets the maps be searched with a string_view without building a
  // std::string for the lookup.
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Writes an object graph breadth first. A member that refers to another object gets a reference at
// once, while the object's own record waits in a queue. Member values therefore have to be written
// in exactly the order in which the class description lists them.
class GraphWriter {
 public:
  // These two ids are taken, which is why nextId_ starts at 3.
  static constexpr int32_t kRootId = 1, kLibraryId = 2;

  GraphWriter() {
    w_.Header(kRootId);
    w_.Library(kLibraryId, kSaveLibraryName);
  }

  int32_t NewId() { return nextId_++; }

  // Writes a string in full the first time and as a reference to that id afterwards. A string with
  // bad UTF-8 is written as null to keep the member order intact, and the error noted here makes
  // Finish return no bytes. The first such error is the one kept.
  void Str(const NullableString& s) {
    if (!s) return w_.Null();
    if (!IsValidUtf8(*s)) {
      if (error_.empty()) error_ = "string is not valid UTF-8";
      return w_.Null();
    }
    auto it = strings_.find(std::string_view(*s));
    if (it != strings_.end()) return w_.Reference(it->second);
    int32_t id = NewId();
    strings_.emplace(*s, id);
    w_.String(id, *s);
  }

  /// A reference now, the object's record later (in order of first reference).
  void Defer(std::function<void(int32_t)> write) {
    // The id is fixed now so that the reference and the later record agree on it.
    int32_t id = NewId();
    queue_.emplace_back([id, write = std::move(write)] { write(id); });
    w_.Reference(id);
  }

  /// Class record for object `id`: the full description the first time, ClassWithId
  /// after. `members()` gives the member list; it is only built the first time.
  template <class MembersFn>
  void ClassRecord(int32_t id, std::string_view name, MembersFn members, int32_t libraryId) {
    // The id of the first object of a class doubles as the key to its description: later objects
    // name that id instead of repeating the member list.
    auto it = metadata_.find(name);
    if (it != metadata_.end()) return w_.ClassWithId(id, it->second);
    metadata_.emplace(std::string(name), id);
    w_.ClassWithTypes(id, name, members(), libraryId);
  }

  // The list is captured by reference and read when Finish runs the queue, so the record being
  // encoded must stay alive and unchanged until then.
  template <class T, class ElementFn>
  void List(const RecordList<T>& list, std::string_view element, ElementFn fn) {
    if (!list) return w_.Null();
    Defer([this, &list, element, fn](int32_t id) {
      std::string itemsType = std::string(element) + "[]";
      ClassRecord(id, ListName(element), [&] {
        return std::vector<MemberSpec>{{"_items", BinaryType::Class, PrimitiveType::None, itemsType, kLibraryId},
                                       {"_size", BinaryType::Primitive, PrimitiveType::Int32},
                                       {"_version", BinaryType::Primitive, PrimitiveType::Int32}};
      }, 0);
      auto size = static_cast<int32_t>(list->size());
      // Capacity as the standard list grows it: 0, then 4, 8, 16, ...
      int32_t capacity = size == 0 ? 0 : static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(std::max(size, 4))));
      // Puts the reference for _items into the stream; the two counts that follow complete the
      // list record in its declared order.
      Defer([this, &list, element, fn, capacity](int32_t itemsId) {
        w_.ClassArray(itemsId, capacity, element, kLibraryId);
        // Counts empty entries not yet written, so that a run of them goes out as one record
        // before the next real element.
        int32_t nulls = 0;
        for (const auto& e : *list) {
          if (!e) {
            ++nulls;
            continue;
          }
          w_.Nulls(nulls);
          nulls = 0;
          const T* p = e.get();
          Defer([p, fn](int32_t eid) { fn(eid, *p); });
        }
        // Fills the array up to its capacity. For five entries of which the last is null, the
        // capacity is 8, so 1 + 8 - 5 = 4 nulls close the array.
        w_.Nulls(nulls + capacity - static_cast<int32_t>(list->size()));
      });
      w_.Int32(size);
      w_.Int32(size);  // _version: one change per entry added
    });
  }

  // Writes the map as a .NET Dictionary. An empty map gets a HashSize of 0 and no KeyValuePairs
  // member, and Mapper::Cards matches this by returning before it looks for the pairs.
  void Cards(const std::optional<CardMap>& cards) {
    if (!cards) return w_.Null();
    Defer([this, &cards](int32_t id) {
      const CardMap& map = *cards;
      std::vector<MemberSpec> members = {{"Version", BinaryType::Primitive, PrimitiveType::Int32},
                                         {"Comparer", BinaryType::SystemClass, PrimitiveType::None, comparerName_},
                                         {"HashSize", BinaryType::Primitive, PrimitiveType::Int32}};
      if (!map.empty()) members.push_back({"KeyValuePairs", BinaryType::SystemClass, PrimitiveType::None, pairArrayName_});
      w_.ClassWithTypes(id, dictName_, members, 0);
      w_.Int32(static_cast<int32_t>(map.size()));
      Defer([this](int32_t cid) { w_.ClassWithTypes(cid, comparerName_, {}, 0); });
      w_.Int32(map.empty() ? 0 : HashSize(map.size()));
      if (map.empty()) return;
      Defer([this, &map](int32_t aid) {
        w_.ClassArray(aid, static_cast<int32_t>(map.size()), pairName_, 0);
        for (const auto& [key, value] : map.entries()) {
          // Key/value pairs are values written inline: negative ids, as the standard writer does.
          int32_t kid = -NewId();
          // The description is filed under the first pair's negative id, and the following pairs
          // refer to that same id.
          ClassRecord(kid, pairName_, [] {
            return std::vector<MemberSpec>{{"key", BinaryType::String}, {"value", BinaryType::Primitive, PrimitiveType::Int32}};
          }, 0);
          Str(key);
          w_.Int32(value);
        }
      });
    });
  }

  // Empties the queue, closes the stream and hands over the bytes, which are moved out of the
  // writer. It is therefore the last call on a GraphWriter.
  Encoded Finish() {
    while (!queue_.empty()) {
      // The job is taken off the queue before it runs, because running it can append more jobs.
      // The loop ends once no object refers to a further unwritten one.
      auto fn = std::move(queue_.front());
      queue_.pop_front();
      fn();
    }
    w_.End();
    Encoded e;
    e.error = error_;
    if (e.ok()) e.bytes = std::move(w_.bytes());
    return e;
  }

  StreamWriter& w() { return w_; }

 private:
  /// The smallest prime >= max(n, 3): the bucket counts the standard dictionary uses.
  static int32_t HashSize(size_t n) {
    // Trial division up to the square root. For 8 entries the search passes 8, 9 and 10 and stops
    // at 11; for 1 or 2 entries it starts at 3, which is already prime.
    auto isPrime = [](size_t v) {
      for (size_t d = 2; d * d <= v; ++d)
        if (v % d == 0) return false;
      return true;
    };
    size_t v = std::max<size_t>(n, 3);
    while (!isPrime(v)) ++v;
    return static_cast<int32_t>(v);
  }

  StreamWriter w_;
  int32_t nextId_ = 3;
  std::deque<std::function<void()>> queue_;
  // Maps text already written to its object id; metadata_ does the same for class names.
  std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> strings_;
  std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> metadata_;
  std::string error_;
  const std::string dictName_ = DictionaryName();
  const std::string pairName_ = KeyValuePairName();
  const std::string pairArrayName_ = KeyValuePairName() + "[]";
  const std::string comparerName_ = ComparerName();
};

/// A file the game writes must load: the bytes are read back with the same reader as
/// any other file, and anything it refuses (a string, a list or a whole file past its
/// caps) or reads differently is refused here instead of being written.
template <class T>
Encoded Verified(Encoded e, const T& v, Decoded<T> (*decode)(std::string_view)) {
  // An earlier encoding error is passed on as it is, since there are no bytes to read back.
  if (!e.ok()) return e;
  Decoded<T> back = decode(e.bytes);
  if (!back.ok()) return Encoded{{}, "the record could not be read back: " + back.error.message};
  if (!(*back.value == v)) return Encoded{{}, "the record would not read back the same"};
  return e;
}

}  // namespace

// Members are found by name, so their order in the file does not matter here, but a missing one is
// an error.
Decoded<InventoryData> DecodeInventory(std::string_view bytes) {
  return DecodeWith<InventoryData>(bytes, [](const Mapper& m) {
    const Object& root = m.Root("InventoryData");
    InventoryData d;
    d.gold = m.Int(root, "gold");
    d.gems = m.Int(root, "gems");
    d.cards = m.Cards(root);
    d.chests = m.List<ChestData>(root, "chests", "ChestData", [&m](const Object& o) {
      ChestData c;
      c.name = m.Str(o, "name");
      c.count = m.Int(o, "count");
      c.level = m.Int(o, "level");
      return c;
    });
    m.Member(root, "boosters");  // never read, but part of the record
    return d;
  });
}

// Either selected tank id may be null and then stays empty. This checks the form of the record,
// not whether the ids name existing tanks.
Decoded<GarageData> DecodeGarage(std::string_view bytes) {
  return DecodeWith<GarageData>(bytes, [](const Mapper& m) {
    const Object& root = m.Root("GarageData");
    GarageData d;
    d.tanks = m.List<TankSavedData>(root, "tanks", "TankSavedData", [&m](const Object& o) {
      TankSavedData t;
      t.id = m.Str(o, "id");
      t.level = m.Int(o, "level");
      t.countCards = m.Int(o, "countCards");
      return t;
    });
    d.selectedGarageTankId = m.Str(root, "selectedGarageTankId");
    d.selectedPlayTankId = m.Str(root, "selectedPlayTankId");
    return d;
  });
}

Decoded<GameProgressData> DecodeGameProgress(std::string_view bytes) {
  return DecodeWith<GameProgressData>(bytes, [](const Mapper& m) {
    const Object& root = m.Root("GameProgressData");
    GameProgressData d;
    d.countCompleteLevels = m.Int(root, "countCompleteLevels");
    d.currentLevel = m.Int(root, "currentLevel");
    return d;
  });
}

// The member list and the writes after it must keep the same order: gold, gems, cards, chests,
// boosters. A change to one needs the same change to the other and to DecodeInventory.
Encoded EncodeInventory(const InventoryData& v) {
  GraphWriter g;
  std::string boosters = ListName("BoosterData");
  std::string chests = ListName("ChestData");
  std::string dict = DictionaryName();
  g.w().ClassWithTypes(GraphWriter::kRootId, "InventoryData",
                       {{"gold", BinaryType::Primitive, PrimitiveType::Int32},
                        {"gems", BinaryType::Primitive, PrimitiveType::Int32},
                        {"cards", BinaryType::SystemClass, PrimitiveType::None, dict},
                        {"chests", BinaryType::SystemClass, PrimitiveType::None, chests},
                        {"boosters", BinaryType::SystemClass, PrimitiveType::None, boosters}},
                       GraphWriter::kLibraryId);
  g.w().Int32(v.gold);
  g.w().Int32(v.gems);
  g.Cards(v.cards);
  // This lambda runs later, from within Finish, and uses g by reference; both calls sit in this
  // function, so g is still there.
  g.List<ChestData>(v.chests, "ChestData", [&g](int32_t id, const ChestData& c) {
    g.ClassRecord(id, "ChestData", [] {
      return std::vector<MemberSpec>{{"name", BinaryType::String},
                                     {"count", BinaryType::Primitive, PrimitiveType::Int32},
                                     {"level", BinaryType::Primitive, PrimitiveType::Int32}};
    }, GraphWriter::kLibraryId);
    g.Str(c.name);
    g.w().Int32(c.count);
    g.w().Int32(c.level);
  });
  // The slot must be filled even though no value is kept for it, because DecodeInventory insists
  // on the member and each declared member needs a value.
  g.w().Null();  // boosters
  return Verified(g.Finish(), v, DecodeInventory);
}

Encoded EncodeGarage(const GarageData& v) {
  GraphWriter g;
  std::string tanks = ListName("TankSavedData");
  g.w().ClassWithTypes(GraphWriter::kRootId, "GarageData",
                       {{"tanks", BinaryType::SystemClass, PrimitiveType::None, tanks},
                        {"selectedGarageTankId", BinaryType::String},
                        {"selectedPlayTankId", BinaryType::String}},
                       GraphWriter::kLibraryId);
  g.List<TankSavedData>(v.tanks, "TankSavedData", [&g](int32_t id, const TankSavedData& t) {
    g.ClassRecord(id, "TankSavedData", [] {
      return std::vector<MemberSpec>{{"id", BinaryType::String},
                                     {"level", BinaryType::Primitive, PrimitiveType::Int32},
                                     {"countCards", BinaryType::Primitive, PrimitiveType::Int32}};
    }, GraphWriter::kLibraryId);
    g.Str(t.id);
    g.w().Int32(t.level);
    g.w().Int32(t.countCards);
  });
  // The tank records are still queued at this point, so a selected id is written in full here
  // first, and a tank with the same id later refers back to it. If both selections are Tank1, the
  // second is already a reference.
  g.Str(v.selectedGarageTankId);
  g.Str(v.selectedPlayTankId);
  return Verified(g.Finish(), v, DecodeGarage);
}

// Two plain integers refer to no other object, so the queue stays empty and Finish only closes the
// stream.
Encoded EncodeGameProgress(const GameProgressData& v) {
  GraphWriter g;
  g.w().ClassWithTypes(GraphWriter::kRootId, "GameProgressData",
                       {{"countCompleteLevels", BinaryType::Primitive, PrimitiveType::Int32},
                        {"currentLevel", BinaryType::Primitive, PrimitiveType::Int32}},
                       GraphWriter::kLibraryId);
  g.w().Int32(v.countCompleteLevels);
  g.w().Int32(v.currentLevel);
  return Verified(g.Finish(), v, DecodeGameProgress);
}

}  // namespace ts
