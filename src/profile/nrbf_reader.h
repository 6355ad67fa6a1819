#pragma once
// A strict reader of MS-NRBF streams (the binary record format of .NET's BinaryFormatter).
// It decodes records into a neutral object graph and nothing else: no type is loaded by
// name and no code runs. Parsing is iterative (an explicit, capped stack, never the call
// stack), and every length, count and id is checked against the bytes that remain and
// against the fixed caps in `Limits`, so a small input cannot make it allocate much.
// Every malformed input yields an `Error`; the reader never throws past its API.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ts::nrbf {

enum class RecordType : uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembers = 2,
  ClassWithMembers = 3,
  SystemClassWithMembersAndTypes = 4,
  ClassWithMembersAndTypes = 5,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
  BinaryLibrary = 12,
  ObjectNullMultiple256 = 13,
  ObjectNullMultiple = 14,
  ArraySinglePrimitive = 15,
  ArraySingleObject = 16,
  ArraySingleString = 17,
};

enum class BinaryType : uint8_t {
  Primitive = 0,
  String = 1,
  Object = 2,
  SystemClass = 3,
  Class = 4,
  ObjectArray = 5,
  StringArray = 6,
  PrimitiveArray = 7,
};

enum class PrimitiveType : uint8_t {
  None = 0,
  Boolean = 1,
  Byte = 2,
  Char = 3,
  Decimal = 5,
  Double = 6,
  Int16 = 7,
  Int32 = 8,
  Int64 = 9,
  SByte = 10,
  Single = 11,
  TimeSpan = 12,
  DateTime = 13,
  UInt16 = 14,
  UInt32 = 15,
  UInt64 = 16,
};

/// Fixed caps, far above what a profile needs (tens of entries) and far below what
/// would hurt: the worst case stays in the tens of megabytes.
struct Limits {
  static constexpr size_t kMaxInputBytes = 16u << 20;
  static constexpr uint32_t kMaxStringBytes = 1u << 20;
  static constexpr uint32_t kMaxMembers = 1024;     // per class
  static constexpr uint32_t kMaxArrayLength = 1u << 20;
  static constexpr size_t kMaxValueSlots = 1u << 21;  // all members and elements of a stream
  static constexpr size_t kMaxObjects = 1u << 20;
  static constexpr size_t kMaxDepth = 32;  // nesting of inline records
};

enum class ErrorCode {
  Truncated,         // the input ends inside a record
  BadHeader,         // no header, or a version other than 1.0
  UnknownRecord,     // a record type byte the format does not define
  UnexpectedRecord,  // a valid record where it cannot stand
  BadLength,         // a negative or impossible length or count
  LimitExceeded,     // past one of the fixed caps
  DuplicateId,       // two objects, libraries or class descriptions with one id
  UnknownId,         // a reference, library or class description that does not exist
  BadString,         // a string that is not valid UTF-8
  BadPrimitive,      // an unknown or unusable primitive type
  TrailingData,      // bytes after the end record
  WrongRoot,         // the root is not the expected record
  WrongType,         // a value of another kind than the field needs
  MissingMember,     // a field the record needs is not in the stream
  BadValue,          // a value the record cannot hold (e.g. a list size past its array)
};
const char* ToString(ErrorCode code);

struct Error {
  ErrorCode code = ErrorCode::BadValue;
  size_t offset = 0;  // byte offset in the input where it was found
  std::string message;
  /// "message (at byte N)".
  std::string Describe() const;
};

/// One member or element value.
struct Value {
  enum class Kind : uint8_t { Null, Primitive, Reference, Object };
  Kind kind = Kind::Null;
  PrimitiveType primitive = PrimitiveType::None;
  int64_t integer = 0;  // integers, booleans, chars (code point), ticks
  double real = 0;      // Single and Double
  int32_t refId = 0;    // Reference: the object id referred to
  uint32_t object = 0;  // Object: index into Graph::objects (an inline record)
};

struct ClassInfo {
  int32_t objectId = 0;  // id of the object that described it (ClassWithId refers to it)
  std::string name;
  std::vector<std::string> memberNames;
  std::vector<BinaryType> memberTypes;       // empty for records without member types
  std::vector<PrimitiveType> memberPrimitives;  // per member, for Primitive members
  bool system = false;
  int32_t libraryId = 0;  // 0 for system classes
};

struct Object {
  enum class Kind : uint8_t { Class, Array, String };
  Kind kind = Kind::Class;
  int32_t id = 0;
  uint32_t classIndex = 0;  // Class: index into Graph::classes
  std::vector<Value> values;  // Class: one per member; Array: one per element
  std::string text;           // String
  size_t offset = 0;          // where its record starts
};

struct Graph {
  int32_t rootId = 0;
  std::vector<ClassInfo> classes;
  std::vector<Object> objects;
  std::unordered_map<int32_t, uint32_t> objectById;
  std::unordered_map<int32_t, std::string> libraries;

  const Object* Find(int32_t id) const;
  /// The object a Reference or Object value stands for; nullptr for anything else.
  const Object* Resolve(const Value& v) const;
  const ClassInfo& ClassOf(const Object& o) const { return classes[o.classIndex]; }
};

struct ParseResult {
  std::optional<Graph> graph;
  Error error;  // meaningful when !graph
  bool ok() const { return graph.has_value(); }
};

/// Decodes one whole stream: header, records, end record, nothing after it. Every
/// reference must resolve to an object of the stream (forward references allowed).
ParseResult Parse(std::string_view bytes);

/// A type name without the Version, Culture and PublicKeyToken parts of its assembly
/// names: "List`1[[ChestData, Treadstorm, Version=1.0.0.0, ...]]" ->
/// "List`1[[ChestData, Treadstorm]]".
std::string NormalizeTypeName(std::string_view name);

/// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view s);

}  // namespace ts::nrbf
