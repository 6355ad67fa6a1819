/*
 * Decodes a .NET binary-formatter stream into a Graph of objects, class descriptions and
 * libraries. Parse runs a one-shot Parser, which reads the header and then a sequence of records,
 * keeping unfinished objects on an explicit stack and not recursing into them. Values name other
 * objects by index or by id; ids and library uses are checked once the whole stream is read. Any
 * fault throws a Failure, which Parse turns into an Error with a byte offset.
 */
#include "profile/nrbf_reader.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace ts::nrbf {

const char* ToString(ErrorCode code) {
  switch (code) {
    case ErrorCode::Truncated: return "truncated";
    case ErrorCode::BadHeader: return "bad header";
    case ErrorCode::UnknownRecord: return "unknown record";
    case ErrorCode::UnexpectedRecord: return "unexpected record";
    case ErrorCode::BadLength: return "bad length";
    case ErrorCode::LimitExceeded: return "limit exceeded";
    case ErrorCode::DuplicateId: return "duplicate id";
    case ErrorCode::UnknownId: return "unknown id";
    case ErrorCode::BadString: return "bad string";
    case ErrorCode::BadPrimitive: return "bad primitive";
    case ErrorCode::TrailingData: return "trailing data";
    case ErrorCode::WrongRoot: return "wrong root";
    case ErrorCode::WrongType: return "wrong type";
    case ErrorCode::MissingMember: return "missing member";
    case ErrorCode::BadValue: return "bad value";
  }
  return "error";
}

std::string Error::Describe() const { return message + " (at byte " + std::to_string(offset) + ")"; }

// The pointer leads into `objects`, so it lasts only as long as the graph and that vector stay
// unchanged.
const Object* Graph::Find(int32_t id) const {
  auto it = objectById.find(id);
  return it == objectById.end() ? nullptr : &objects[it->second];
}

// An object defined in place is found by index, a reference by its id. Nulls and primitives have
// no object and give nullptr.
const Object* Graph::Resolve(const Value& v) const {
  if (v.kind == Value::Kind::Object) return v.object < objects.size() ? &objects[v.object] : nullptr;
  if (v.kind == Value::Kind::Reference) return Find(v.refId);
  return nullptr;
}

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len;
    uint32_t cp;
    // The lead byte's high bits give the sequence length, and its remaining bits start the code
    // point.
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Smallest code point that needs each length, indexed by `len`. It refuses overlong forms: C0
    // 80 decodes to 0, below the 0x80 a two-byte sequence must reach. Surrogates and values past
    // 10FFFF are refused too.
    static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string NormalizeTypeName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  size_t i = 0;
  while (i < name.size()) {
    if (name[i] == ',') {
      size_t j = i + 1;
      while (j < name.size() && name[j] == ' ') ++j;
      std::string_view rest = name.substr(j);
      bool drop = false;
      for (std::string_view key : {"Version=", "Culture=", "PublicKeyToken="})
        if (rest.substr(0, key.size()) == key) drop = true;
      // Skipping stops at ']' as well as ',', so the bracket closing a generic argument is kept.
      if (drop) {
        while (j < name.size() && name[j] != ',' && name[j] != ']') ++j;
        i = j;
        continue;
      }
      out += ", ";
      i = j;
      continue;
    }
    out += name[i++];
  }
  return out;
}

namespace {

// Carries the error from any depth of reading straight out to Parse.
struct Failure {
  Error error;
};

// Reads one stream from front to back. `pos_` never moves past the end, since every read asks Need
// first.
class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in) {}

  // Call it once: it moves the graph out at the end. Each pass either reads a top-level record,
  // drops a finished frame or fills one slot of the innermost frame.
  Graph Run() {
    ReadHeader();
    // A guess of one object per 16 bytes, capped so that a large input does not reserve much up
    // front: 1600 bytes reserve 100 objects.
    g_.objects.reserve(std::min<size_t>(in_.size() / 16, 4096));
    for (;;) {
      if (stack_.empty()) {
        size_t start = pos_;
        auto rt = ReadByte();
        if (rt == static_cast<uint8_t>(RecordType::MessageEnd)) break;
        if (rt == static_cast<uint8_t>(RecordType::BinaryLibrary)) {
          ReadLibrary();
          continue;
        }
        Value v;
        if (!ReadObjectRecord(rt, start, v)) Fail(ErrorCode::UnexpectedRecord, start, "record type " + std::to_string(rt) + " cannot stand at the top level");
        continue;
      }
      Frame& f = stack_.back();
      // The parent already counted this object as one of its values, so dropping the frame is all
      // that is left to do.
      if (f.next >= f.count) {
        stack_.pop_back();
        continue;
      }
      FillNext();
    }
    if (pos_ != in_.size()) Fail(ErrorCode::TrailingData, pos_, std::to_string(in_.size() - pos_) + " bytes after the end record");
    // Checked only here because a reference may come before the record that defines its object.
    // The same holds for libraries below.
    for (const auto& [id, at] : references_)
      if (!g_.objectById.count(id)) Fail(ErrorCode::UnknownId, at, "reference to object " + std::to_string(id) + ", which the stream does not hold");
    for (const auto& [id, at] : libraryUses_)
      if (!g_.libraries.count(id)) Fail(ErrorCode::UnknownId, at, "library " + std::to_string(id) + " is used but never defined");
    // Offset 1 is where the root id stands, just after the header's type byte.
    if (!g_.objectById.count(g_.rootId)) Fail(ErrorCode::UnknownId, 1, "the root object " + std::to_string(g_.rootId) + " is not in the stream");
    return std::move(g_);
  }

 private:
  // What the next value of a frame is read as.
  enum class Slot : uint8_t { Primitive, Record };
  // An object whose values are still being read. It holds an index and not a pointer, because
  // `objects` may reallocate as children are added. `next` is the slot to fill and `count` the
  // total.
  struct Frame {
    uint32_t object;
    uint32_t next = 0;
    uint32_t count = 0;
    bool isArray = false;
    // Arrays: one element kind for all; classes: per member from the class description.
    Slot elementSlot = Slot::Record;
    PrimitiveType elementPrimitive = PrimitiveType::None;
  };

  [[noreturn]] void Fail(ErrorCode code, size_t at, std::string msg) { throw Failure{Error{code, at, std::move(msg)}}; }

  size_t Remaining() const { return in_.size() - pos_; }
  // Must come before any access to `in_` at `pos_`; it compares against what remains, so a large
  // `n` cannot overflow a sum.
  void Need(size_t n) {
    if (Remaining() < n) Fail(ErrorCode::Truncated, pos_, "the stream ends inside a record");
  }
  uint8_t ReadByte() {
    Need(1);
    return static_cast<uint8_t>(in_[pos_++]);
  }
  template <class T>
  T ReadLE() {
    // Built byte by byte, so the result does not depend on the host's byte order: 01 02 read as an
    // int16_t gives 0x0201, or 513.
    Need(sizeof(T));
    std::make_unsigned_t<T> u = 0;
    for (size_t k = 0; k < sizeof(T); ++k)
      u |= static_cast<std::make_unsigned_t<T>>(static_cast<uint8_t>(in_[pos_ + k])) << (8 * k);
    pos_ += sizeof(T);
    T out;
    std::memcpy(&out, &u, sizeof(T));
    return out;
  }
  int32_t ReadInt32() { return ReadLE<int32_t>(); }

  /// A count that must be >= 0, <= cap and coverable by the remaining bytes at
  /// `minBytesEach` bytes per item.
  uint32_t ReadCount(const char* what, uint32_t cap, size_t minBytesEach) {
    size_t at = pos_;
    int32_t n = ReadInt32();
    if (n < 0) Fail(ErrorCode::BadLength, at, std::string("negative ") + what + " " + std::to_string(n));
    if (static_cast<uint32_t>(n) > cap) Fail(ErrorCode::LimitExceeded, at, std::string(what) + " " + std::to_string(n) + " exceeds the cap of " + std::to_string(cap));
    // Dividing the remainder avoids the overflow a multiplication could cause. Callers pass 0
    // where a few bytes may stand for many items, as a run of nulls does.
    if (minBytesEach && static_cast<size_t>(n) > Remaining() / minBytesEach)
      Fail(ErrorCode::Truncated, at, std::string(what) + " " + std::to_string(n) + " is more than the remaining bytes can hold");
    return static_cast<uint32_t>(n);
  }

  std::string ReadString() {
    size_t at = pos_;
    uint32_t len = 0;
    // The length comes in groups of 7 bits, lowest first, with the high bit saying that another
    // byte follows. AC 02 gives 0x2C + (2 << 7) = 300.
    for (int shift = 0;; shift += 7) {
      if (shift > 28) Fail(ErrorCode::BadLength, at, "string length prefix longer than 5 bytes");
      uint8_t b = ReadByte();
      if (shift == 28 && (b & 0x70)) Fail(ErrorCode::BadLength, at, "string length does not fit 31 bits");
      len |= static_cast<uint32_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) break;
    }
    // The cap and the remaining bytes are both checked before the string is allocated.
    if (len > Limits::kMaxStringBytes) Fail(ErrorCode::LimitExceeded, at, "string of " + std::to_string(len) + " bytes exceeds the cap");
    Need(len);
    std::string s(in_.substr(pos_, len));
    if (!IsValidUtf8(s)) Fail(ErrorCode::BadString, at, "string is not valid UTF-8");
    pos_ += len;
    return s;
  }

  // The header takes 17 bytes: the type at 0, the root id at 1, the header id at 5, the major
  // version at 9 and the minor at 13. The offsets in the errors below follow from this.
  void ReadHeader() {
    if (in_.size() > Limits::kMaxInputBytes) Fail(ErrorCode::LimitExceeded, 0, "input larger than the cap");
    if (ReadByte() != 0) Fail(ErrorCode::BadHeader, 0, "the stream does not start with a header record");
    g_.rootId = ReadInt32();
    ReadInt32();  // header id
    int32_t major = ReadInt32(), minor = ReadInt32();
    if (major != 1 || minor != 0) Fail(ErrorCode::BadHeader, 9, "format version " + std::to_string(major) + "." + std::to_string(minor) + " (expected 1.0)");
    if (g_.rootId == 0) Fail(ErrorCode::BadHeader, 1, "root id 0");
  }

  void ReadLibrary() {
    size_t at = pos_;
    int32_t id = ReadInt32();
    std::string name = ReadString();
    if (!g_.libraries.emplace(id, std::move(name)).second) Fail(ErrorCode::DuplicateId, at, "library " + std::to_string(id) + " defined twice");
  }

  // Accepts only the types that ReadPrimitive can decode, so a bad type byte is reported where it
  // stands and not at the first value.
  PrimitiveType ReadPrimitiveType(bool forValue) {
    size_t at = pos_;
    uint8_t t = ReadByte();
    switch (static_cast<PrimitiveType>(t)) {
      case PrimitiveType::Boolean: case PrimitiveType::Byte: case PrimitiveType::Char: case PrimitiveType::Decimal:
      case PrimitiveType::Double: case PrimitiveType::Int16: case PrimitiveType::Int32: case PrimitiveType::Int64:
      case PrimitiveType::SByte: case PrimitiveType::Single: case PrimitiveType::TimeSpan: case PrimitiveType::DateTime:
      case PrimitiveType::UInt16: case PrimitiveType::UInt32: case PrimitiveType::UInt64:
        return static_cast<PrimitiveType>(t);
      default: break;
    }
    (void)forValue;
    Fail(ErrorCode::BadPrimitive, at, "primitive type " + std::to_string(t) + " cannot hold a value");
  }

  // Whole numbers, booleans and times go to `integer`, floating-point values to `real`;
  // `primitive` tells the caller which one to read.
  Value ReadPrimitive(PrimitiveType t) {
    Value v;
    v.kind = Value::Kind::Primitive;
    v.primitive = t;
    size_t at = pos_;
    switch (t) {
      case PrimitiveType::Boolean: {
        uint8_t b = ReadByte();
        if (b > 1) Fail(ErrorCode::BadPrimitive, at, "boolean byte " + std::to_string(b));
        v.integer = b;
        break;
      }
      case PrimitiveType::Byte: v.integer = ReadByte(); break;
      case PrimitiveType::SByte: v.integer = static_cast<int8_t>(ReadByte()); break;
      case PrimitiveType::Int16: v.integer = ReadLE<int16_t>(); break;
      case PrimitiveType::UInt16: v.integer = ReadLE<uint16_t>(); break;
      case PrimitiveType::Int32: v.integer = ReadLE<int32_t>(); break;
      case PrimitiveType::UInt32: v.integer = ReadLE<uint32_t>(); break;
      case PrimitiveType::Int64: case PrimitiveType::TimeSpan: case PrimitiveType::DateTime: v.integer = ReadLE<int64_t>(); break;
      // The bits are kept, so values above the int64_t maximum appear negative: the largest
      // uint64_t reads as -1. Cast back to get the number.
      case PrimitiveType::UInt64: v.integer = static_cast<int64_t>(ReadLE<uint64_t>()); break;
      case PrimitiveType::Single: {
        uint32_t u = ReadLE<uint32_t>();
        float f;
        std::memcpy(&f, &u, 4);
        v.real = f;
        break;
      }
      case PrimitiveType::Double: {
        uint64_t u = ReadLE<uint64_t>();
        std::memcpy(&v.real, &u, 8);
        break;
      }
      case PrimitiveType::Char: {
        // One UTF-8 encoded character.
        uint8_t b = ReadByte();
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0) Fail(ErrorCode::BadString, at, "bad UTF-8 lead byte in a char");
        // The lead byte is already consumed, so only the rest of the character must still be
        // there.
        Need(len - 1);
        if (!IsValidUtf8(in_.substr(at, len))) Fail(ErrorCode::BadString, at, "char is not valid UTF-8");
        pos_ = at + len;
        v.integer = b;
        break;
      }
      // The text is read so that `pos_` lands on the next value; the returned Value holds only the
      // type.
      case PrimitiveType::Decimal: ReadString(); break;  // kept opaque
      default: Fail(ErrorCode::BadPrimitive, at, "primitive type cannot hold a value");
    }
    return v;
  }

  // Totals the values over the whole stream, since many records that each keep to their own cap
  // could still add up to far too much. Callers count before they reserve or fill.
  void CountSlots(size_t n, size_t at) {
    slots_ += n;
    if (slots_ > Limits::kMaxValueSlots) Fail(ErrorCode::LimitExceeded, at, "more member and element values than the cap");
  }

  // Stores the object and returns its index, which stays valid while the vector grows. A parent is
  // added before its children, so its index is the lower one.
  uint32_t AddObject(Object o, size_t at) {
    if (g_.objects.size() >= Limits::kMaxObjects) Fail(ErrorCode::LimitExceeded, at, "more objects than the cap");
    if (o.id == 0) Fail(ErrorCode::BadValue, at, "object id 0");
    auto index = static_cast<uint32_t>(g_.objects.size());
    // The id is registered before the push, while `index` still equals the size of the vector.
    if (!g_.objectById.emplace(o.id, index).second) Fail(ErrorCode::DuplicateId, at, "object " + std::to_string(o.id) + " defined twice");
    o.offset = at;
    g_.objects.push_back(std::move(o));
    return index;
  }

  void PushFrame(Frame f, size_t at) {
    // A class without members or an empty array is already complete and needs no frame.
    if (f.count == 0) return;
    // A parent whose last value is the new object is still on the stack, so a chain linked through
    // last members also counts toward the depth.
    if (stack_.size() >= Limits::kMaxDepth) Fail(ErrorCode::LimitExceeded, at, "records nested deeper than the cap");
    stack_.push_back(f);
  }

  /// ClassInfo (+ MemberTypeInfo when typed) of a class record.
  uint32_t ReadClassInfo(bool system, bool typed, bool hasLibrary, size_t at) {
    // Reads the parts in stream order: id, names, type bytes, additional info, library id. Without
    // `typed`, `memberTypes` stays empty, and FillNext then reads every member as a record.
    ClassInfo ci;
    ci.system = system;
    ci.objectId = ReadInt32();
    ci.name = ReadString();
    uint32_t n = ReadCount("member count", Limits::kMaxMembers, 1);
    ci.memberNames.reserve(n);
    for (uint32_t k = 0; k < n; ++k) ci.memberNames.push_back(ReadString());
    if (typed) {
      Need(n);
      ci.memberTypes.resize(n);
      ci.memberPrimitives.assign(n, PrimitiveType::None);
      for (uint32_t k = 0; k < n; ++k) {
        size_t tat = pos_;
        uint8_t b = ReadByte();
        if (b > 7) Fail(ErrorCode::BadValue, tat, "member type " + std::to_string(b));
        ci.memberTypes[k] = static_cast<BinaryType>(b);
      }
      // A second loop is needed because the stream lists all the type bytes first and only then
      // the extra info for each.
      for (uint32_t k = 0; k < n; ++k) ReadAdditionalInfo(ci.memberTypes[k], &ci.memberPrimitives[k]);
    }
    if (hasLibrary) {
      size_t lat = pos_;
      ci.libraryId = ReadInt32();
      libraryUses_.emplace_back(ci.libraryId, lat);
    }
    if (g_.classes.size() >= Limits::kMaxObjects) Fail(ErrorCode::LimitExceeded, at, "more class descriptions than the cap");
    auto index = static_cast<uint32_t>(g_.classes.size());
    // The description is filed under the id of the object that introduced it; later ClassWithId
    // records name that id to reuse it.
    if (!classById_.emplace(ci.objectId, index).second) Fail(ErrorCode::DuplicateId, at, "class description " + std::to_string(ci.objectId) + " defined twice");
    g_.classes.push_back(std::move(ci));
    return index;
  }

  // Must consume exactly the bytes that belong to each type, or everything after it is misread.
  // Only a primitive's type is handed back; class names and the element type of a primitive array
  // are read past.
  void ReadAdditionalInfo(BinaryType t, PrimitiveType* prim) {
    switch (t) {
      case BinaryType::Primitive: *prim = ReadPrimitiveType(true); break;
      case BinaryType::PrimitiveArray: ReadPrimitiveType(true); break;
      case BinaryType::SystemClass: ReadString(); break;
      case BinaryType::Class: {
        ReadString();
        // Taken before the id is read, so that a later error points at the id itself.
        size_t lat = pos_;
        libraryUses_.emplace_back(ReadInt32(), lat);
        break;
      }
      default: break;
    }
  }

  /// A class object from its description and its member values.
  bool StartClass(uint32_t classIndex, int32_t id, size_t at, Value& out) {
    Object o;
    o.kind = Object::Kind::Class;
    o.id = id;
    o.classIndex = classIndex;
    const ClassInfo& ci = g_.classes[classIndex];
    auto n = static_cast<uint32_t>(ci.memberNames.size());
    // Every member value takes at least one byte, except none.
    if (n > Remaining()) Fail(ErrorCode::Truncated, at, "class record has more members than bytes remain");
    CountSlots(n, at);
    o.values.reserve(n);
    // Registered before its members are read, so the children get later indices and may refer back
    // to it.
    uint32_t index = AddObject(std::move(o), at);
    out.kind = Value::Kind::Object;
    out.object = index;
    Frame f{index, 0, n, false};
    PushFrame(f, at);
    return true;
  }

  bool StartArray(int32_t id, uint32_t length, Slot slot, PrimitiveType prim, size_t at, Value& out) {
    Object o;
    o.kind = Object::Kind::Array;
    o.id = id;
    // Counted before anything is reserved for the elements.
    CountSlots(length, at);
    uint32_t index = AddObject(std::move(o), at);
    out.kind = Value::Kind::Object;
    out.object = index;
    if (slot == Slot::Primitive) {
      // Values follow directly: read them here (each takes at least one byte).
      if (length > Remaining()) Fail(ErrorCode::Truncated, at, "array is longer than the remaining bytes");
      // This reference holds through the loop because ReadPrimitive adds no objects.
      auto& vals = g_.objects[index].values;
      vals.reserve(length);
      for (uint32_t k = 0; k < length; ++k) vals.push_back(ReadPrimitive(prim));
      return true;
    }
    // No space is reserved here: a single null run can cover many elements, so the length may
    // rightly exceed the remaining bytes. The values grow as FillNext reads them.
    Frame f{index, 0, length, true, slot, prim};
    PushFrame(f, at);
    return true;
  }

  /// Reads an object-defining record whose type byte `rt` was read. False when `rt`
  /// does not define an object.
  bool ReadObjectRecord(uint8_t rt, size_t at, Value& out) {
    switch (static_cast<RecordType>(rt)) {
      case RecordType::ClassWithId: {
        int32_t id = ReadInt32();
        size_t mat = pos_;
        int32_t meta = ReadInt32();
        auto it = classById_.find(meta);
        // Unlike an object reference, a class description must come first, because the members
        // cannot be read without it.
        if (it == classById_.end()) Fail(ErrorCode::UnknownId, mat, "class description " + std::to_string(meta) + " is not defined before its use");
        return StartClass(it->second, id, at, out);
      }
      case RecordType::SystemClassWithMembers: {
        // The description's object id is also the id of this first object. The three cases below
        // work alike and differ in whether types and a library id are present.
        uint32_t ci = ReadClassInfo(true, false, false, at);
        return StartClass(ci, g_.classes[ci].objectId, at, out);
      }
      case RecordType::ClassWithMembers: {
        uint32_t ci = ReadClassInfo(false, false, true, at);
        return StartClass(ci, g_.classes[ci].objectId, at, out);
      }
      case RecordType::SystemClassWithMembersAndTypes: {
        uint32_t ci = ReadClassInfo(true, true, false, at);
        return StartClass(ci, g_.classes[ci].objectId, at, out);
      }
      case RecordType::ClassWithMembersAndTypes: {
        uint32_t ci = ReadClassInfo(false, true, true, at);
        return StartClass(ci, g_.classes[ci].objectId, at, out);
      }
      // A string is complete once its text is read, so it pushes no frame.
      case RecordType::BinaryObjectString: {
        Object o;
        o.kind = Object::Kind::String;
        o.id = ReadInt32();
        o.text = ReadString();
        out.kind = Value::Kind::Object;
        out.object = AddObject(std::move(o), at);
        return true;
      }
      case RecordType::BinaryArray: {
        int32_t id = ReadInt32();
        size_t kat = pos_;
        uint8_t kind = ReadByte();
        if (kind > 5) Fail(ErrorCode::BadValue, kat, "array kind " + std::to_string(kind));
        size_t rat = pos_;
        int32_t rank = ReadInt32();
        if (rank != 1) Fail(ErrorCode::BadValue, rat, "array rank " + std::to_string(rank) + " (only single-dimension arrays are read)");
        // The element type is not known yet, so no minimum size is applied; StartArray checks the
        // length again for primitives.
        uint32_t length = ReadCount("array length", Limits::kMaxArrayLength, 0);
        // Kinds 3 to 5 also store a lower bound. It has to be consumed even though only 0 is
        // accepted, as the element type follows it.
        if (kind >= 3) {
          size_t lat = pos_;
          int32_t lower = ReadInt32();
          if (lower != 0) Fail(ErrorCode::BadValue, lat, "array lower bound " + std::to_string(lower));
        }
        size_t tat = pos_;
        uint8_t et = ReadByte();
        if (et > 7) Fail(ErrorCode::BadValue, tat, "array element type " + std::to_string(et));
        PrimitiveType prim = PrimitiveType::None;
        ReadAdditionalInfo(static_cast<BinaryType>(et), &prim);
        Slot slot = static_cast<BinaryType>(et) == BinaryType::Primitive ? Slot::Primitive : Slot::Record;
        return StartArray(id, length, slot, prim, at, out);
      }
      case RecordType::ArraySinglePrimitive: {
        int32_t id = ReadInt32();
        // Each primitive takes at least one byte, so the length can be checked against the rest of
        // the stream at once.
        uint32_t length = ReadCount("array length", Limits::kMaxArrayLength, 1);
        PrimitiveType prim = ReadPrimitiveType(true);
        return StartArray(id, length, Slot::Primitive, prim, at, out);
      }
      case RecordType::ArraySingleObject:
      case RecordType::ArraySingleString: {
        int32_t id = ReadInt32();
        uint32_t length = ReadCount("array length", Limits::kMaxArrayLength, 0);
        return StartArray(id, length, Slot::Record, PrimitiveType::None, at, out);
      }
      default:
        // Types beyond the known range fail here as unknown. The others, with 21 and 22, return
        // false, and the caller reports them as out of place.
        if (rt > static_cast<uint8_t>(RecordType::ArraySingleString) && rt != 21 && rt != 22)
          Fail(ErrorCode::UnknownRecord, at, "record type " + std::to_string(rt));
        return false;
    }
  }

  /// The next member or element of the innermost frame.
  void FillNext() {
    Frame f = stack_.back();  // copy: pushing a child may reallocate the stack
    Slot slot = f.elementSlot;
    PrimitiveType prim = f.elementPrimitive;
    if (!f.isArray) {
      // A class has a type for each member, so the slot is chosen anew every time; an array uses
      // the one kind stored in its frame.
      const ClassInfo& ci = g_.classes[g_.objects[f.object].classIndex];
      if (!ci.memberTypes.empty() && ci.memberTypes[f.next] == BinaryType::Primitive) {
        slot = Slot::Primitive;
        prim = ci.memberPrimitives[f.next];
      } else {
        slot = Slot::Record;
      }
    }
    if (slot == Slot::Primitive) {
      Value v = ReadPrimitive(prim);
      g_.objects[f.object].values.push_back(v);
      ++stack_.back().next;
      return;
    }
    size_t at = pos_;
    uint8_t rt = ReadByte();
    // Library records may stand in front of a value. They fill no slot, and `at` moves on so that
    // errors point at the value's own record.
    while (rt == static_cast<uint8_t>(RecordType::BinaryLibrary)) {
      ReadLibrary();
      at = pos_;
      rt = ReadByte();
    }
    Value v;
    switch (static_cast<RecordType>(rt)) {
      // `v` is still a default Value, which is how a null is stored below.
      case RecordType::ObjectNull: break;
      case RecordType::ObjectNullMultiple256:
      case RecordType::ObjectNullMultiple: {
        if (!f.isArray) Fail(ErrorCode::UnexpectedRecord, at, "a run of nulls among class members");
        uint32_t n = rt == static_cast<uint8_t>(RecordType::ObjectNullMultiple256) ? ReadByte() : ReadCount("null run", Limits::kMaxArrayLength, 0);
        // The run must fit the slots left: an array of 10 with 4 filled takes at most 6. Run drops
        // full frames first, so the subtraction cannot wrap.
        if (n == 0 || n > f.count - f.next) Fail(ErrorCode::BadLength, at, "null run of " + std::to_string(n) + " does not fit the array");
        auto& vals = g_.objects[f.object].values;
        vals.insert(vals.end(), n, Value{});
        stack_.back().next += n;
        return;
      }
      case RecordType::MemberReference: {
        v.kind = Value::Kind::Reference;
        size_t rat = pos_;
        v.refId = ReadInt32();
        // Only noted here; Run checks the id at the end, since its object may come later.
        references_.emplace_back(v.refId, rat);
        break;
      }
      case RecordType::MemberPrimitiveTyped: v = ReadPrimitive(ReadPrimitiveType(true)); break;
      case RecordType::MessageEnd:
      case RecordType::SerializedStreamHeader:
        Fail(ErrorCode::UnexpectedRecord, at, "record type " + std::to_string(rt) + " inside an object");
      default: {
        // The slot is taken before the child's members are read.
        ++stack_.back().next;
        // After the call below, the top of the stack may be the child's frame, so the parent is
        // remembered by index.
        uint32_t parent = f.object;
        Value child;
        if (!ReadObjectRecord(rt, at, child)) Fail(ErrorCode::UnexpectedRecord, at, "record type " + std::to_string(rt) + " cannot be a value");
        // Looked up again by index because adding the child may have moved `objects`. The child's
        // own values may still be unread, but its index is final.
        g_.objects[parent].values.push_back(child);
        return;
      }
    }
    g_.objects[f.object].values.push_back(v);
    ++stack_.back().next;
  }

  // A view and not a copy, so the input must outlive the parser.
  std::string_view in_;
  size_t pos_ = 0;
  Graph g_;
  std::vector<Frame> stack_;
  // Object id of the introducing record to index in `g_.classes`.
  std::unordered_map<int32_t, uint32_t> classById_;
  // Each id with the byte offset where it was read, for the checks at the end of Run.
  std::vector<std::pair<int32_t, size_t>> references_;
  std::vector<std::pair<int32_t, size_t>> libraryUses_;
  size_t slots_ = 0;
};

}  // namespace

ParseResult Parse(std::string_view bytes) {
  ParseResult r;
  try {
    Parser p(bytes);
    // The graph is assigned only when Run returns, so after a failure it stays empty and holds no
    // half-read objects.
    r.graph = p.Run();
  } catch (const Failure& f) {
    r.error = f.error;
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported like any other limit, with offset 0 because the position
    // is not known here.
    r.error = Error{ErrorCode::LimitExceeded, 0, "out of memory while reading"};
  }
  return r;
}

}  // namespace ts::nrbf
