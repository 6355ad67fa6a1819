/*
 * Turns command-line text into range-checked numbers and builds a refusal message when it cannot.
 * ParseIntegerArg and ParseRealArg check the text and return nullopt on a bad value; the CLI11
 * wrappers and the ArgAt functions turn that into a thrown CLI::ValidationError. OptionReader
 * collects options as pointers to the caller's fields, and Read later fills those fields from an
 * argument list, so they must be declared before Read and still exist when it runs.
 */
#include "platform/cli/cli_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace ts {

namespace {

std::string RangeText(double min, double max) {
  std::ostringstream s;
  // The default of 6 digits would print 1000000 as 1e+06; with 15 it stays 1000000.
  s.precision(15);
  s << min << " to " << max;
  return s.str();
}

std::string Refusal(std::string_view option, const char* kind, const std::string& range, std::string_view text) {
  return std::string(option) + ": expected " + kind + " from " + range + ", found " + QuoteEscaped(text);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string QuoteEscaped(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Where char is signed, a byte such as 0xE9 is negative: it would print sign-extended instead
    // of as \xE9.
    auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::optional<int64_t> ParseIntegerArg(std::string_view option, std::string_view text, int64_t min, int64_t max,
                                       std::string* error) {
  auto fail = [&]() -> std::optional<int64_t> {
    if (error) *error = Refusal(option, "a whole number", std::to_string(min) + " to " + std::to_string(max), text);
    return std::nullopt;
  };
  std::string_view digits = text;
  // The minus is stripped for the digit check alone; from_chars below gets the whole text. When
  // min is 0 or more it stays and fails that check, so even -0 is refused.
  if (!digits.empty() && digits.front() == '-' && min < 0) digits.remove_prefix(1);
  // INT64_MAX has 19 digits, so longer text is refused even if it is only padded with zeros.
  // Nineteen digits can still overflow, as 9999999999999999999 does, and from_chars reports that
  // through ec.
  if (digits.empty() || digits.size() > 19) return fail();
  for (char c : digits)
    if (!IsDigit(c)) return fail();
  int64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || v < min || v > max) return fail();
  return v;
}

std::optional<double> ParseRealArg(std::string_view option, std::string_view text, double min, double max,
                                   std::string* error) {
  auto fail = [&]() -> std::optional<double> {
    if (error) *error = Refusal(option, "a number", RangeText(min, max), text);
    return std::nullopt;
  };
  // Plain decimal notation: [-]digits[.digits] (strtod alone would take "inf", "0x1p3", " 1").
  size_t i = 0, n = text.size();
  if (i < n && text[i] == '-') ++i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < n && IsDigit(text[i])) ++i, ++intDigits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && IsDigit(text[i])) ++i, ++fracDigits;
  }
  // Both 5. and .5 pass, while a lone minus or point has no digits and fails. 1e5 stops at the e,
  // so i is 1 and n is 3.
  if (i != n || intDigits + fracDigits == 0 || n > 64) return fail();
  // strtod needs a terminating null, which a string_view does not promise.
  std::string copy(text);
  double v = std::strtod(copy.c_str(), nullptr);
  if (!std::isfinite(v) || v < min || v > max) return fail();
  return v;
}

CLI::Option* AddIntegerOption(CLI::App& app, const std::string& name, std::optional<int64_t>& out, int64_t min, int64_t max,
                              const std::string& help) {
  // Taken as a string so that ParseIntegerArg sees the raw text. The callback runs during parsing,
  // after this function has returned: name and the bounds are copied, and out must outlive the
  // parse.
  return app.add_option_function<std::string>(
      name,
      [&out, name, min, max](const std::string& text) {
        std::string error;
        // A refused value leaves out as nullopt, even if it held a number before.
        out = ParseIntegerArg(name, text, min, max, &error);
        if (!out) throw CLI::ValidationError(error);
      },
      help + " (" + std::to_string(min) + " to " + std::to_string(max) + ")");
}

CLI::Option* AddRealOption(CLI::App& app, const std::string& name, std::optional<double>& out, double min, double max,
                           const std::string& help) {
  return app.add_option_function<std::string>(
      name,
      [&out, name, min, max](const std::string& text) {
        std::string error;
        out = ParseRealArg(name, text, min, max, &error);
        if (!out) throw CLI::ValidationError(error);
      },
      help + " (" + RangeText(min, max) + ")");
}

CLI::Option* AddIntegerOption(CLI::App& app, const std::string& name, int& out, int64_t min, int64_t max,
                              const std::string& help) {
  return app.add_option_function<std::string>(
      name,
      [&out, name, min, max](const std::string& text) {
        std::string error;
        // Held in a local first, so a refused value leaves the field untouched.
        auto v = ParseIntegerArg(name, text, min, max, &error);
        if (!v) throw CLI::ValidationError(error);
        // This narrowing is unchecked, so min and max must lie within int.
        out = static_cast<int>(*v);
      },
      help + " (" + std::to_string(min) + " to " + std::to_string(max) + ")");
}

CLI::Option* AddRealOption(CLI::App& app, const std::string& name, float& out, double min, double max, const std::string& help) {
  return app.add_option_function<std::string>(
      name,
      [&out, name, min, max](const std::string& text) {
        std::string error;
        auto v = ParseRealArg(name, text, min, max, &error);
        if (!v) throw CLI::ValidationError(error);
        out = static_cast<float>(*v);
      },
      help + " (" + RangeText(min, max) + ")");
}

CLI::Option* AddTextOption(CLI::App& app, const std::string& name, std::string& out, const std::string& help) {
  return app.add_option_function<std::string>(
      name,
      [&out, name](const std::string& text) {
        if (text.empty()) throw CLI::ValidationError(name + ": expected a value, found \"\" (leave the option out for the default)");
        out = text;
      },
      help);
}

int64_t IntegerArgAt(const std::vector<std::string>& args, size_t i, int64_t min, int64_t max) {
  // The index i must itself be valid, because the message reads args[i].
  if (i + 1 >= args.size()) throw CLI::ValidationError(args[i] + ": a value must follow");
  std::string error;
  auto v = ParseIntegerArg(args[i], args[i + 1], min, max, &error);
  if (!v) throw CLI::ValidationError(error);
  return *v;
}

double RealArgAt(const std::vector<std::string>& args, size_t i, double min, double max) {
  if (i + 1 >= args.size()) throw CLI::ValidationError(args[i] + ": a value must follow");
  std::string error;
  auto v = ParseRealArg(args[i], args[i + 1], min, max, &error);
  if (!v) throw CLI::ValidationError(error);
  return *v;
}

OptionReader& OptionReader::Integer(std::string name, int& out, int64_t min, int64_t max) {
  // Integer bounds are kept as doubles, which hold whole numbers exactly up to 2^53, so limits in
  // the range of int survive the conversion back in Read.
  options_.push_back({.name = std::move(name), .integer = &out, .min = static_cast<double>(min), .max = static_cast<double>(max)});
  return *this;
}

OptionReader& OptionReader::Real(std::string name, float& out, double min, double max) {
  options_.push_back({.name = std::move(name), .real = &out, .min = min, .max = max});
  return *this;
}

OptionReader& OptionReader::Flag(std::string name, bool& out, bool value) {
  options_.push_back({.name = std::move(name), .flag = &out, .flagValue = value});
  return *this;
}

// Fields are written while the list is walked, so when a later argument throws, earlier ones have
// already taken effect. An option given twice keeps the later value.
void OptionReader::Read(const std::vector<std::string>& args) const {
  for (size_t i = 0; i < args.size(); ++i) {
    const Option* option = nullptr;
    for (const Option& s : options_)
      if (s.name == args[i]) option = &s;
    if (!option) {
      std::string known;
      for (const Option& s : options_) known += (known.empty() ? "" : ", ") + s.name + (s.flag ? "" : " N");
      throw CLI::ValidationError("unknown option " + QuoteEscaped(args[i]) +
                                 (known.empty() ? std::string(" (this one takes none)") : " (known: " + known + ")"));
    }
    // The one pointer that is set picks the branch. The number branches pass i, then step it onto
    // the value: with --frames at 0 and 10 at 1, i becomes 1 and the loop goes on at 2.
    if (option->flag) {
      *option->flag = option->flagValue;
    } else if (option->integer) {
      *option->integer = static_cast<int>(IntegerArgAt(args, i++, static_cast<int64_t>(option->min), static_cast<int64_t>(option->max)));
    } else {
      *option->real = static_cast<float>(RealArgAt(args, i++, option->min, option->max));
    }
  }
}

}  // namespace ts
