/*
 * Turns level definitions into registered scenes and builds a battle's objects from their numbers.
 * A scene's steps run the arena first, then the session, then the build hooks, so a hook can look
 * up objects the session has made, such as the battle canvas. The session step makes light, camera
 * rig and spawn point before the game manager, which keeps a pointer to the spawn point, and then
 * the hero's bars and the touch controls. The step functions hold references into the content
 * instead of copies, so the content has to stay alive and unmoved.
 */
#include "battle/session/level_scene.h"

#include <cmath>

#include "battle/core/game_manager.h"
#include "battle/hero/aim_attack.h"
#include "battle/hero/boss_bar.h"
#include "battle/hero/camera_follow.h"
#include "battle/hero/hero_in_game_ui.h"
#include "battle/hero/hero_key_input.h"
#include "battle/hero/hero_warnings.h"
#include "battle/hero/joysticks.h"
#include "battle/session/arena_scene.h"
#include "platform/mathf.h"
#include "platform/render/render_components.h"
#include "platform/scene_manager.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_build.h"

namespace ts {

// ------------------------------------------------------------------ building

namespace {

// Makes a new material on each call, so a property set on one bar's fill does not show up on
// another bar.
std::shared_ptr<Material> Flat(const std::string& name, Color c) {
  auto m = std::make_shared<Material>(name, c);
  // Unlit, so a bar keeps its stated colour whatever the sun's angle and intensity.
  m->unlit = true;
  m->transparent = c.a < 1;
  // The hero's bars stay readable when a pillar or a wall stands between them and the camera.
  m->overlay = true;
  return m;
}

GameObject* BarPart(Engine& engine, Transform& parent, const char* name, std::shared_ptr<Material> mat, Vector3 pos,
                    Vector3 scale) {
  GameObject* go = engine.CreateObject(name, &parent);
  go->transform().SetLocalPosition(pos);
  go->transform().SetLocalScale(scale);
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = Meshes::Box();
  r->material = std::move(mat);
  r->castShadows = false;
  return go;
}

// A bar: a dark back and a fill whose pivot sits on the left edge, so scaling the pivot
// along x empties the bar towards the left.
Transform* BuildBar(Engine& engine, Transform& parent, const char* name, Vector2 size, float y, Color fill, Color back,
                    bool segmented) {
  GameObject* bar = engine.CreateObject(name, &parent);
  bar->transform().SetLocalPosition({0, y, 0});
  // The back is 0.08 larger than the fill in both directions, which leaves a dark rim of 0.04 on
  // every side.
  BarPart(engine, bar->transform(), "Back", Flat(std::string(name) + "Back", back), {0, 0, 0},
          {size.x + 0.08f, size.y + 0.08f, 0.01f});
  GameObject* pivot = engine.CreateObject("Fill", &bar->transform());
  // The -0.02 puts the fill in front of the back on the side where the rig places the camera. Both
  // are 0.01 thick, so they neither touch nor flicker against each other.
  pivot->transform().SetLocalPosition({-size.x * 0.5f, 0, -0.02f});
  auto mat = Flat(std::string(name) + "Fill", fill);
  if (segmented) mat->SetInt("_hp", 0);
  // The mesh sits half a width to the right of its pivot. For a width of 2 the pivot is at -1 and
  // the mesh covers -1 to 1; with the pivot's x scale at 0.25 it covers -1 to -0.5, so the left
  // edge stays put.
  BarPart(engine, pivot->transform(), "FillMesh", mat, {size.x * 0.5f, 0, 0}, {size.x, size.y, 0.01f});
  // Callers get the pivot and not the mesh, because scaling the mesh itself would shrink the bar
  // towards its middle.
  return &pivot->transform();
}

void BuildHeroUi(Engine& engine, const HeroUiDef& d, Vector3 at) {
  GameObject* ui = engine.CreateObject("HeroInGameUI");
  ui->transform().SetPosition(at + d.offsetHealthBar);
  auto* hud = ui->AddComponent<HeroInGameUI>();
  hud->offsetHealthBar = d.offsetHealthBar;
  // Half a height plus half the gap puts the two bars on either side of the object's origin. With
  // a height of 0.2 and a gap of 0.1 the centre is at 0.15 and the lower edge at 0.05; the energy
  // bar mirrors this below. The rims take 0.04 of the gap from each side, so a gap under 0.08
  // makes the backs overlap.
  float hy = (d.healthSize.y + d.gap) * 0.5f;
  hud->healthBar = BuildBar(engine, ui->transform(), "HealthBar", d.healthSize, hy, d.healthColor, d.backColor, true);
  hud->overheatBar =
      BuildBar(engine, ui->transform(), "EnergyBar", d.energySize, -(d.energySize.y + d.gap) * 0.5f, d.energyColor,
               d.backColor, false);
  GameObject* marker = engine.CreateObject("TargetMarker", &ui->transform());
  auto* ring = marker->AddComponent<GroundSprite>();
  ring->sprite = "ring";
  ring->size = {d.markerSize, d.markerSize};
  ring->color = d.markerColor;
  hud->targetMarker = &marker->transform();
}

void BuildBattleCanvas(Engine& engine, const ControlsDef& c) {
  GameObject* root = engine.CreateObject("BattleCanvas");
  // Above the boss canvas, which uses 9, so the controls are drawn over the boss bar where they
  // meet.
  root->AddComponent<Canvas>()->sortingOrder = 10;
  auto* scaler = root->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = c.referenceResolution;
  scaler->matchWidthOrHeight = c.matchWidthOrHeight;
  scaler->minWidth = kBattleCanvasMinWidth;
  Transform& t = root->transform();
  // Under the controls: the glow along the edges while the hero's health is low.
  BuildLowHealthWarning(engine, t);

  // The right part of the screen is the attack area, the left part the joystick's.
  RectTransform* attack = MakeRect(engine, t, "AttackArea", {0.45f, 0}, {1, 1}, {0, 0}, {0, 0});
  // An image with alpha 0 draws nothing but gives the area a graphic that pointer hits can land
  // on.
  AddImage(*attack, "", Color(0, 0, 0, 0), true);
  attack->gameObject().AddComponent<AimAttack>();
  // What the attack area is doing, at its bottom left corner, clear of the skill buttons.
  RectTransform* badge = MakeRect(engine, attack->transform(), "FireState", {0, 0}, {0, 0}, {16, 16}, {250, 36}, {0, 0});
  AddImage(*badge, "rounded", Color(0.05f, 0.07f, 0.1f, 0.6f));
  auto* fire = badge->gameObject().AddComponent<FireStateBadge>();
  RectTransform* dot = MakeRect(engine, badge->transform(), "Dot", {0, 0.5f}, {0, 0.5f}, {20, 0}, {16, 16});
  fire->dot = AddImage(*dot, "circle", Color::white());
  // The label stretches with the badge and is 40 narrower, so 250 leaves 210; the shift of 14 to
  // the right makes room for the dot.
  RectTransform* label = MakeRect(engine, badge->transform(), "Text", {0, 0}, {1, 1}, {14, 0}, {-40, 0});
  fire->label = AddText(*label, "", 18, Color::white(), UiTextAlign::MiddleLeft);

  // The base is drawn 2r wide and the knob r wide, so the knob is half as wide as the base in both
  // joystick kinds.
  const float r = c.joystickRadius;
  // Only the exact word "fixed" selects the fixed stick; any other value, an empty one included,
  // gives the floating one.
  if (c.joystick == "fixed") {
    RectTransform* stick = MakeRect(engine, t, "MoveJoystick", {0, 0}, {0, 0}, c.joystickPosition, {2 * r, 2 * r});
    AddImage(*stick, "circle", c.baseColor, true);
    RectTransform* knob = MakeRect(engine, stick->transform(), "Knob", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {r, r});
    auto* joy = stick->gameObject().AddComponent<MoveJoystick>();
    joy->centerJoystick = AddImage(*knob, "circle", c.knobColor, false);
  } else {
    // The area ends at 0.45 of the width, where the attack area begins, so a touch belongs to one
    // of them. Here the whole area takes the touch and the drawn base does not, unlike the fixed
    // stick.
    RectTransform* area = MakeRect(engine, t, "JoystickArea", {0, 0}, {0.45f, 1}, {0, 0}, {0, 0});
    AddImage(*area, "", Color(0, 0, 0, 0), true);
    // Where the base may land: the lower part of the area, kept a radius off the edges.
    RectTransform* access = MakeRect(engine, area->transform(), "AccessRect", {0, 0}, {1, 0.7f}, {0, 0}, {-2 * r, -2 * r});
    RectTransform* bkg = MakeRect(engine, area->transform(), "JoystickBkg", {0, 0}, {0, 0}, c.joystickPosition, {2 * r, 2 * r});
    Image* bkgImage = AddImage(*bkg, "circle", c.baseColor, false);
    RectTransform* knob = MakeRect(engine, bkg->transform(), "Knob", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {r, r});
    auto* joy = area->gameObject().AddComponent<MoveJoystick2>();
    joy->centerJoystick = AddImage(*knob, "circle", c.knobColor, false);
    joy->bkgJoystick = bkgImage;
    joy->accessMoveRect = access;
    joy->canvasScaler = scaler;
  }

  // The boss bar, top centre, below the wave bar's row: shown while a boss lives. On a
  // canvas of its own, so the battle canvas keeps its children as they were.
  GameObject* bossCanvas = engine.CreateObject("BossCanvas");
  bossCanvas->AddComponent<Canvas>()->sortingOrder = 9;
  auto* bossScaler = bossCanvas->AddComponent<CanvasScaler>();
  bossScaler->uiScaleMode = ScaleMode::ScaleWithScreenSize;
  bossScaler->referenceResolution = c.referenceResolution;
  bossScaler->matchWidthOrHeight = c.matchWidthOrHeight;
  // Anchor and pivot are both at the top centre, so the row spans 96 to 142 units below the
  // screen's top edge. Its height of 46 holds the name (20), a space of 4, the health bar (20) and
  // 2 below it.
  RectTransform* bossRow = MakeRect(engine, bossCanvas->transform(), "BossBar", {0.5f, 1}, {0.5f, 1}, {0, -96}, {520, 46}, {0.5f, 1});
  auto* bossBar = bossRow->gameObject().AddComponent<BossBar>();
  // The visible parts hang on a child panel, so hiding it leaves the row that carries the BossBar
  // component active.
  GameObject* bossPanel = &MakeFill(engine, bossRow->transform(), "BossPanel")->gameObject();
  RectTransform* bossName = MakeRect(engine, bossPanel->transform(), "BossName", {0, 1}, {1, 1}, {0, 0}, {0, 20}, {0.5f, 1});
  bossBar->label = AddText(*bossName, "", 18, Color::Hex(0xffd34d));
  RectTransform* back = MakeRect(engine, bossPanel->transform(), "BossHealthBack", {0, 0}, {1, 0}, {0, 2}, {0, 20}, {0.5f, 0});
  AddImage(*back, "rounded", Color(0.05f, 0.05f, 0.05f, 0.75f));
  RectTransform* fillRect = MakeRect(engine, back->transform(), "BossHealth", {0, 0}, {1, 1}, {0, 0}, {-6, -6});
  Image* fill = AddImage(*fillRect, "", Color::Hex(0xd8321e));
  // A filled image shows the health by its fill amount, so the rectangle and its margin of 3 on
  // each side stay as laid out.
  fill->type = ImageType::Filled;
  fill->fillMethod = FillMethod::Horizontal;
  bossBar->fill = fill;
  bossBar->panel = bossPanel;
  bossPanel->SetActive(false);

  // The enemy counter and the pause menu belong to the in-battle menu's own scene.
  root->AddComponent<HeroKeyInput>();
}

void BuildSession(Engine& engine, const LevelScenes& content, const LevelSceneDef& def) {
  const BattleContent& b = content.battle;
  // The definition gives a point on the ground: (3, 5) becomes (3, 0, 5).
  Vector3 spawn(def.heroSpawn.x, 0, def.heroSpawn.y);

  GameObject* light = engine.CreateObject("Sun");
  light->transform().SetRotation(Quaternion::Euler(def.lightPitch, def.lightYaw, 0));
  light->AddComponent<Light>()->intensity = def.lightIntensity;

  GameObject* rig = engine.CreateObject("CameraRig");
  // The rig starts on the spawn point, so the camera does not have to travel there when the battle
  // opens.
  rig->transform().SetPosition(spawn);
  auto* follow = rig->AddComponent<CameraFollow>();
  follow->m_DampTime = def.camera.dampTime;
  follow->useAimOffset = def.camera.useAimOffset;
  GameObject* camObj = engine.CreateObject("Main Camera", &rig->transform());
  // The sine and cosine below need radians, while Euler takes the pitch in degrees.
  float pitch = def.camera.pitch * Mathf::Deg2Rad;
  // Places the camera on a circle around the rig. With a pitch of 60 and a distance of 20 it is
  // about 17.3 up and 10 back; tilting it down by the same pitch makes it look straight at the
  // rig's origin.
  camObj->transform().SetLocalPosition(
      {0, std::sin(pitch) * def.camera.distance, -std::cos(pitch) * def.camera.distance});
  camObj->transform().SetLocalRotation(Quaternion::Euler(def.camera.pitch, 0, 0));
  auto* cam = camObj->AddComponent<Camera>();
  cam->fieldOfView = def.camera.fieldOfView;
  cam->backgroundColor = def.camera.background;
  // Grows with the distance so that a far camera still sees the ground beyond the hero: 20 gives
  // 180.
  cam->farClip = def.camera.distance * 4 + 100;

  GameObject* spawnPoint = engine.CreateObject(kHeroSpawnName);
  spawnPoint->transform().SetPositionAndRotation(spawn, Quaternion::Euler(0, def.heroYaw, 0));

  GameObject* gmObj = engine.CreateObject("GameManager");
  auto* gm = gmObj->AddComponent<GameManager>();
  gm->enableFloatingDamage = def.enableFloatingDamage;
  // The templates are looked up by name while the scene is being built, so they have to be
  // registered before the level loads.
  gm->floatingTextPrefab = engine.GetTemplate(kFloatingTextTemplate);
  gm->floatingTextPlayerPrefab = engine.GetTemplate(kFloatingTextPlayerTemplate);
  gm->tankFireFX = engine.GetTemplate(kTankFireTemplate);
  gm->empMainFX = engine.GetTemplate(kEmpMainTemplate);
  gm->empElectrizedFX = engine.GetTemplate(kEmpElectrizedTemplate);
  gm->empMat = std::make_shared<Material>("Emp", b.empColor);
  gm->invisibilityMat = std::make_shared<Material>("Invisibility", b.invisibilityColor);
  // Follows the colour's alpha, so an opaque colour in the content gives an opaque material.
  gm->invisibilityMat->transparent = b.invisibilityColor.a < 1;
  gm->weaponsMat = std::make_shared<Material>("Weapons", b.weaponsColor);
  gm->heroSpawnPoint = &spawnPoint->transform();

  BuildHeroUi(engine, b.heroUi, spawn);
  BuildBattleCanvas(engine, def.controls);
}

}  // namespace

// The steps run when a scene loads, long after this loop. They point at elements of
// `content.levels` and at arenas inside the content, so adding or removing levels after this call
// would leave them dangling.
void RegisterLevelScenes(Engine& engine, const LevelScenes& content) {
  for (const LevelSceneDef& def : content.levels) {
    const Arena* arena = content.FindArena(def.arena);
    SceneDef scene;
    // A level whose arena is not found still loads: this step does nothing and the session and
    // hooks run without an arena.
    scene.steps.push_back([&engine, arena] {
      if (arena) BuildArenaScene(engine, *arena);
    });
    scene.steps.push_back([&engine, &content, &def] { BuildSession(engine, content, def); });
    scene.steps.push_back([&engine, &content, &def] { content.buildHooks.Run(engine, def); });
    engine.scenes().Register(def.nameScene, std::move(scene));
  }
}

void RegisterLoadingScene(Engine& engine) {
  // Lets every session call this again without registering the name twice.
  if (engine.scenes().IsRegistered("Loading")) return;
  SceneDef def;
  def.steps.push_back([] {});
  engine.scenes().Register("Loading", std::move(def));
}

}  // namespace ts
