#include <iostream>

#include "app/commands.h"
#include "app/demo_scene.h"
#include "content/content_check.h"
#include "content/json_reader.h"
#include "platform/physics/layers.h"

namespace ts {

ContentChecks AllContentChecks() {
  ContentChecks checks;
  checks.Add("content.json", [](const std::filesystem::path& dir) {
    auto root = LoadJsonFile(dir / "content.json", "content.json");
    root["game"].Name();
    root["contentVersion"].Int(1, 1000);
  });
  checks.Add("demo.json", [](const std::filesystem::path& dir) { LoadDemoSettings(dir); });
  checks.Add("physics.json",
             [](const std::filesystem::path& dir) { LoadPhysicsSettings(dir / "physics.json", "physics.json"); });
  return checks;
}

int RunContentCheck(std::ostream& out, std::ostream& err) { return AllContentChecks().RunAll(ContentDir(), out, err); }

}  // namespace ts
