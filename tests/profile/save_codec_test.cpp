// The save-file codec: round trips, what the standard BinaryFormatter writes, the
// variants a valid stream may take, and malformed input.
#include <gtest/gtest.h>

#include <functional>

#include "profile/nrbf_writer.h"
#include "profile/save_codec.h"
#include "profile/save_json.h"
#include "tests/profile/profile_fixture.h"

namespace ts::testing {
namespace {

using nrbf::BinaryType;
using nrbf::ErrorCode;
using nrbf::PrimitiveType;

// Baseline used by the round trip, the malformed streams and the bit flips. A new InventoryData
// already has its card map, so Set works at once. The chest list is an optional that must be
// emplaced before anything is pushed into it.
InventoryData TypicalInventory() {
  InventoryData v;
  v.gold = 1500;
  v.gems = 42;
  v.cards->Set("Tank1", 12);
  v.cards->Set("TankR", 0);
  v.chests.emplace();
  v.chests->push_back(MakeBox(ChestData{std::string("Drop"), 2, 3}));
  v.chests->push_back(MakeBox(ChestData{std::string("Drop"), -1, 0}));
  return v;
}

InventoryData ExtremeInventory() {
  InventoryData v;
  v.gold = INT32_MAX;
  v.gems = INT32_MIN;
  // Odd numbers become negative counts and even ones stay positive: tank-3 holds -3, tank-4 holds
  // 4. Both signs therefore pass through the codec in a map of more than a hundred entries.
  for (int i = 0; i < 130; ++i) v.cards->Set("tank-" + std::to_string(i), i % 2 ? -i : i);
  v.cards->Set("Танк-α 戦車", INT32_MIN);
  v.chests.emplace();
  v.chests->push_back(Box<ChestData>());
  v.chests->push_back(MakeBox(ChestData{std::nullopt, INT32_MAX, INT32_MIN}));
  v.chests->push_back(Box<ChestData>());
  // Together with the null pushed just above, this makes 301 nulls in a row. The format's short
  // null-run record counts in one byte, so such a run does not fit in a single short record.
  for (int i = 0; i < 300; ++i) v.chests->push_back(Box<ChestData>());  // a long null run
  v.chests->push_back(MakeBox(ChestData{std::string(""), 0, 0}));
  return v;
}

TEST(SaveCodec, InventoryRoundTrips) {
  // An absent map is a different state from an empty one, and the decoder must give back the
  // absent map rather than a new empty one.
  InventoryData noMap;
  noMap.cards.reset();
  InventoryData emptyLists;
  emptyLists.chests.emplace();
  struct Case {
    const char* name;
    InventoryData v;
  } cases[] = {{"fresh", InventoryData{}}, {"typical", TypicalInventory()}, {"extreme", ExtremeInventory()},
               {"no card map", noMap}, {"empty chest list", emptyLists}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Encoded e = EncodeInventory(c.v);
    ASSERT_TRUE(e.ok()) << e.error;
    Decoded<InventoryData> d = DecodeInventory(e.bytes);
    ASSERT_TRUE(d.ok()) << d.error.Describe();
    EXPECT_EQ(*d.value, c.v);
    EXPECT_EQ(ToJson(*d.value).dump(), ToJson(c.v).dump());  // card order kept
  }
}

TEST(SaveCodec, GarageAndProgressRoundTrip) {
  GarageData g;
  g.tanks.emplace();
  // The ids cycle through Tank0 to Tank6 while the level runs from 0 to 49, so equal ids sit in
  // otherwise different tanks. An error in resolving string references would show up as a wrong
  // id.
  for (int i = 0; i < 50; ++i) g.tanks->push_back(MakeBox(TankSavedData{"Tank" + std::to_string(i % 7), i, 0}));
  g.tanks->push_back(Box<TankSavedData>());
  g.tanks->push_back(MakeBox(TankSavedData{std::nullopt, -5, INT32_MAX}));
  g.selectedGarageTankId = "Tank3";  // repeated string: written once, referred to after
  g.selectedPlayTankId = std::nullopt;
  for (const GarageData& v : {GarageData{}, g}) {
    Decoded<GarageData> d = DecodeGarage(EncodeGarage(v).bytes);
    ASSERT_TRUE(d.ok()) << d.error.Describe();
    EXPECT_EQ(*d.value, v);
  }
  // Progress has two integers and nothing optional, so the default value and the two ends of the
  // int32 range are enough here.
  for (GameProgressData p : {GameProgressData{}, GameProgressData{INT32_MAX, INT32_MIN}}) {
    Decoded<GameProgressData> d = DecodeGameProgress(EncodeGameProgress(p).bytes);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(*d.value, p);
  }
}

// Twenty tanks share one id. The writer should store the text with the first tank and point back
// to it from the other nineteen.
TEST(SaveCodec, RepeatedStringsAreWrittenOnce) {
  GarageData g;
  g.tanks.emplace();
  for (int i = 0; i < 20; ++i) g.tanks->push_back(MakeBox(TankSavedData{std::string("SameTankName"), 1, 0}));
  std::string bytes = EncodeGarage(g).bytes;
  size_t count = 0;
  // The search resumes one byte past the last hit, so it would find further copies. It works on
  // the raw bytes because the format stores strings as plain UTF-8.
  for (size_t p = bytes.find("SameTankName"); p != std::string::npos; p = bytes.find("SameTankName", p + 1)) ++count;
  EXPECT_EQ(count, 1u);
}

TEST(SaveCodec, InvalidUtf8IsRefusedOnWrite) {
  InventoryData v;
  // The byte 0xff cannot occur anywhere in UTF-8. The key must be refused on encoding, since the
  // reader rejects invalid text and the file could not be loaded again.
  v.cards->Set(std::string("bad\xff"), 1);
  EXPECT_FALSE(EncodeInventory(v).ok());
}

// Files the standard BinaryFormatter (Mono) wrote for classes of these names; kept in the
// corpus so these run without Mono too.
TEST(SaveCodec, LoadsFilesOfTheStandardFormatter) {
  auto inv = DecodeInventory(ReadAll(CorpusDir() / "mono.typical.Inventory.gd"));
  ASSERT_TRUE(inv.ok()) << inv.error.Describe();
  // Comparing the JSON text checks the order of the cards as well as their values, and shows that
  // a null between two chests keeps its place in the list.
  EXPECT_EQ(ToJson(*inv.value).dump(),
            R"({"gold":1234,"gems":56,"cards":{"Tank1":7,"Tank2":0,"Танк-α":-3},)"
            R"("chests":[{"name":"Drop","count":2,"level":0},null,{"name":"Drop","count":-1,"level":19}],"boosters":null})");

  auto extreme = DecodeInventory(ReadAll(CorpusDir() / "mono.extreme.Inventory.gd"));
  ASSERT_TRUE(extreme.ok()) << extreme.error.Describe();
  EXPECT_EQ(extreme.value->gold, INT32_MAX);
  EXPECT_EQ(extreme.value->gems, INT32_MIN);
  ASSERT_EQ(extreme.value->cards->size(), 150u);
  // The last of 150 entries, reached by position: it proves that the long map was read to its end
  // and in the stored order.
  EXPECT_EQ(extreme.value->cards->entries()[149], (CardMap::Entry{"tank149", -149}));
  EXPECT_FALSE(extreme.value->chests.has_value());

  // An unused dictionary has three members (no KeyValuePairs).
  auto fresh = DecodeInventory(ReadAll(CorpusDir() / "mono.fresh.Inventory.gd"));
  ASSERT_TRUE(fresh.ok()) << fresh.error.Describe();
  // The pointer-like test comes first because a missing map and an empty map are different
  // results; a fresh file must give the empty one.
  EXPECT_TRUE(fresh.value->cards && fresh.value->cards->empty());
  EXPECT_TRUE(fresh.value->chests && fresh.value->chests->empty());

  auto garage = DecodeGarage(ReadAll(CorpusDir() / "mono.typical.Garage.gd"));
  ASSERT_TRUE(garage.ok()) << garage.error.Describe();
  ASSERT_EQ(garage.value->tanks->size(), 11u);
  EXPECT_EQ(*(*garage.value->tanks)[9]->id, "unknown");
  EXPECT_FALSE((*garage.value->tanks)[10]);
  EXPECT_EQ(garage.value->selectedGarageTankId, "Tank1");
  EXPECT_EQ(garage.value->selectedPlayTankId, std::nullopt);

  auto progress = DecodeGameProgress(ReadAll(CorpusDir() / "mono.typical.GameProgress.gd"));
  ASSERT_TRUE(progress.ok());
  EXPECT_EQ(*progress.value, (GameProgressData{7, 8}));
}

// ---------------------------------------------------------------- hand-made streams

constexpr std::string_view kMs = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// Type name of a string-to-int dictionary as .NET writes it, with the assembly of each type
// argument spelled out. It serves both as the declared type of the cards member and as the class
// name of the dictionary object.
std::string Dict() {
  return "System.Collections.Generic.Dictionary`2[[System.String, " + std::string(kMs) + "],[System.Int32, " +
         std::string(kMs) + "]]";
}
std::string Pair() {
  return "System.Collections.Generic.KeyValuePair`2[[System.String, " + std::string(kMs) + "],[System.Int32, " +
         std::string(kMs) + "]]";
}

// Root of an inventory whose card map (object 3) and chest list (object 4 or null) follow.
void InventoryRoot(nrbf::StreamWriter& w, bool chests, std::string_view lib = kSaveLibraryName) {
  // The header names object 1 as the root and the library gets id 2, which the class record below
  // refers to. The stream is left open: the caller still has to write object 3, object 4 if chests
  // is true, and the end record.
  w.Header(1);
  w.Library(2, lib);
  w.ClassWithTypes(1, "InventoryData",
                   {{"gold", BinaryType::Primitive, PrimitiveType::Int32},
                    {"gems", BinaryType::Primitive, PrimitiveType::Int32},
                    {"cards", BinaryType::SystemClass, PrimitiveType::None, Dict()},
                    {"chests", BinaryType::SystemClass, PrimitiveType::None, "System.Collections.Generic.List`1[[ChestData, X]]"},
                    {"boosters", BinaryType::Object}},
                   2);
  // Member values carry no names, so they must follow the order of the description above: gold,
  // gems, cards, chests, boosters.
  w.Int32(10);
  w.Int32(20);
  w.Reference(3);
  if (chests) w.Reference(4);
  else w.Null();
  w.Null();
}

// A comparer with no members, so no values follow its record. The dictionary tests need an object
// for the Comparer reference to resolve to, and its class name is deliberately not one of the
// usual ones.
void Comparer(nrbf::StreamWriter& w, int32_t id) {
  w.ClassWithTypes(id, "System.Collections.Generic.SomeOtherComparer`1[[System.String, mscorlib]]", {}, 0);
}

// Writes the class description and the Version value, then stops in the middle of the object. The
// caller must go on with the comparer, the hash size and, if pairs is true, the pair array, in
// that order.
void DictHeader(nrbf::StreamWriter& w, int32_t id, int32_t hashSize, bool pairs) {
  std::vector<nrbf::MemberSpec> m = {{"Version", BinaryType::Primitive, PrimitiveType::Int32},
                                     {"Comparer", BinaryType::Object},
                                     {"HashSize", BinaryType::Primitive, PrimitiveType::Int32}};
  if (pairs) m.push_back({"KeyValuePairs", BinaryType::Object});
  w.ClassWithTypes(id, Dict(), m, 0);
  w.Int32(1);
}

TEST(SaveCodec, AcceptsTheVariantsOfAValidStream) {
  // Forward references, a comparer of any class, an empty pair array with HashSize > 0,
  // a chest written inline after a library record placed just before it, a library of
  // another version, ClassWithId reuse, a list array longer than _size.
  nrbf::StreamWriter w;
  InventoryRoot(w, true);
  // The list is object 4 but comes before object 3, so the order of objects in the stream differs
  // from the order in which the root refers to them.
  w.ClassWithTypes(4, "System.Collections.Generic.List`1[[ChestData, Treadstorm, Version=9.9.9.9, Culture=neutral, PublicKeyToken=null]]",
                   {{"_items", BinaryType::Object},
                    {"_size", BinaryType::Primitive, PrimitiveType::Int32},
                    {"_version", BinaryType::Primitive, PrimitiveType::Int32}},
                   0);
  w.Reference(5);
  // Two elements in use, though the array below has six slots. The decoder must take the first two
  // and drop the rest.
  w.Int32(2);
  w.Int32(77);
  DictHeader(w, 3, 7, true);
  w.Reference(6);  // comparer, written later
  w.Int32(7);
  w.Reference(8);  // pairs, written later
  w.ClassArray(5, 6, "ChestData", 2);
  // The library record stands between the array header and its first element. It must not be
  // counted as an element, and the chest that follows depends on it through library id 9.
  w.Library(9, "Treadstorm, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null");
  w.ClassWithTypes(10, "ChestData",
                   {{"name", BinaryType::String},
                    {"count", BinaryType::Primitive, PrimitiveType::Int32},
                    {"level", BinaryType::Primitive, PrimitiveType::Int32}},
                   9);
  w.String(11, "Drop");
  w.Int32(3);
  w.Int32(4);
  // Such a record holds only its own id and the id of the class it copies, so the three member
  // values follow directly. The name refers back to string 11, giving a second chest named Drop.
  w.ClassWithId(-12, 10);  // a negative id, reusing the description
  w.Reference(11);
  w.Int32(5);
  w.Int32(6);
  // Fills slots 2 to 5. With the two chests this makes the six elements the array announced; a
  // different count would break the stream.
  w.Nulls(4);  // past _size
  Comparer(w, 6);
  w.ClassArray(8, 0, Pair(), 0);
  w.End();
  auto d = DecodeInventory(w.bytes());
  ASSERT_TRUE(d.ok()) << d.error.Describe();
  EXPECT_EQ(ToJson(*d.value).dump(),
            R"({"gold":10,"gems":20,"cards":{},"chests":[{"name":"Drop","count":3,"level":4},)"
            R"({"name":"Drop","count":5,"level":6}],"boosters":null})");
}

// This dictionary is described with three members and has no pair array at all. A hash size of 0
// must be enough for the decoder to return an empty map instead of reporting a missing member.
TEST(SaveCodec, DictionaryWithHashSizeZeroIgnoresPairs) {
  nrbf::StreamWriter w;
  InventoryRoot(w, false);
  DictHeader(w, 3, 0, false);
  w.Reference(6);
  w.Int32(0);
  Comparer(w, 6);
  w.End();
  auto d = DecodeInventory(w.bytes());
  ASSERT_TRUE(d.ok()) << d.error.Describe();
  EXPECT_TRUE(d.value->cards->empty());
}

TEST(SaveCodec, AcceptsClassRecordsWithoutMemberTypes) {
  // ClassWithMembers: the values carry their own types (MemberPrimitiveTyped).
  nrbf::StreamWriter w;
  w.Header(1);
  w.Library(2, "Treadstorm");
  // Length-prefixed string with a single length byte. That holds for texts up to 127 bytes; above
  // that the format uses the high bit to continue the length in another byte.
  auto lps = [](std::string_view t) { return std::string(1, static_cast<char>(t.size())) + std::string(t); };
  // Record type 3, object id 1, the class name, a count of two members, their names, then library
  // id 2. The explicit lengths 5 and 4 are needed because the literals contain zero bytes, at
  // which a plain C string would end.
  w.bytes() += std::string("\x03\x01\x00\x00\x00", 5) + lps("GameProgressData") + std::string("\x02\x00\x00\x00", 4) +
               lps("countCompleteLevels") + lps("currentLevel") + std::string("\x02\x00\x00\x00", 4);
  // Two typed values of six bytes: record type 8, primitive type 8 for Int32, then the number in
  // little-endian order, here 7 and 9.
  w.bytes() += std::string("\x08\x08\x07\x00\x00\x00\x08\x08\x09\x00\x00\x00", 12);
  w.End();
  auto d = DecodeGameProgress(w.bytes());
  ASSERT_TRUE(d.ok()) << d.error.Describe();
  EXPECT_EQ(*d.value, (GameProgressData{7, 9}));
  // An Int64 where the record needs an Int32 is refused.
  std::string wide = w.bytes();
  // Counting from the end: one byte for the end record, four for the value 9, then its type byte,
  // hence size minus 6. The four zeros inserted before the end record widen the value to eight
  // bytes, so the stream stays well formed and the type alone is wrong.
  wide[wide.size() - 6] = static_cast<char>(PrimitiveType::Int64);
  wide.insert(wide.size() - 1, 4, '\0');
  auto e = DecodeGameProgress(wide);
  ASSERT_FALSE(e.ok());
  EXPECT_EQ(e.error.code, ErrorCode::WrongType) << e.error.Describe();
}

// Each case builds a stream and names the error it must give.
struct BadCase {
  const char* name;
  // A function, so that the bytes are built inside the loop, under the trace that names the case.
  std::function<std::string()> bytes;
  ErrorCode code;
};

// Builds an inventory whose dictionary claims a hash size of 3 and refers to object 7 for its
// pairs. The callback must write that array and its elements.
std::string WithPairs(std::function<void(nrbf::StreamWriter&)> pairs) {
  nrbf::StreamWriter w;
  InventoryRoot(w, false);
  DictHeader(w, 3, 3, true);
  w.Reference(6);
  w.Int32(3);
  w.Reference(7);
  Comparer(w, 6);
  pairs(w);
  w.End();
  return w.bytes();
}

// The first pair must be written with id -100, because later calls reuse the class description
// under that id. Each key is written as a new string, so strId must be unused in the stream.
void PairRecord(nrbf::StreamWriter& w, int32_t id, bool first, const char* key, int32_t strId, int32_t value) {
  if (first) w.ClassWithTypes(id, Pair(), {{"key", BinaryType::String}, {"value", BinaryType::Primitive, PrimitiveType::Int32}}, 0);
  else w.ClassWithId(id, -100);
  w.String(strId, key);
  w.Int32(value);
}

TEST(SaveCodec, MalformedStreamsGiveTypedErrors) {
  std::string good = EncodeInventory(TypicalInventory()).bytes;
  std::vector<BadCase> cases = {
      {"empty", [] { return std::string(); }, ErrorCode::Truncated},
      {"not a header", [] { return std::string("\x05\x01\x00\x00\x00", 5); }, ErrorCode::BadHeader},
      {"version 2.0",
       [] {
         nrbf::StreamWriter w;
         w.Header(1);
         // Byte 9 is the low byte of the major version: one byte of record type, four of root id
         // and four of header id come before it.
         w.bytes()[9] = 2;
         w.End();
         return w.bytes();
       },
       ErrorCode::BadHeader},
      {"another root class", [] { return EncodeGarage(GarageData{}).bytes; }, ErrorCode::WrongRoot},
      {"trailing byte", [good] { return good + "x"; }, ErrorCode::TrailingData},
      {"unknown record type", [good] { return good.substr(0, good.size() - 1) + "\x63"; }, ErrorCode::UnknownRecord},
      {"dangling reference",
       [] {
         // The root refers to object 3 for its cards, and the stream ends without defining it.
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         w.End();
         return w.bytes();
       },
       ErrorCode::UnknownId},
      {"root of a foreign library",
       [] {
         nrbf::StreamWriter w;
         // The rest of this stream is complete and valid, so the library name is what gets it
         // refused. A different version of the expected library is accepted in the variants test
         // above.
         InventoryRoot(w, false, "SomethingElse, Version=1.0.0.0");
         DictHeader(w, 3, 0, false);
         w.Null();
         w.Int32(0);
         w.End();
         return w.bytes();
       },
       ErrorCode::WrongRoot},
      {"array length past the cap",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         // Claims 2^30 elements and supplies none. The expected error is the limit, not
         // truncation, so the length has to be checked before elements are read or room is made
         // for them.
         w.ClassArray(3, 1 << 30, "X", 0);
         w.End();
         return w.bytes();
       },
       ErrorCode::LimitExceeded},
      {"string longer than the input",
       [] {
         nrbf::StreamWriter w;
         w.Header(1);
         // The length is stored seven bits at a time, lowest first: 127 + 127 * 128 + 63 * 16384 =
         // 1048575. That is within the string cap, so the missing bytes are what must be reported.
         w.bytes() += std::string("\x06\x01\x00\x00\x00\xff\xff\x3f", 8);  // 1 MiB - 1 byte claimed
         return w.bytes();
       },
       ErrorCode::Truncated},
      {"string past the cap",
       [] {
         nrbf::StreamWriter w;
         w.Header(1);
         // The same encoding with five bytes gives 2147483647. The input is too short as well, but
         // the cap must be reported first.
         w.bytes() += std::string("\x06\x01\x00\x00\x00\xff\xff\xff\xff\x07", 10);
         return w.bytes();
       },
       ErrorCode::LimitExceeded},
      {"member count past the remaining bytes",
       [] {
         nrbf::StreamWriter w;
         w.Header(1);
         // The last four bytes are the member count, 0x200 or 512 in little-endian order, with
         // nothing after them. The decoder must notice this instead of trusting the count.
         w.bytes() += std::string("\x04\x01\x00\x00\x00\x01X\x00\x02\x00\x00", 11);
         return w.bytes();
       },
       ErrorCode::Truncated},
      {"negative array length",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         w.ClassArray(3, -1, "X", 0);
         return w.bytes();
       },
       ErrorCode::BadLength},
      {"duplicate object id",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         w.String(3, "a");
         w.String(3, "b");
         w.End();
         return w.bytes();
       },
       ErrorCode::DuplicateId},
      {"invalid UTF-8",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         w.String(3, "\xc0\xaf");  // overlong '/'
         w.End();
         return w.bytes();
       },
       ErrorCode::BadString},
      {"cards is a string",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         w.String(3, "cards");
         w.End();
         return w.bytes();
       },
       ErrorCode::WrongType},
      {"list _size past its array",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, true);
         DictHeader(w, 3, 0, false);
         w.Null();
         w.Int32(0);
         w.ClassWithTypes(4, "System.Collections.Generic.List`1[[ChestData, Treadstorm]]",
                          {{"_items", BinaryType::Object},
                           {"_size", BinaryType::Primitive, PrimitiveType::Int32},
                           {"_version", BinaryType::Primitive, PrimitiveType::Int32}},
                          0);
         w.Reference(5);
         // One more than the two slots of the array written below.
         w.Int32(3);
         w.Int32(0);
         w.ClassArray(5, 2, "ChestData", 2);
         w.Nulls(2);
         w.End();
         return w.bytes();
       },
       ErrorCode::BadValue},
      {"null run longer than the array",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         w.ClassArray(3, 2, "X", 0);
         w.Nulls(3);
         w.End();
         return w.bytes();
       },
       ErrorCode::BadLength},
      {"null run among class members",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         DictHeader(w, 3, 0, false);
         // A run of two would cover Comparer and HashSize in one record. Runs are allowed among
         // array elements, while a class member takes a record of its own.
         w.Nulls(2);
         w.End();
         return w.bytes();
       },
       ErrorCode::UnexpectedRecord},
      {"missing HashSize",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         w.ClassWithTypes(3, Dict(), {{"Version", BinaryType::Primitive, PrimitiveType::Int32}}, 0);
         w.Int32(0);
         w.End();
         return w.bytes();
       },
       ErrorCode::MissingMember},
      {"duplicate card key",
       [] {
         return WithPairs([](nrbf::StreamWriter& w) {
           w.ClassArray(7, 2, Pair(), 0);
           // The two keys are separate string objects, 20 and 21, with equal text, so the check
           // has to compare the text and not the object ids.
           PairRecord(w, -100, true, "Tank1", 20, 1);
           PairRecord(w, -101, false, "Tank1", 21, 2);
         });
       },
       ErrorCode::BadValue},
      {"null card key",
       [] {
         return WithPairs([](nrbf::StreamWriter& w) {
           w.ClassArray(7, 1, Pair(), 0);
           // Written by hand because PairRecord puts a string in the key; here a null record takes
           // its place.
           w.ClassWithTypes(-100, Pair(), {{"key", BinaryType::String}, {"value", BinaryType::Primitive, PrimitiveType::Int32}}, 0);
           w.Null();
           w.Int32(1);
         });
       },
       ErrorCode::BadValue},
      {"class description used before it is defined",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         w.ClassWithId(3, 99);
         w.End();
         return w.bytes();
       },
       ErrorCode::UnknownId},
      {"nesting deeper than the cap",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         for (int i = 0; i < 100; ++i) {
           // No value is written for next, so the following class record becomes that value and
           // each object nests in the one before. The depth cap must stop this before the decoder
           // reaches the missing end of the stream.
           w.ClassWithTypes(1000 + i, "Nest" + std::to_string(i), {{"next", BinaryType::Object}}, 0);
         }
         return w.bytes();
       },
       ErrorCode::LimitExceeded},
      {"array of a rank above 1",
       [] {
         nrbf::StreamWriter w;
         InventoryRoot(w, false);
         w.ClassArray(3, 1, "X", 0);
         // Eleven bytes from the end: four for the rank, four for the length, one for the type and
         // two for the length-prefixed name. Setting the low byte makes the rank 2.
         w.bytes()[w.bytes().size() - 11] = 2;  // rank: before length, type and "X"
         return w.bytes();
       },
       ErrorCode::BadValue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = DecodeInventory(c.bytes());
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(d.error.code, c.code) << d.error.Describe();
    EXPECT_FALSE(d.error.message.empty());
  }
}

// Every prefix of a small valid file, and every single-bit flip of it, either loads or
// reports an error; under the sanitizers any memory fault fails the run.
TEST(SaveCodec, EveryTruncationAndBitFlipIsHandled) {
  std::string inventory = EncodeInventory(TypicalInventory()).bytes;
  GarageData g;
  g.tanks.emplace();
  g.tanks->push_back(MakeBox(TankSavedData{std::string("Tank1"), 1, 0}));
  g.tanks->push_back(MakeBox(TankSavedData{std::string("Tank2"), 0, 0}));
  g.selectedGarageTankId = "Tank1";
  std::string garage = EncodeGarage(g).bytes;
  for (const std::string* file : {&inventory, &garage}) {
    for (size_t len = 0; len < file->size(); ++len) {
      auto d = DecodeInventory(std::string_view(*file).substr(0, len));
      auto e = DecodeGarage(std::string_view(*file).substr(0, len));
      // Neither decoder may accept a cut file, even one that lacks nothing but the final end
      // record.
      ASSERT_FALSE(d.ok() || e.ok()) << "a prefix of " << len << " bytes loaded";
    }
    size_t loaded = 0, failed = 0;
    for (size_t bit = 0; bit < file->size() * 8; ++bit) {
      std::string m = *file;
      // Bit 13, for example, is bit 5 of byte 1. Each pass starts from a new copy, so exactly one
      // bit differs from the valid file.
      m[bit / 8] = static_cast<char>(m[bit / 8] ^ (1 << (bit % 8)));
      auto d = DecodeInventory(m);
      auto e = DecodeGarage(m);
      // Both decoders see each damaged file, and it counts as loaded if either accepts it.
      // Failures are expected here; the check is that both outcomes occur and that a refused
      // inventory comes with a message.
      if (d.ok() || e.ok()) ++loaded;
      else ++failed;
      if (!d.ok()) {
        ASSERT_FALSE(d.error.message.empty());
      }
    }
    // Flips inside numbers load with other values; flips in the structure fail.
    EXPECT_GT(loaded, 0u);
    EXPECT_GT(failed, 0u);
  }
}

}  // namespace
}  // namespace ts::testing
