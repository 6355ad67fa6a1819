/*
 * Builds shell command lines for the game binary, runs them through Exec and reads values back
 * from the printed text. ResultLine finds the line, ResultKeys splits it, and ResultNumber
 * converts one value.
 */
#include "tests/support/app_run.h"

#include <fstream>
#include <sstream>

namespace ts::testing {

std::string Treadstorm(const std::string& args, const std::string& env) {
  // The audio setting follows env, so it overrides a driver named there and still works behind env
  // -u NAME.
  return (env.empty() ? "" : env + " ") + "SDL_AUDIODRIVER=dummy " + TREADSTORM_BINARY + " " + args;
}

ExecResult RunTreadstorm(const std::string& args, const std::string& env) { return Exec(Treadstorm(args, env)); }

std::string WindowEnv(const std::string& display) { return "DISPLAY=" + display + " SDL_VIDEODRIVER=x11"; }

std::string ResultLine(const std::string& out, const std::string& kind) {
  const std::string head = "RESULT " + kind + " ";
  const size_t at = out.rfind(head);
  if (at == std::string::npos) return "";
  // With no closing newline, find gives npos and the huge count makes substr stop at the end of
  // out.
  return out.substr(at, out.find('\n', at) - at);
}

std::map<std::string, std::string> ResultKeys(const std::string& out, const std::string& kind) {
  std::map<std::string, std::string> keys;
  std::istringstream words(ResultLine(out, kind));
  // Splits at the first '=', so a=b=c stores b=c under a; a repeated key keeps its last value.
  for (std::string w; words >> w;)
    if (size_t eq = w.find('='); eq != std::string::npos) keys[w.substr(0, eq)] = w.substr(eq + 1);
  return keys;
}

double ResultNumber(const std::map<std::string, std::string>& keys, const std::string& key) {
  auto it = keys.find(key);
  return it == keys.end() ? -99999.0 : std::stod(it->second);
}

std::filesystem::path WriteText(const TempDir& dir, const std::string& name, const std::string& text) {
  const std::filesystem::path path = dir.path() / name;
  std::ofstream(path) << text;
  return path;
}

std::string AppRunTest::Run(const std::string& args, int* code, const std::string& env) {
  ExecResult r = RunTreadstorm("--data-dir " + (dir.path() / "data").string() + " " + args, env);
  if (code) *code = r.code;
  return r.out;
}

}  // namespace ts::testing
