#pragma once
// Low-level MS-NRBF record writer: appends records to a byte string. It knows the record
// layouts, not the object graph; the save codec decides what to write and in which order
// (the order the standard BinaryFormatter uses: root first, then every referenced object
// once, in the order of first reference).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/nrbf_reader.h"

namespace ts::nrbf {

/// One member of a class description with member types.
struct MemberSpec {
  std::string_view name;
  BinaryType type;
  PrimitiveType primitive = PrimitiveType::None;  // Primitive members
  std::string_view className = {};                // SystemClass and Class members
  int32_t libraryId = 0;                          // Class members
};

class StreamWriter {
 public:
  std::string& bytes() { return out_; }

  void Header(int32_t rootId);
  void Library(int32_t id, std::string_view name);
  /// ClassWithMembersAndTypes (libraryId != 0) or SystemClassWithMembersAndTypes.
  void ClassWithTypes(int32_t id, std::string_view name, const std::vector<MemberSpec>& members, int32_t libraryId);
  /// A class record reusing the description written with object `metadataId`.
  void ClassWithId(int32_t id, int32_t metadataId);
  void String(int32_t id, std::string_view text);
  /// A single-dimension BinaryArray of class (libraryId != 0) or system-class elements.
  void ClassArray(int32_t id, int32_t length, std::string_view elementClass, int32_t libraryId);
  void Reference(int32_t id);
  void Null();
  /// `count` null array slots in the compact form the standard writer uses.
  void Nulls(int32_t count);
  void Int32(int32_t v);
  void End();

 private:
  void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void Text(std::string_view s);
  std::string out_;
};

}  // namespace ts::nrbf
