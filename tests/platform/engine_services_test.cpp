// Component shorthands, preferences, the wall clock, application control, tags and the
// scene-unloaded notification.
#include "platform/scene_manager.h"
#include "tests/support/engine_fixture.h"

namespace ts::testing {
namespace {

class Turret : public Behaviour<Turret> {};
class Tank : public Behaviour<Tank> {
 public:
  // The lookups happen in Start, so the test must run a frame before it reads these fields, and
  // the child turret and the tag have to be in place by then.
  void Start() override {
    turret = GetComponentInChildren<Turret>();
    self = GetComponent<Tank>();
    isHero = CompareTag("Player");
  }
  Turret* turret = nullptr;
  Tank* self = nullptr;
  bool isHero = false;
};

using EngineServicesTest = EngineFixture;

TEST_F(EngineServicesTest, ComponentShorthandsReachTheObject) {
  GameObject* go = engine->CreateObject("hero");
  go->tag = "Player";
  // Passing the hero's transform makes "top" its child. The downward lookup in Tank::Start and the
  // upward GetComponentInParent below both depend on this link.
  GameObject* top = engine->CreateObject("top", &go->transform());
  auto* turret = top->AddComponent<Turret>();
  auto* tank = go->AddComponent<Tank>();
  Frames(1);
  EXPECT_EQ(tank->turret, turret);
  EXPECT_EQ(tank->self, tank);
  EXPECT_TRUE(tank->isHero);
  EXPECT_EQ(&tank->transform(), &go->transform());
  EXPECT_EQ(turret->GetComponentInParent<Tank>(), tank);
  // name() hands out a reference to the object's own name, so assigning through the component
  // renames the object and leaves no second copy to fall out of step.
  tank->name() = "renamed";
  EXPECT_EQ(go->name, "renamed");
  EXPECT_EQ(tank->tag(), "Player");
}

TEST_F(EngineServicesTest, PlayerPrefsAreTheEnginePrefsAndPersist) {
  PlayerPrefs::SetInt("removeAds", 1);
  PlayerPrefs::SetFloat("volume", 0.5f);
  PlayerPrefs::SetString("lastimeWatch", "12345");
  EXPECT_EQ(engine->prefs().GetInt("removeAds"), 1);
  // Swapping the engine means the reads below cannot be answered from the old store in memory; the
  // values have to come back from what was saved.
  NewEngine();
  EXPECT_EQ(PlayerPrefs::GetInt("removeAds"), 1);
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.5f);
  EXPECT_EQ(PlayerPrefs::GetString("lastimeWatch"), "12345");
  // A key that was never written gives the caller's default, here 5.
  EXPECT_EQ(PlayerPrefs::GetInt("missing", 5), 5);
  PlayerPrefs::DeleteKey("removeAds");
  EXPECT_FALSE(PlayerPrefs::HasKey("removeAds"));
  // "volume" is the key to check after DeleteAll, because "removeAds" was already deleted on its
  // own and would prove nothing.
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("volume"));
}

TEST_F(EngineServicesTest, WallClockIsTheSeamTestsSetAndGameTimeNeverMovesIt) {
  // The fixture's clock stands at 12:00 UTC on 10 March 2024 with an offset of 3600 s, so local
  // time reads 13:00 while UtcNow reads 12:00.
  DateTime local = DateTime::Now();
  EXPECT_EQ(local.unixMs, 1'710'072'000'000);
  EXPECT_EQ(local.utcOffsetSeconds, 3600);
  EXPECT_EQ(local.year, 2024);
  EXPECT_EQ(local.month, 3);
  EXPECT_EQ(local.day, 10);
  EXPECT_EQ(local.hour, 13);
  EXPECT_EQ(local.dayOfWeek, 0);  // a Sunday
  EXPECT_EQ(DateTime::UtcNow().hour, 12);
  Seconds(5);
  EXPECT_EQ(DateTime::Now(), local) << "game time must not move the wall clock";
  // 13:00 plus 11 hours is 00:00 on the 11th, and the extra 0.25 s shows up as 250 ms. In UTC it
  // is still 23:00 on the 10th, so the day changes only if the offset is applied.
  wallClock->Advance(11 * 3600.0 + 0.25);  // across local midnight
  DateTime later = DateTime::Now();
  EXPECT_EQ(later.day, 11);
  EXPECT_EQ(later.hour, 0);
  EXPECT_EQ(later.millisecond, 250);
  EXPECT_DOUBLE_EQ(later.SecondsSince(local), 11 * 3600.0 + 0.25);
}

TEST_F(EngineServicesTest, CivilDatesRoundTripAcrossLeapDaysAndBeforeTheEpoch) {
  struct Case {
    int y, mo, d, h, mi, s, offset;
    int64_t unixSeconds;
  };
  // Each row gives civil fields, the UTC offset they are read in, and the expected Unix seconds.
  // 01:00 on 1 March 2000 at offset 3600 is midnight UTC, just after a leap day; the 1969 row lies
  // one second before the epoch.
  const Case cases[] = {
      {1970, 1, 1, 0, 0, 0, 0, 0},
      {2010, 1, 1, 0, 0, 0, 0, 1'262'304'000},
      {2024, 2, 29, 23, 59, 59, 0, 1'709'251'199},
      {2000, 3, 1, 1, 0, 0, 3600, 951'868'800},
      {1969, 12, 31, 23, 59, 59, 0, -1},
      {2023, 13, 1, 0, 0, 0, 0, 1'704'067'200},  // month 13 carries into January 2024
  };
  for (const Case& c : cases) {
    DateTime t = DateTime::FromCivil(c.y, c.mo, c.d, c.h, c.mi, c.s, c.offset);
    EXPECT_EQ(t.unixSeconds(), c.unixSeconds) << c.y << "-" << c.mo << "-" << c.d;
    DateTime back = DateTime::FromUnixMs(t.unixMs, c.offset);
    // The fields read back are turned into a time again and compared as a time, not field by field
    // with the row: month 13 of 2023 comes back as month 1 of 2024, which is equal only as an
    // instant.
    EXPECT_EQ(DateTime::FromCivil(back.year, back.month, back.day, back.hour, back.minute, back.second, c.offset),
              t);
  }
  // One millisecond before the epoch is 23:59:59.999 of the previous day. Division that truncates
  // towards zero would give second 0 here, so the split has to round down.
  EXPECT_EQ(DateTime::FromUnixMs(-1).second, 59);
  EXPECT_EQ(DateTime::FromUnixMs(-1).millisecond, 999);
}

TEST_F(EngineServicesTest, TargetFrameRateAndQuit) {
  EXPECT_EQ(Application::targetFrameRate(), -1);
  Application::SetTargetFrameRate(60);
  EXPECT_EQ(engine->targetFrameRate(), 60);
  // Zero is refused: an error is logged and the earlier rate of 60 stays in force.
  Application::SetTargetFrameRate(0);
  EXPECT_EQ(engine->targetFrameRate(), 60);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "targetFrameRate must be -1 or a positive"));
  EXPECT_FALSE(Application::quitRequested());
  // Quit raises a flag on the display and returns; the test goes on running and reads it.
  Application::Quit();
  EXPECT_TRUE(engine->display().quitRequested);
}

TEST_F(EngineServicesTest, TagsComeFromTheListAndFindWithTagSkipsWhatIsNotLive) {
  // SetTags replaces the list instead of adding to it, which is why "Player" is unknown further
  // down. "Untagged" stays known although it is not in the new list.
  engine->SetTags({"Hero", "Enemy"});
  GameObject* a = engine->CreateObject("a");
  GameObject* b = engine->CreateObject("b");
  GameObject* off = engine->CreateObject("off");
  GameObject* tmpl = engine->CreateTemplate("t");
  // All four carry the same tag, so only the inactive state of one and the template nature of
  // another can keep them out of the results.
  for (GameObject* g : {a, b, off, tmpl}) g->tag = "Enemy";
  off->SetActive(false);
  EXPECT_EQ(GameObject::FindWithTag("Enemy"), a);
  // The expected vector also fixes the order: a was created before b and comes first.
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("Enemy"), (std::vector<GameObject*>{a, b}));
  engine->Destroy(a);
  Frames(1);
  EXPECT_EQ(GameObject::FindWithTag("Enemy"), b);
  // A known tag that no object carries gives nullptr without an error, unlike the misspelt tags
  // below.
  EXPECT_EQ(GameObject::FindWithTag("Hero"), nullptr);
  EXPECT_TRUE(b->CompareTag("Enemy"));
  EXPECT_FALSE(b->CompareTag("Hero"));
  // This has to be checked before the misspelt tags, since those log errors on purpose.
  EXPECT_TRUE(log.lines().empty()) << "known tags are not errors";

  EXPECT_FALSE(b->CompareTag("Enemmy"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "CompareTag: 'Enemmy' is not a tag"));
  EXPECT_EQ(GameObject::FindWithTag("Heor"), nullptr);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "FindWithTag: 'Heor' is not a tag"));
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Player").empty()) << "the default tags were replaced";
  EXPECT_TRUE(engine->IsKnownTag("Untagged"));
}

TEST_F(EngineServicesTest, SceneUnloadedIsNotifiedForUnloadsAndReplacedScenes) {
  SceneManager& sm = engine->scenes();
  sm.Register("A", {{[this] { engine->CreateObject("in-a"); }}});
  sm.Register("B", {{[this] { engine->CreateObject("in-b"); }}});
  std::vector<std::string> unloaded;
  bool objectsGone = false;
  int token = sm.SubscribeSceneUnloaded([&](Scene s) {
    unloaded.push_back(s.name);
    // The flag is overwritten at each notification, so the value checked after loading B is the
    // one seen when A went: A's object must already be gone when the subscriber is called.
    objectsGone = !engine->Find("in-a");
    EXPECT_FALSE(s.isLoaded);
  });
  sm.LoadScene("A");
  sm.LoadScene("B");  // single: replaces A
  // No frame runs between the loads and this check, so outside a tick a load takes effect within
  // the call. The scene that was there before A is reported too, under the name "Untitled".
  EXPECT_EQ(unloaded, (std::vector<std::string>{"Untitled", "A"}));
  EXPECT_TRUE(objectsGone);
  // Additive keeps B loaded, so this unload of A takes away one scene of two and adds the third
  // entry.
  sm.LoadScene("A", LoadSceneMode::Additive);
  sm.UnloadSceneAsync("A");
  EXPECT_EQ(unloaded.back(), "A");
  sm.UnsubscribeSceneUnloaded(token);
  // The size stays at 3 ("Untitled", "A", "A") because the subscriber was removed before B is
  // unloaded.
  sm.UnloadSceneAsync("B");
  EXPECT_EQ(unloaded.size(), 3u);
}

}  // namespace
}  // namespace ts::testing
