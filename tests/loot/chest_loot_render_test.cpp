// The chest-loot view drawn by the GL backend under a private Xvfb at 1280x720: the cells'
// pictures come out in their colours (a gold coin, a blue gem, a card in its tank's
// rarity colour) and the counts are drawn. Set TREADSTORM_LOOT_SCREENSHOT=FILE to keep
// the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "content/engine_settings.h"
#include "loot/chest_loot.h"
#include "platform/game_object.h"
#include "platform/render/font.h"
#include "platform/render/gl_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "tests/profile/profile_fixture.h"
#include "tests/render/png_image.h"
#include "tests/render/xvfb_server.h"

namespace ts::testing {
namespace {

// Runs the real GL backend in an SDL window on a virtual X server. A machine without the server or
// a GLES window skips the test instead of failing it.
class ChestLootRender : public ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    x_ = std::make_unique<XvfbServer>(1280, 720);
    // GTEST_SKIP returns from SetUp and the test body does not run, but TearDown still does, so it
    // has to cope with an empty window_.
    if (!x_->ok()) GTEST_SKIP() << "no X server: " << x_->error();
    // Both variables must be set before the window opens, because SDL reads them when its video
    // starts.
    setenv("DISPLAY", x_->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    std::string err;
    window_ = SdlWindow::Open({.width = 1280, .height = 720, .resizable = false, .vsync = false}, &err);
    if (!window_) GTEST_SKIP() << "no GLES 3.0 window: " << err;
    ASSERT_TRUE(font_.Load(std::string(TREADSTORM_SOURCE_DIR) + "/data/fonts/DejaVuSans.ttf", &err)) << err;
    // The backend is given a pointer to font_, which as a fixture member outlives the engine that
    // TearDown destroys.
    auto gl = std::make_unique<GlRenderBackend>(&font_);
    ASSERT_TRUE(gl->Init(&err)) << err;
    window_->UpdateDisplay(engine->display());
    render_ = &engine->AddSystem(std::make_unique<RenderSystem>(std::move(gl)));
    UiSystems ui = InstallUi(*engine);
    render_->SetUiSource(&ui.ui);
  }
  void TearDown() override {
    engine.reset();  // the GL objects go before the window
    window_.reset();
    ProfileFixture::TearDown();
  }

  // Not reset in TearDown and declared before window_, so the X server is still running when the
  // window closes.
  std::unique_ptr<XvfbServer> x_;
  std::unique_ptr<SdlWindow> window_;
  Font font_;
  RenderSystem* render_ = nullptr;
};

TEST_F(ChestLootRender, PicturesAndCountsAreDrawnInTheirColours) {
  ProfileContent c = TestContent();
  c.catalogue.tanks[0].name = "Scout";
  c.catalogue.tanks[3].name = "Titan";
  PlayerManager& pm = Start(c);
  (void)pm;
  LootChestInfo t;
  t.countGold = 120;
  t.countCard = 7;
  t.countGuaranteedCardTypes = 2;
  // Both drawn types have a guaranteed rarity, which fixes the order of the cards: the pixel
  // checks below rely on Legendary in cell 2 and Common in cell 3.
  t.guaranteedRarityCards = {Rarity::Legendary, Rarity::Common};
  t.weightCommon = 10;
  // Equal bounds and a chance of 100 make the gem cell certain, with 4 gems.
  t.minGems = t.maxGems = 4;
  t.chancePercentage = 100;
  ChestInfo drop;
  drop.typeChest = TypeChest::Drop;
  drop.lootFromLevels = {t};
  HeroTanksManager::instance->chests = {drop};

  GameObject* root = engine->CreateObject("Canvas");
  root->AddComponent<Canvas>();
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  // The reference size equals the window size, so one canvas unit is one pixel of the screenshot.
  scaler->referenceResolution = {1280, 720};
  GameObject* panelObj = engine->CreateObject("Panel", &root->transform());
  auto* panel = panelObj->AddComponent<RectTransform>();
  panel->sizeDelta = {760, 660};  // two rows of cells
  panelObj->AddComponent<Image>()->color = Color(0.05f, 0.08f, 0.12f, 0.9f);
  ChestLoot* view = BuildChestLootView(*engine, *panel, {.typeChest = TypeChest::Drop});
  Frames(1);
  view->RefreshGenerateLoot(0);
  Frames(2);

  const char* keep = std::getenv("TREADSTORM_LOOT_SCREENSHOT");
  const std::string path = keep ? std::string(keep) : (temp.path() / "loot.png").string();
  ASSERT_TRUE(render_->TakeScreenshot(path));
  PngImage img(path);
  ASSERT_TRUE(img.ok()) << img.error();

  std::vector<LootFromChestCell*> cells = view->scrollRect->content->gameObject().GetComponentsInChildren<LootFromChestCell>();
  ASSERT_EQ(cells.size(), 4u);  // gold, gems, the Legendary and the Common tank
  // fx and fy are fractions of the icon's screen rectangle counted from its bottom left corner, so
  // fy 0.94 lands just under the top edge.
  auto pixel = [&](LootFromChestCell* cell, float fx, float fy) {
    UiRect r = cell->imageIcon->GetComponent<RectTransform>()->screenRect();
    return img.AtBottomLeft(static_cast<int>(r.x + fx * r.width), static_cast<int>(r.y + fy * r.height));
  };
  Rgb gold = pixel(cells[0], 0.5f, 0.5f);
  EXPECT_GT(gold.r, 180);
  EXPECT_GT(gold.g, 120);
  EXPECT_LT(gold.b, 110);
  Rgb gem = pixel(cells[1], 0.5f, 0.45f);
  EXPECT_GT(gem.b, 180);
  // Compares the channels with each other as well, so a white or grey pixel with a high blue value
  // does not pass.
  EXPECT_GT(gem.b, gem.r + 60);
  Rgb legendary = pixel(cells[2], 0.5f, 0.94f);  // the card's frame
  EXPECT_GT(legendary.r, 200);
  EXPECT_GT(legendary.r, legendary.b + 120);
  Rgb common = pixel(cells[3], 0.5f, 0.94f);
  EXPECT_NEAR(common.r, common.b, 40);  // grey
  EXPECT_GT(common.g, 110);
  // The "+N" counts are drawn in light yellow below each picture.
  for (LootFromChestCell* cell : cells) {
    UiRect r = cell->textCount->GetComponent<RectTransform>()->screenRect();
    // Counts the text's pixels instead of probing one point, since the glyphs differ with the
    // number. White would fail the limit on blue.
    int lit = img.CountInRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height),
                              [](Rgb p) { return p.r > 200 && p.g > 180 && p.b < 170; });
    EXPECT_GT(lit, 40) << cell->key;
  }
}

}  // namespace
}  // namespace ts::testing
