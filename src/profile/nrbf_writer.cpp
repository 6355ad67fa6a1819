/*
 * Appends NRBF records to one growing buffer, building each from single bytes, little-endian
 * integers and length-prefixed text. Nothing is checked or remembered between calls, so the caller
 * must keep ids unique, write Header first and End last, and follow a class or array record with
 * exactly the values it announced.
 */
#include "profile/nrbf_writer.h"

namespace ts::nrbf {

// Works on an unsigned copy and sends the low byte first, whatever the host's byte order: 258
// becomes 02 01 00 00.
void StreamWriter::Int32(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int k = 0; k < 4; ++k) Byte(static_cast<uint8_t>(u >> (8 * k)));
}

void StreamWriter::Text(std::string_view s) {
  // 7-bit length prefix, then the UTF-8 bytes.
  auto n = static_cast<uint32_t>(s.size());
  // Seven bits per byte, lowest group first, the high bit set while more follow: 300 gives AC 02.
  // An empty string still writes one 0 byte.
  do {
    uint8_t b = n & 0x7F;
    n >>= 7;
    if (n) b |= 0x80;
    Byte(b);
  } while (n);
  out_.append(s);
}

void StreamWriter::Header(int32_t rootId) {
  Byte(static_cast<uint8_t>(RecordType::SerializedStreamHeader));
  Int32(rootId);
  Int32(-1);
  // Major version 1, then minor 0; the reader reports another version as BadHeader.
  Int32(1);
  Int32(0);
}

void StreamWriter::Library(int32_t id, std::string_view name) {
  Byte(static_cast<uint8_t>(RecordType::BinaryLibrary));
  Int32(id);
  Text(name);
}

void StreamWriter::ClassWithTypes(int32_t id, std::string_view name, const std::vector<MemberSpec>& members,
                                  int32_t libraryId) {
  Byte(static_cast<uint8_t>(libraryId ? RecordType::ClassWithMembersAndTypes : RecordType::SystemClassWithMembersAndTypes));
  Int32(id);
  Text(name);
  Int32(static_cast<int32_t>(members.size()));
  // Names, type bytes and extra type details are three consecutive blocks in the format, so these
  // loops cannot be merged.
  for (const auto& m : members) Text(m.name);
  for (const auto& m : members) Byte(static_cast<uint8_t>(m.type));
  for (const auto& m : members) {
    switch (m.type) {
      case BinaryType::Primitive:
      case BinaryType::PrimitiveArray: Byte(static_cast<uint8_t>(m.primitive)); break;
      case BinaryType::SystemClass: Text(m.className); break;
      case BinaryType::Class:
        Text(m.className);
        Int32(m.libraryId);
        break;
      default: break;
    }
  }
  if (libraryId) Int32(libraryId);
}

void StreamWriter::ClassWithId(int32_t id, int32_t metadataId) {
  Byte(static_cast<uint8_t>(RecordType::ClassWithId));
  Int32(id);
  Int32(metadataId);
}

void StreamWriter::String(int32_t id, std::string_view text) {
  Byte(static_cast<uint8_t>(RecordType::BinaryObjectString));
  Int32(id);
  Text(text);
}

void StreamWriter::ClassArray(int32_t id, int32_t length, std::string_view elementClass, int32_t libraryId) {
  Byte(static_cast<uint8_t>(RecordType::BinaryArray));
  Int32(id);
  Byte(0);  // single-dimension
  Int32(1);
  Int32(length);
  if (libraryId) {
    Byte(static_cast<uint8_t>(BinaryType::Class));
    Text(elementClass);
    Int32(libraryId);
  } else {
    Byte(static_cast<uint8_t>(BinaryType::SystemClass));
    Text(elementClass);
  }
}

void StreamWriter::Reference(int32_t id) {
  Byte(static_cast<uint8_t>(RecordType::MemberReference));
  Int32(id);
}

void StreamWriter::Null() { Byte(static_cast<uint8_t>(RecordType::ObjectNull)); }

void StreamWriter::Nulls(int32_t count) {
  if (count <= 0) return;
  // One null takes 1 byte, 2 to 255 take 2, and from 256 the count needs a full Int32.
  if (count == 1) {
    Null();
  } else if (count < 256) {
    Byte(static_cast<uint8_t>(RecordType::ObjectNullMultiple256));
    Byte(static_cast<uint8_t>(count));
  } else {
    Byte(static_cast<uint8_t>(RecordType::ObjectNullMultiple));
    Int32(count);
  }
}

void StreamWriter::End() { Byte(static_cast<uint8_t>(RecordType::MessageEnd)); }

}  // namespace ts::nrbf
