#pragma once
// The one way a number is read from the command line. A value is refused unless it is
// the whole argument, a plain decimal number (no sign for a range that starts at 0, no
// "inf", "nan", hex or trailing text), and inside its range; the message names the option,
// quotes the value (escaped) and gives the range. Every command's numeric options go
// through here.
#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ts {

/// "--frames: expected a whole number from 0 to 1000000, found \"abc\"" on failure.
std::optional<int64_t> ParseIntegerArg(std::string_view option, std::string_view text, int64_t min, int64_t max,
                                       std::string* error);
/// Finite decimal numbers only.
std::optional<double> ParseRealArg(std::string_view option, std::string_view text, double min, double max,
                                   std::string* error);

/// `text` with quotes, backslashes and bytes outside printable ASCII escaped (\", \\,
/// \n, \xHH), so a message never carries raw input bytes.
std::string QuoteEscaped(std::string_view text);

/// CLI11 options that read through the functions above; a bad value is a CLI11
/// validation error (exit code below 128 with the message).
CLI::Option* AddIntegerOption(CLI::App& app, const std::string& name, std::optional<int64_t>& out, int64_t min, int64_t max,
                              const std::string& help);
CLI::Option* AddRealOption(CLI::App& app, const std::string& name, std::optional<double>& out, double min, double max,
                           const std::string& help);

/// The same into a plain field (left as it is when the option is not given).
CLI::Option* AddIntegerOption(CLI::App& app, const std::string& name, int& out, int64_t min, int64_t max, const std::string& help);
CLI::Option* AddRealOption(CLI::App& app, const std::string& name, float& out, double min, double max, const std::string& help);
/// A text option whose value may not be empty ("--tank \"\"" is a mistake, not a default).
CLI::Option* AddTextOption(CLI::App& app, const std::string& name, std::string& out, const std::string& help);

/// Integer options of the benchmarks and other hand-parsed argument lists: `args[i]` is
/// the option, `args[i + 1]` its value. Throws CLI::ValidationError on a missing or bad
/// value.
int64_t IntegerArgAt(const std::vector<std::string>& args, size_t i, int64_t min, int64_t max);
double RealArgAt(const std::vector<std::string>& args, size_t i, double min, double max);

/// A hand-parsed option list (a benchmark's): every option must be one of those
/// declared, numbers read as above, a value must follow its option. Read throws
/// CLI::ValidationError naming the first problem and the known options.
class OptionReader {
 public:
  OptionReader& Integer(std::string name, int& out, int64_t min, int64_t max);
  OptionReader& Real(std::string name, float& out, double min, double max);
  OptionReader& Flag(std::string name, bool& out, bool value = true);
  void Read(const std::vector<std::string>& args) const;

 private:
  struct Option {
    std::string name;
    int* integer = nullptr;
    float* real = nullptr;
    bool* flag = nullptr;
    bool flagValue = true;
    double min = 0, max = 0;
  };
  std::vector<Option> options_;
};

/// Ranges shared by several commands.
inline constexpr int64_t kMaxSeed = 4294967295;  // the engine's seed is 32 bits
inline constexpr int64_t kMaxFrames = 100'000'000;
inline constexpr double kMaxSeconds = 1'000'000;

}  // namespace ts
