// The replay viewer's free camera: panning leaves the hero behind and holds its ground
// point, zoom keeps the look point, F goes back to following; and a replay looked round
// (headless or in a window) still reaches its recording's end hash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/replay_camera.h"
#include "platform/files.h"
#include "platform/mathf.h"
#include "tests/render/xvfb_server.h"
#include "tests/support/app_run.h"

namespace ts {
namespace {

CameraState Follow(Vector3 hero) {
  CameraState c;
  c.rotation = Quaternion::Euler(60, 0, 0);
  c.position = hero - c.rotation * Vector3::forward() * (20 / std::sin(60 * Mathf::Deg2Rad));
  return c;
}

Vector3 GroundPoint(const CameraState& c) {
  Vector3 f = c.rotation * Vector3::forward();
  return c.position + f * (-c.position.y / f.y);
}

TEST(ReplayCamera, PansOffTheHeroHoldsItsGroundAndSnapsBack) {
  ReplayCamera cam;
  CameraState c = Follow({0, 0, 0});
  cam.Apply(c);
  EXPECT_NEAR((GroundPoint(c) - Vector3(0, 0, 0)).magnitude(), 0, 1e-3f) << "follows untouched";
  ASSERT_TRUE(cam.Handle({InputEventType::KeyDown, "d"}));
  cam.Update(0.5f);
  ASSERT_TRUE(cam.Handle({InputEventType::KeyUp, "d"}));
  cam.Update(0.5f);  // released: no more motion
  EXPECT_FALSE(cam.following());
  c = Follow({0, 0, 0});
  cam.Apply(c);
  const Vector3 panned = GroundPoint(c);
  EXPECT_GT(panned.x, 4) << "to the right of the screen";
  EXPECT_NEAR(panned.z, 0, 1e-3f);
  // The hero drives on; the free view stays where it was put.
  c = Follow({10, 0, 30});
  cam.Apply(c);
  EXPECT_NEAR((GroundPoint(c) - panned).magnitude(), 0, 1e-3f);
  // Dragging the ground up the screen moves the view down it.
  cam.Handle({InputEventType::PointerDown, "", -1, {600, 300}});
  cam.Handle({InputEventType::PointerMove, "", -1, {600, 480}});
  cam.Handle({InputEventType::PointerUp, "", -1, {600, 480}});
  c = Follow({10, 0, 30});
  cam.Apply(c);
  EXPECT_LT(GroundPoint(c).z, panned.z - 2);
  EXPECT_FALSE(cam.Handle({InputEventType::KeyDown, "space"})) << "pause stays the viewer's";
  ASSERT_TRUE(cam.Handle({InputEventType::KeyDown, "f"}));
  c = Follow({10, 0, 30});
  cam.Apply(c);
  EXPECT_TRUE(cam.following());
  EXPECT_NEAR((GroundPoint(c) - Vector3(10, 0, 30)).magnitude(), 0, 1e-3f);
}

TEST(ReplayCamera, ZoomKeepsTheLookPointAndStaysInItsRange) {
  ReplayCamera cam;
  const CameraState start = Follow({5, 0, 5});
  const float d0 = (start.position - Vector3(5, 0, 5)).magnitude();
  cam.Wheel(5);  // 1.15^5, about 2x
  CameraState c = start;
  cam.Apply(c);
  EXPECT_NEAR((GroundPoint(c) - Vector3(5, 0, 5)).magnitude(), 0, 1e-3f);
  EXPECT_NEAR((c.position - Vector3(5, 0, 5)).magnitude(), d0 / std::pow(1.15f, 5), 1e-2f);
  cam.Wheel(100);
  EXPECT_FLOAT_EQ(cam.zoom(), ReplayCamera::kMaxZoom);
  cam.Handle({InputEventType::KeyDown, "-"});
  cam.Update(30);
  EXPECT_FLOAT_EQ(cam.zoom(), ReplayCamera::kMinZoom);
  cam.SnapBack();
  EXPECT_FLOAT_EQ(cam.zoom(), 1);
}

class ReplayViewerTest : public ::ts::testing::AppRunTest {
 protected:
  std::filesystem::path Record() {
    const auto rec = dir.path() / "rec.txt";
    int code = 0;
    std::string out = Run("--seed 7 --record " + rec.string() + " battle --level 1 --pilot bot --max-seconds 6", &code);
    EXPECT_EQ(code, 0) << out;
    return rec;
  }
};

// Every camera input there is, while the battle runs.
constexpr const char* kLookAround =
    "20 key down d\n"
    "80 key up d\n"
    "90 key down =\n"
    "120 key up =\n"
    "130 pointer down 0.5 0.5\n"
    "140 pointer move 0.3 0.7\n"
    "150 pointer up\n"
    "160 key down w\n"
    "200 key up w\n"
    "210 key down f\n"
    "215 key up f\n"
    "230 key down left\n"
    "300 key up left\n";

TEST_F(ReplayViewerTest, LookingRoundAHeadlessReplayLeavesItsWorldAlone) {
  const auto rec = Record();
  int code = 0;
  std::string plain = Run("replay --headless " + rec.string(), &code);
  ASSERT_EQ(code, 0) << plain;
  std::string looked = Run("--script " + File("look.txt", kLookAround).string() + " replay --headless " + rec.string(), &code);
  EXPECT_EQ(code, 0) << looked;
  ASSERT_NE(plain.find("outcome=match"), std::string::npos) << plain;
  EXPECT_EQ(looked, plain) << "the same end, the same hash";
  // The game's own input has no place in the viewer's script.
  std::string bad = Run("--script " + File("bad.txt", "10 key down d\n12 press PauseButton\n").string() +
                            " replay --headless " + rec.string(), &code);
  EXPECT_EQ(code, 2);
  EXPECT_NE(bad.find("bad.txt:2"), std::string::npos) << bad;
}

TEST_F(ReplayViewerTest, AWindowedReplayShowsTheFreeViewAndStillMatches) {
  ::ts::testing::XvfbServer x(1280, 720);
  if (!x.ok()) GTEST_SKIP() << "skipped: no X server could be started for the windowed test: " << x.error();
  const auto rec = Record();
  // The same frame of the same world, drawn as recorded and from the viewer's camera.
  const auto a = dir.path() / "recorded.png", b = dir.path() / "looked.png";
  File("plain.txt", "101 screenshot " + a.string() + "\n");
  File("look.txt", "11 key down d\n70 key up d\n71 key down =\n100 key up =\n101 screenshot " + b.string() + "\n");
  auto replay = [&](const char* script) {
    return Run("--script " + (dir.path() / script).string() + " replay " + rec.string(), nullptr,
               ::ts::testing::WindowEnv(x.display()));
  };
  std::string out = replay("plain.txt");
  if (out.find("cannot open a window") != std::string::npos)
    GTEST_SKIP() << "skipped: the X server runs but no GLES 3.0 window opens on it:\n" << out;
  EXPECT_NE(out.find("RESULT replay outcome=match"), std::string::npos) << out;
  out = replay("look.txt");
  EXPECT_NE(out.find("RESULT replay outcome=match"), std::string::npos) << out;
  auto pa = ReadFile(a), pb = ReadFile(b);
  ASSERT_TRUE(pa && pb) << out;
  EXPECT_NE(*pa, *pb) << "the view moved";
}

}  // namespace
}  // namespace ts
