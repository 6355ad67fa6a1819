// Content errors name the file, the JSON path and what was expected.
#include <gtest/gtest.h>

#include "content/json_reader.h"

namespace ts {
namespace {

// Parses short JSON texts and reads them through JsonNode, checking both the values returned and
// the wording of the errors. The helper takes the text and a function that performs the reads, and
// gives back the message of a ContentError or an empty string if all went well. Syntax errors and
// wrong reads therefore go through the same comparison. Later tests cover defaults, a missing file
// and the escaping of bad bytes.
std::string ErrorOf(const std::string& json, const std::function<void(const JsonNode&)>& read) {
  try {
    read(ParseJson(json, "tanks.json"));
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

TEST(JsonReader, ErrorsNameFilePathAndExpectation) {
  struct Case {
    const char* json;
    std::function<void(const JsonNode&)> read;
    const char* message;
  };
  // A wrong value is reported at its own path, a missing member at the object that lacks it. A
  // slash inside a key is written as ~1, as in JSON Pointer, so the key a/b appears as /a~1b. The
  // value 3000000000 is a valid JSON integer but exceeds the 32-bit maximum of 2147483647.
  Case cases[] = {
      {R"({"tanks":[{"health":10},{"health":"x"}]})",
       [](const JsonNode& r) { for (auto& t : r["tanks"].Items()) t["health"].Int(); },
       "tanks.json: at /tanks/1/health: expected an integer, found string"},
      {R"({"tanks":[{}]})", [](const JsonNode& r) { r["tanks"].Items()[0]["name"].String(); },
       "tanks.json: at /tanks/0: expected a member \"name\""},
      {R"({"speed": 2.5})", [](const JsonNode& r) { r["speed"].Int(); },
       "tanks.json: at /speed: expected an integer, found 2.5"},
      {R"({"level": 40})", [](const JsonNode& r) { r["level"].Int(1, 30); },
       "tanks.json: at /level: expected an integer in 1..30, found 40"},
      {R"({"pos": [1, 2]})", [](const JsonNode& r) { r["pos"].Vec3(); },
       "tanks.json: at /pos: expected an array of 3 numbers [x, y, z]"},
      {R"({"a/b": {"c": true}})", [](const JsonNode& r) { r["a/b"]["c"].Int(); },
       "tanks.json: at /a~1b/c: expected an integer, found boolean"},
      {R"({"helth": 1})", [](const JsonNode& r) { r.AllowOnly({"health"}); },
       "tanks.json: at /helth: expected one of the known members (health)"},
      {R"({"big": 3000000000})", [](const JsonNode& r) { r["big"].Int(); },
       "tanks.json: at /big: expected a 32-bit integer"},
      {R"([1,)", [](const JsonNode&) {}, "tanks.json: at /: expected valid JSON"},
      // null is a value, not an absent member: it never stands for the default.
      {R"({"speed": null})", [](const JsonNode& r) { r.Float("speed", 1); }, "tanks.json: at /speed: expected a number, found null"},
      {R"({"level": null})", [](const JsonNode& r) { if (auto v = r.Optional("level")) v->Int(); },
       "tanks.json: at /level: expected an integer, found null"},
  };
  for (auto& c : cases) {
    std::string got = ErrorOf(c.json, c.read);
    // rfind with position 0 matches only at the start, so this is a prefix test. Text after the
    // prefix, such as details of a syntax error, may vary.
    EXPECT_EQ(got.rfind(c.message, 0), 0u) << "got: " << got << "\nwanted: " << c.message;
  }
}

TEST(JsonReader, ReadsTypedValuesAndDefaults) {
  auto r = ParseJson(R"({"n": 3, "f": 1.5, "b": true, "s": "x", "v": [1, 2, 3], "c": "#ff8000"})", "a.json");
  EXPECT_EQ(r["n"].Int(), 3);
  // An integer in the JSON may also be read as a float.
  EXPECT_FLOAT_EQ(r["n"].Float(), 3.0f);
  EXPECT_FLOAT_EQ(r["f"].Float(), 1.5f);
  EXPECT_TRUE(r["b"].Bool());
  EXPECT_EQ(r["v"].Vec3(), Vector3(1, 2, 3));
  EXPECT_EQ(r.Int("missing", 7), 7);
  EXPECT_EQ(r.String("s", "d"), "x");
  Color c = r["c"].ColorValue();
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  // The green byte 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(c.g, 0.502f, 1e-3);
  EXPECT_FALSE(r.Optional("missing").has_value());
}

TEST(JsonReader, MissingFileIsAContentError) {
  try {
    // The first argument is the path to open, the second the name used in the message.
    LoadJsonFile("/nonexistent/x.json", "x.json");
    FAIL();
  } catch (const ContentError& e) {
    EXPECT_EQ(std::string(e.what()), "x.json: at /: expected a readable file");
  }
}

// Messages carry bad input escaped: control bytes and broken UTF-8 as \xHH; readable
// text (Cyrillic included) as it is.
TEST(JsonReader, MessagesQuoteBadInputEscaped) {
  // The doubled backslashes leave the escapes to the JSON parser, which turns them into real
  // control bytes. The Cyrillic key is plain UTF-8 in the input.
  std::string m = ErrorOf("{\"a\\u0001\": 1, \"\u0422\u0430\u043d\u043a\": \"\\u001b[2J\"}", [](const JsonNode& r) {
    r.AllowOnly({"x"});
  });
  EXPECT_NE(m.find("at /a\\x01: expected"), std::string::npos) << m;
  // Builds the error directly, since the bytes FF and FE can never occur in valid UTF-8. The
  // escape byte is written out as well, while the Cyrillic letter after it stays readable.
  ContentError e("f.json", "/\xff\xfe", "a name, found \"\x1b[2J\u0422\"");
  EXPECT_STREQ(e.what(), "f.json: at /\\xFF\\xFE: expected a name, found \"\\x1B[2J\u0422\"");
  EXPECT_EQ(e.path(), "/\xff\xfe");  // the parts keep their bytes
  // Syntax errors quote what was read as well.
  std::string syntax = ErrorOf("[\"\xff\xfe\x80", [](const JsonNode&) {});
  // Bytes below 0x20 are control characters and bytes from 0xF5 up never occur in UTF-8, so
  // neither may reach the message raw.
  for (char c : syntax) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0xF5) << syntax;
}

}  // namespace
}  // namespace ts
