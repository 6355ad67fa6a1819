/*
 * Turns arena JSON into checked Arena values, and those values into triangles, walls and navmesh
 * volumes. LoadAllArenas reads the level-piece names first, then passes each file through
 * LoadArena, where a broken rule ends the load with an error naming the JSON node. The geometry
 * half relies on what loading guarantees, above all counter-clockwise footprints and positive
 * sizes, and does not test it again. Footprint gives every solid one outline, shared by the mesh,
 * the navmesh cuts and SolidAt, so these agree on where an obstacle stands. CheckArenaBakes runs
 * the result through a real bake.
 */
#include "content/arena.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "content/json_reader.h"
#include "platform/nav/navigation_system.h"

namespace ts {

namespace {

// The position in this list is the area number that AreaFromName returns, so the order must match
// the built-in area constants.
constexpr const char* kBuiltinAreaNames[] = {"Walkable", "Not Walkable", "Jump", "Spawn"};
constexpr float kPi = 3.14159265358979f;

// Twice the signed area of the triangle o, a, b: positive when the path turns counter-clockwise at
// a, zero when the three are in line. For (0,0), (1,0), (0,1) it is 1.
float Cross2(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Tests only the bounding box of the segment, so it is meaningful only for a point already known
// to be on the line through a and b. SegmentsTouch checks that first.
bool OnSegment(Vector2 p, Vector2 a, Vector2 b) {
  return std::min(a.x, b.x) - 1e-6f <= p.x && p.x <= std::max(a.x, b.x) + 1e-6f && std::min(a.y, b.y) - 1e-6f <= p.y &&
         p.y <= std::max(a.y, b.y) + 1e-6f;
}

// Two segments cross when the ends of each lie strictly on opposite sides of the other. Otherwise
// they can only touch, which needs an end of one to lie on the other; that also covers collinear
// overlap.
bool SegmentsTouch(Vector2 a, Vector2 b, Vector2 c, Vector2 d) {
  float d1 = Cross2(c, d, a), d2 = Cross2(c, d, b), d3 = Cross2(a, b, c), d4 = Cross2(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  constexpr float e = 1e-7f;
  return (std::fabs(d1) <= e && OnSegment(a, c, d)) || (std::fabs(d2) <= e && OnSegment(b, c, d)) ||
         (std::fabs(d3) <= e && OnSegment(c, a, b)) || (std::fabs(d4) <= e && OnSegment(d, a, b));
}

// Expects a, b, c counter-clockwise. Points on an edge count as inside.
bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

/// Reads a footprint polygon, rejecting degenerate and self-intersecting ones; returns
/// it counter-clockwise.
std::vector<Vector2> ReadPolygon(const JsonNode& node) {
  std::vector<Vector2> pts;
  for (const JsonNode& p : node.Items()) {
    Vector2 v = p.Vec2();
    // Must come before the other checks: comparisons with NaN are false, so the distance test
    // below would let such a point pass.
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) p.Fail("finite coordinates");
    pts.push_back(v);
  }
  if (pts.size() < 3) node.Fail("a polygon of at least 3 points (got " + std::to_string(pts.size()) + ")");
  // The index wraps, so a polygon that closes itself by repeating its first point is rejected too.
  // Points nearer than 0.0001 units count as the same.
  for (size_t i = 0; i < pts.size(); ++i) {
    Vector2 a = pts[i], b = pts[(i + 1) % pts.size()];
    if ((a - b).sqrMagnitude() < 1e-8f)
      node.Fail("a polygon without repeated points (points " + std::to_string(i) + " and " +
                std::to_string((i + 1) % pts.size()) + " coincide)");
  }
  // All on one line: no area at all (checked first, as such a polygon also overlaps itself).
  size_t far = 1;
  // The point farthest from the first one gives the longest, and so steadiest, baseline for the
  // collinearity test.
  for (size_t i = 1; i < pts.size(); ++i)
    if ((pts[i] - pts[0]).sqrMagnitude() > (pts[far] - pts[0]).sqrMagnitude()) far = i;
  float spread = 0;
  // The cross product is the baseline length times the distance of q from the baseline. Compared
  // with the squared length, the limit scales with the polygon: on a 10 unit baseline it fails
  // when no point is more than 0.0001 units off the line.
  for (const Vector2& q : pts) spread = std::max(spread, std::fabs(Cross2(pts[0], pts[far], q)));
  if (spread <= 1e-5f * (pts[far] - pts[0]).sqrMagnitude())
    node.Fail("a polygon with a non-zero area (its points are collinear)");
  auto [e1, e2] = FindSelfIntersection(pts);
  if (e1 >= 0)
    node.Fail("a simple polygon (edges " + std::to_string(e1) + " and " + std::to_string(e2) + " cross)");
  float area2 = SignedArea2(pts);
  // An absolute floor besides the relative one above: a tiny polygon can be well shaped and still
  // enclose almost nothing.
  if (std::fabs(area2) < 1e-4f) node.Fail("a polygon with a non-zero area (its points are collinear)");
  // Reversing comes last, so the point and edge numbers in the messages above follow the order in
  // the file.
  if (area2 < 0) std::reverse(pts.begin(), pts.end());
  return pts;
}

// Corners of a rectangle with full extents s, counter-clockwise for positive sizes at any yaw,
// since a rotation keeps the winding. With size (4, 2) at the origin and yaw 90, the corner (2,
// -1) lands on (-1, -2), so the long side now runs along z.
std::vector<Vector2> Rect(Vector2 c, Vector2 s, float yawDeg) {
  float r = yawDeg * kPi / 180.0f, cs = std::cos(r), sn = std::sin(r);
  std::vector<Vector2> out;
  const Vector2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (Vector2 k : corners) {
    Vector2 l = {k.x * s.x * 0.5f, k.y * s.y * 0.5f};
    // Yaw turns +Z towards +X.
    out.push_back({c.x + l.x * cs + l.y * sn, c.y - l.x * sn + l.y * cs});
  }
  return out;
}

// Testing the corners is enough because the ground is a rectangle: if they are all on it, so is
// everything between them. The small tolerance absorbs rounding from Rect's rotation for areas
// flush with the edge.
void CheckInsideGround(const Arena& a, const std::vector<Vector2>& pts, const JsonNode& node, const std::string& what) {
  float hx = a.size.x * 0.5f + 1e-4f, hz = a.size.y * 0.5f + 1e-4f;
  for (size_t i = 0; i < pts.size(); ++i)
    if (std::fabs(pts[i].x) > hx || std::fabs(pts[i].y) > hz)
      node.Fail(what + " on the walkable ground (within +-" + std::to_string(a.size.x * 0.5f) + " x, +-" +
                std::to_string(a.size.y * 0.5f) + " z); point " + std::to_string(i) + " " + ToString(pts[i]) +
                " is off it");
}

/// An obstacle stands at least partly on the ground or its border: one wholly outside
/// is a typing mistake (a wrong sign, a missing decimal point) that nothing else catches.
void CheckObstacleOnArena(const Arena& a, const ArenaObstacle& ob, const JsonNode& node) {
  // Compares bounding boxes; for a cylinder two opposite corners of its enclosing square do. The
  // border thickness counts even without border walls. On a 60 unit ground with thickness 1 the
  // limit is 31, so a cylinder of radius 1 at x = 33 starts at 32 and fails.
  float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  std::vector<Vector2> pts;
  if (ob.shape == ObstacleShape::Box) pts = Rect({ob.center.x, ob.center.z}, {ob.size.x, ob.size.z}, ob.yaw);
  else if (ob.shape == ObstacleShape::Cylinder)
    pts = {{ob.center.x - ob.radius, ob.center.z - ob.radius}, {ob.center.x + ob.radius, ob.center.z + ob.radius}};
  else pts = ob.points;
  // The first point seeds all four limits; starting from the zeros above would wrongly draw the
  // origin into the box.
  for (size_t i = 0; i < pts.size(); ++i) {
    if (i == 0 || pts[i].x < minX) minX = pts[i].x;
    if (i == 0 || pts[i].x > maxX) maxX = pts[i].x;
    if (i == 0 || pts[i].y < minZ) minZ = pts[i].y;
    if (i == 0 || pts[i].y > maxZ) maxZ = pts[i].y;
  }
  float hx = a.size.x * 0.5f + a.borderThickness, hz = a.size.y * 0.5f + a.borderThickness;
  if (maxX < -hx || minX > hx || maxZ < -hz || minZ > hz)
    node.Fail("an obstacle on the arena (within +-" + std::to_string(hx) + " x, +-" + std::to_string(hz) +
              " z with the border); this one lies wholly outside it");
}

}  // namespace

// The edge itself counts as on the ground. With a size of 60 and a margin of 2, x may run from -28
// to 28.
bool Arena::OnGround(Vector2 p, float margin) const {
  return std::abs(p.x) <= size.x * 0.5f - margin && std::abs(p.y) <= size.y * 0.5f - margin;
}

// Custom names are numbered by their place in areaTypes, so reordering that list renumbers them.
int Arena::AreaFromName(const std::string& n) const {
  for (int i = 0; i < 4; ++i)
    if (n == kBuiltinAreaNames[i]) return i;
  for (size_t i = 0; i < areaTypes.size(); ++i)
    if (areaTypes[i] == n) return kFirstCustomArea + static_cast<int>(i);
  return -1;
}

// Shoelace sum over the edges, wrapping from the last point to the first. The unit square taken
// counter-clockwise gives 2.
float SignedArea2(const std::vector<Vector2>& p) {
  float s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vector2 &a = p[i], &b = p[(i + 1) % p.size()];
    s += a.x * b.y - b.x * a.y;
  }
  return s;
}

// Compares every pair of edges, edge i running from point i to the next. Quadratic, which is fine
// for hand-authored outlines.
std::pair<int, int> FindSelfIntersection(const std::vector<Vector2>& p) {
  const int n = static_cast<int>(p.size());
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      // The first and last edge are neighbours as well, meeting at point 0 instead of at the end
      // of edge i.
      if (j == i + 1 || (i == 0 && j == n - 1)) {  // neighbours share a point: only overlap counts
        Vector2 a = p[size_t(i)], b = p[size_t((i + 1) % n)], c = p[size_t(j)], d = p[size_t((j + 1) % n)];
        Vector2 shared = (j == i + 1) ? b : a;
        // u and v are the far ends of the two edges as seen from the shared point.
        Vector2 u = (j == i + 1) ? a : b, v = (j == i + 1) ? d : c;
        // Folding back along the shared point: collinear and pointing the same way.
        Vector2 du = u - shared, dv = v - shared;
        // The cross product is scaled by both lengths, so the limit is one on the angle. Edges
        // (0,0) to (4,0) to (1,0) point the same way from (4,0), with a dot product of 12, and
        // overlap; going on to (6,0) gives -8, a harmless straight joint.
        if (std::fabs(du.x * dv.y - du.y * dv.x) <= 1e-7f * (du.magnitude() * dv.magnitude() + 1e-12f) &&
            Vector2::Dot(du, dv) > 0)
          return {i, j};
        (void)c;
        continue;
      }
      if (SegmentsTouch(p[size_t(i)], p[size_t((i + 1) % n)], p[size_t(j)], p[size_t((j + 1) % n)])) return {i, j};
    }
  return {-1, -1};
}

// Returns triples of indices into the polygon, counter-clockwise for either input winding, because
// a clockwise outline is walked backwards. Fewer than 3 points give an empty list. A
// counter-clockwise unit square yields (3, 0, 1) and then (1, 2, 3).
std::vector<int> TriangulatePolygon(const std::vector<Vector2>& polygon) {
  std::vector<int> idx(polygon.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
  if (SignedArea2(polygon) < 0) std::reverse(idx.begin(), idx.end());
  std::vector<int> out;
  // Ear clipping: fine for the few dozen points an authored footprint has.
  size_t guard = 0;
  while (idx.size() > 3 && guard++ < polygon.size() * polygon.size() + 8) {
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); ++i) {
      int ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
      Vector2 a = polygon[size_t(ia)], b = polygon[size_t(ib)], c = polygon[size_t(ic)];
      if (Cross2(a, b, c) <= 1e-9f) continue;  // reflex or flat corner
      bool empty = true;
      // An ear may be cut off only if no other remaining corner lies in it or on its edges;
      // otherwise the triangle would reach outside the polygon.
      for (int k : idx)
        if (k != ia && k != ib && k != ic && InTriangle(polygon[size_t(k)], a, b, c)) {
          empty = false;
          break;
        }
      if (!empty) continue;
      out.insert(out.end(), {ia, ib, ic});
      idx.erase(idx.begin() + static_cast<long>(i));
      clipped = true;
      // The scan starts over after each cut, since the erase has shifted the list and given both
      // neighbours new angles.
      break;
    }
    if (!clipped) break;  // numerically stuck; the rest is dropped
  }
  if (idx.size() == 3) out.insert(out.end(), {idx[0], idx[1], idx[2]});
  return out;
}

// ------------------------------------------------------------------ loading

Arena LoadArena(const std::filesystem::path& file, const std::vector<std::string>& knownTemplates,
                const std::string& displayName) {
  // The order of the sections matters: obstacles need the ground height and border for defaults
  // and the placement check, and areas need the complete list of area types.
  JsonNode root = LoadJsonFile(file, displayName.empty() ? file.string() : displayName);
  root.AllowOnly({"name", "size", "groundHeight", "border", "areaTypes", "obstacles", "areas", "pieces"});
  Arena a;
  a.file = root.file();
  a.name = root["name"].Name();
  JsonNode size = root["size"];
  a.size = size.Vec2();
  // Written as a negated range so that NaN, which fails every comparison, is rejected as well. The
  // other negated checks here work the same way.
  if (!(a.size.x >= 4 && a.size.x <= 1000 && a.size.y >= 4 && a.size.y <= 1000))
    size.Fail("a ground size of 4 to 1000 units each way");
  a.groundHeight = root.Float("groundHeight", 0.0f);
  // Without this section the border height stays 0, which BorderWalls takes as no walls.
  if (auto b = root.Optional("border")) {
    b->AllowOnly({"height", "thickness"});
    a.borderHeight = (*b)["height"].Float(0.1f, 100.0f);
    a.borderThickness = b->Float("thickness", 1.0f);
    if (!(a.borderThickness > 0 && a.borderThickness <= 50)) (*b)["thickness"].Fail("a thickness of 0 to 50");
  }
  if (auto t = root.Optional("areaTypes")) {
    for (const JsonNode& n : t->Items()) {
      std::string name = n.Name();
      // The lookup covers the built-in names and those added so far, so it catches a clash with
      // either.
      if (a.AreaFromName(name) >= 0) n.Fail("a new area name ('" + name + "' is already taken)");
      a.areaTypes.push_back(name);
    }
    if (kFirstCustomArea + static_cast<int>(a.areaTypes.size()) > kMaxAreas)
      t->Fail("at most " + std::to_string(kMaxAreas - kFirstCustomArea) + " extra area types");
  }

  if (auto obs = root.Optional("obstacles")) {
    for (const JsonNode& o : obs->Items()) {
      ArenaObstacle ob;
      std::string type = o["type"].Name();
      if (type == "box") {
        o.AllowOnly({"type", "name", "center", "size", "yaw"});
        ob.shape = ObstacleShape::Box;
        ob.center = o["center"].Vec3();
        ob.size = o["size"].Vec3();
        if (!(ob.size.x > 0.01f && ob.size.y > 0.01f && ob.size.z > 0.01f)) o["size"].Fail("a size above 0 each way");
        ob.yaw = o.Float("yaw", 0.0f);
      } else if (type == "cylinder") {
        o.AllowOnly({"type", "name", "center", "radius", "height", "segments"});
        ob.shape = ObstacleShape::Cylinder;
        ob.center = o["center"].Vec3();
        ob.radius = o["radius"].Float(0.01f, 500.0f);
        ob.height = o["height"].Float(0.01f, 500.0f);
        ob.segments = o.Int("segments", 12);
        if (ob.segments < 6 || ob.segments > 64) o["segments"].Fail("6 to 64 segments");
      } else if (type == "polygon") {
        o.AllowOnly({"type", "name", "points", "bottom", "height"});
        ob.shape = ObstacleShape::Polygon;
        ob.points = ReadPolygon(o["points"]);
        // A polygon without a bottom stands on the ground. Boxes and cylinders are placed by their
        // centre instead.
        ob.bottom = o.Float("bottom", a.groundHeight);
        ob.height = o["height"].Float(0.01f, 500.0f);
      } else {
        o["type"].Fail("\"box\", \"cylinder\" or \"polygon\"");
      }
      if (!ob.center.isFinite()) o["center"].Fail("finite coordinates");
      // A polygon has no center in the file, so the error points at its points.
      CheckObstacleOnArena(a, ob, ob.shape == ObstacleShape::Polygon ? o["points"] : o["center"]);
      a.obstacles.push_back(std::move(ob));
    }
  }

  if (auto areas = root.Optional("areas")) {
    for (const JsonNode& v : areas->Items()) {
      v.AllowOnly({"area", "center", "size", "yaw", "points", "bottom", "top"});
      ArenaArea ar;
      JsonNode an = v["area"];
      std::string areaName = an.Name();
      ar.area = a.AreaFromName(areaName);
      if (ar.area < 0) an.Fail("a known area name (built-in or in \"areaTypes\"), not '" + areaName + "'");
      if (v.Has("points")) {
        if (v.Has("center") || v.Has("size")) v.Fail("either \"points\" or \"center\" and \"size\", not both");
        ar.points = ReadPolygon(v["points"]);
      } else {
        Vector2 c = v["center"].Vec2(), s = v["size"].Vec2();
        if (!(s.x > 0.01f && s.y > 0.01f)) v["size"].Fail("a size above 0 each way");
        ar.points = Rect(c, s, v.Float("yaw", 0.0f));
      }
      // By default the volume reaches from 1 unit below the ground to 2 above it, following the
      // ground height.
      ar.bottom = v.Float("bottom", a.groundHeight - 1.0f);
      ar.top = v.Float("top", a.groundHeight + 2.0f);
      if (!(ar.top > ar.bottom)) v.Fail("\"top\" above \"bottom\"");
      // Volumes that block walking may hang over the edge or miss the ground height. The others
      // mark ground, so they must lie on it and include its height.
      if (ar.area != kAreaNotWalkable) {
        JsonNode at = v.Has("points") ? v["points"] : v["center"];
        CheckInsideGround(a, ar.points, at, "an area volume");
        if (!(ar.bottom <= a.groundHeight && ar.top >= a.groundHeight))
          v.Fail("an area volume reaching the ground height " + std::to_string(a.groundHeight) + " (\"bottom\" to \"top\")");
      }
      a.areas.push_back(std::move(ar));
    }
  }

  if (auto pieces = root.Optional("pieces")) {
    std::set<std::string> known(knownTemplates.begin(), knownTemplates.end());
    for (const JsonNode& p : pieces->Items()) {
      p.AllowOnly({"template", "position", "yaw"});
      ArenaPiece pc;
      JsonNode t = p["template"];
      pc.templateName = t.Name();
      if (!known.count(pc.templateName))
        t.Fail("a known template name (one declared in level_pieces.json), not '" + pc.templateName + "'");
      pc.position = p["position"].Vec3();
      pc.yaw = p.Float("yaw", 0.0f);
      a.pieces.push_back(std::move(pc));
    }
  }
  return a;
}

std::vector<std::string> LoadLevelPieceNames(const std::filesystem::path& contentDir) {
  JsonNode root = LoadJsonFile(contentDir / "level_pieces.json", "level_pieces.json");
  root.AllowOnly({"levelPieces"});
  std::vector<std::string> names;
  for (const JsonNode& n : root["levelPieces"].Items()) {
    std::string name = n.Name();
    // Refuses duplicates while keeping the order of the file.
    if (std::find(names.begin(), names.end(), name) != names.end()) n.Fail("a name not listed before");
    names.push_back(name);
  }
  return names;
}

std::vector<Arena> LoadAllArenas(const std::filesystem::path& contentDir) {
  std::vector<std::string> known = LoadLevelPieceNames(contentDir);
  std::vector<std::filesystem::path> files;
  // With an error code, a missing folder gives an empty listing instead of an exception, and the
  // check for no files then reports it as a content error.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(contentDir / "arenas", ec))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
  // Directory order is unspecified. Sorting makes the result repeatable and settles which of two
  // arenas with the same name gets the error: the later file.
  std::sort(files.begin(), files.end());
  if (files.empty()) throw ContentError("arenas/", "", "at least one arena file (arenas/*.json)");
  std::vector<Arena> out;
  std::set<std::string> names;
  for (const auto& f : files) {
    std::string display = "arenas/" + f.filename().string();
    Arena a = LoadArena(f, known, display);
    if (!names.insert(a.name).second) throw ContentError(display, "/name", "an arena name not used by another arena");
    out.push_back(std::move(a));
  }
  return out;
}

void CheckArenaBakes(const Arena& arena, const NavBakeSettings& settings, const std::filesystem::path& cacheDir,
                     bool writeCache) {
  NavigationSystem nav(NavigationConfig{.useCache = !cacheDir.empty(), .cacheDir = cacheDir, .writeCache = writeCache});
  NavLoadResult r = nav.Load(ArenaNavSource(arena), settings);
  if (!r) throw ContentError(arena.file, "", "an arena the tanks can drive on (" + r.error + ")");
  NavMeshTriangulation tri = nav.CalculateTriangulation();
  // Collects the area types found on the baked mesh. The test below is per type, not per volume:
  // of two volumes with the same area, one on the mesh satisfies both.
  std::set<int> present(tri.areas.begin(), tri.areas.end());
  for (size_t i = 0; i < arena.areas.size(); ++i) {
    int area = arena.areas[i].area;
    // Not-walkable volumes remove ground, so their absence from the mesh is expected.
    if (area == kAreaNotWalkable || present.count(area)) continue;
    throw ContentError(arena.file, "/areas/" + std::to_string(i),
                       "an area volume over ground the tanks can reach (the baked navmesh has no triangles of this area)");
  }
}

// ------------------------------------------------------------------ geometry

namespace {

// Appends triangles to the geometry, each tagged with the same kind and obstacle index. Tri keeps
// the arrays in step: three vertices, three indices, one kind and one obstacle entry per call.
struct Emitter {
  ArenaGeometry& g;
  uint8_t kind;
  int obstacle;
  void Tri(Vector3 a, Vector3 b, Vector3 c, Vector3 outward) {
    // Swaps two corners when the triangle faces away from outward, so callers need not care about
    // corner order, only about the direction.
    if (Vector3::Dot(Vector3::Cross(b - a, c - a), outward) < 0) std::swap(b, c);
    int base = static_cast<int>(g.vertices.size());
    g.vertices.insert(g.vertices.end(), {a, b, c});
    g.indices.insert(g.indices.end(), {base, base + 1, base + 2});
    g.kinds.push_back(kind);
    g.obstacleOf.push_back(obstacle);
  }
  // A vertical prism over a counter-clockwise footprint.
  void Prism(const std::vector<Vector2>& fp, float y0, float y1) {
    const size_t n = fp.size();
    for (size_t i = 0; i < n; ++i) {
      Vector2 p = fp[i], q = fp[(i + 1) % n];
      Vector3 out = {q.y - p.y, 0, -(q.x - p.x)};  // right of p->q: outside of a CCW polygon
      Vector3 a = {p.x, y0, p.y}, b = {q.x, y0, q.y}, c = {q.x, y1, q.y}, d = {p.x, y1, p.y};
      // Each side is a quad split along its a to c diagonal. A box ends up with 8 side triangles
      // and 4 for its caps, 12 in all.
      Tri(a, b, c, out);
      Tri(a, c, d, out);
    }
    // The same triangulation serves top and bottom; Tri turns the lower copy over.
    std::vector<int> tris = TriangulatePolygon(fp);
    for (size_t t = 0; t + 2 < tris.size(); t += 3) {
      Vector2 a = fp[size_t(tris[t])], b = fp[size_t(tris[t + 1])], c = fp[size_t(tris[t + 2])];
      Tri({a.x, y1, a.y}, {b.x, y1, b.y}, {c.x, y1, c.y}, Vector3::up());
      Tri({a.x, y0, a.y}, {b.x, y0, b.y}, {c.x, y0, c.y}, Vector3::down());
    }
  }
};

// Outline of an obstacle in x and z, counter-clockwise for each shape.
std::vector<Vector2> Footprint(const ArenaObstacle& o) {
  switch (o.shape) {
    case ObstacleShape::Box: return Rect({o.center.x, o.center.z}, {o.size.x, o.size.z}, o.yaw);
    case ObstacleShape::Cylinder: {
      std::vector<Vector2> fp;
      // The prism's sides touch the circle from outside, so it blocks the whole cylinder.
      float r = o.radius / std::cos(kPi / static_cast<float>(o.segments));
      // Angles rise, which gives the counter-clockwise order. With radius 2 and 12 segments r is 2
      // / cos(15 degrees), about 2.071: the corners stick out by 0.071 while the middles of the
      // sides lie on the circle.
      for (int i = 0; i < o.segments; ++i) {
        float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(o.segments);
        fp.push_back({o.center.x + r * std::cos(t), o.center.z + r * std::sin(t)});
      }
      return fp;
    }
    case ObstacleShape::Polygon: return o.points;
  }
  return {};
}

}  // namespace

// The walls stand just outside the ground, their inner faces on its edge. The two along x are
// longer by twice the thickness and fill the corners, so the two along z fit between them without
// overlap. For a 60 by 60 ground with height 3 and thickness 1, the first is centred at (0, 1.5,
// 30.5) and measures 62 by 3 by 1.
std::vector<ArenaObstacle> BorderWalls(const Arena& a) {
  std::vector<ArenaObstacle> walls;
  if (a.borderHeight <= 0) return walls;
  float hx = a.size.x * 0.5f, hz = a.size.y * 0.5f, t = a.borderThickness, h = a.borderHeight;
  float y = a.groundHeight + h * 0.5f;
  auto wall = [&](Vector3 c, Vector3 s) {
    ArenaObstacle o;
    o.shape = ObstacleShape::Box;
    o.center = c;
    o.size = s;
    walls.push_back(o);
  };
  wall({0, y, hz + t * 0.5f}, {a.size.x + 2 * t, h, t});
  wall({0, y, -hz - t * 0.5f}, {a.size.x + 2 * t, h, t});
  wall({hx + t * 0.5f, y, 0}, {t, h, a.size.y});
  wall({-hx - t * 0.5f, y, 0}, {t, h, a.size.y});
  return walls;
}

// Emits the two ground triangles first, then the obstacles in list order, then the border walls.
// Only obstacle triangles carry an index; the rest have -1.
ArenaGeometry BuildArenaGeometry(const Arena& a) {
  ArenaGeometry g;
  float hx = a.size.x * 0.5f, hz = a.size.y * 0.5f, y = a.groundHeight;
  Emitter ground{g, ArenaGeometry::Ground, -1};
  ground.Tri({-hx, y, -hz}, {-hx, y, hz}, {hx, y, hz}, Vector3::up());
  ground.Tri({-hx, y, -hz}, {hx, y, hz}, {hx, y, -hz}, Vector3::up());
  for (size_t i = 0; i < a.obstacles.size(); ++i) {
    const ArenaObstacle& o = a.obstacles[i];
    Emitter e{g, ArenaGeometry::Obstacle, static_cast<int>(i)};
    if (o.shape == ObstacleShape::Polygon) e.Prism(Footprint(o), o.bottom, o.bottom + o.height);
    else {
      float h = o.shape == ObstacleShape::Box ? o.size.y : o.height;
      e.Prism(Footprint(o), o.center.y - h * 0.5f, o.center.y + h * 0.5f);
    }
  }
  for (const ArenaObstacle& w : BorderWalls(a)) {
    Emitter e{g, ArenaGeometry::Border, -1};
    e.Prism(Footprint(w), w.center.y - w.size.y * 0.5f, w.center.y + w.size.y * 0.5f);
  }
  return g;
}

std::optional<std::string> SolidAt(const Arena& a, Vector3 p) {
  // Even-odd test: counts the edges crossed by a ray from q towards +x, an odd number meaning
  // inside. It needs no winding or convexity. An edge counts only if its ends lie on different
  // sides of q.y, which also rules out a division by zero.
  auto inside = [](const std::vector<Vector2>& fp, Vector2 q) {
    bool in = false;
    for (size_t i = 0, j = fp.size() - 1; i < fp.size(); j = i++)
      if ((fp[i].y > q.y) != (fp[j].y > q.y) &&
          q.x < (fp[j].x - fp[i].x) * (q.y - fp[i].y) / (fp[j].y - fp[i].y) + fp[i].x)
        in = !in;
    return in;
  };
  const Vector2 q{p.x, p.z};
  // Anything off the ground is reported as the border, at any height and even when the arena has
  // no walls.
  if (!a.OnGround(q)) return "the border";
  const float tankHeight = NavBakeSettings{}.agentHeight;
  for (size_t i = 0; i < a.obstacles.size(); ++i) {
    const ArenaObstacle& o = a.obstacles[i];
    // Vertical range of the solid: a polygon is measured from its base, the other shapes from
    // their centre. The test below widens it downwards by the tank height, so a point also counts
    // when a tank standing there would reach into the base.
    float base = o.bottom, top = o.bottom + o.height;
    if (o.shape != ObstacleShape::Polygon) {
      const float h = o.shape == ObstacleShape::Box ? o.size.y : o.height;
      base = o.center.y - h * 0.5f;
      top = o.center.y + h * 0.5f;
    }
    // A roof a tank drives under is no wall (as the navmesh has it).
    if (base >= a.groundHeight + tankHeight || p.y > top || p.y < base - tankHeight) continue;
    const std::vector<Vector2> fp = Footprint(o);
    if (fp.size() >= 3 && inside(fp, q)) return "obstacle " + std::to_string(i);
  }
  return std::nullopt;
}

NavMeshSource ArenaNavSource(const Arena& a) {
  NavMeshSource s;
  s.name = a.name;
  ArenaGeometry g = BuildArenaGeometry(a);
  s.vertices = std::move(g.vertices);
  s.indices = std::move(g.indices);
  // One flag per triangle, so this must follow the order of g.kinds. Obstacle and border tops are
  // not walkable, which keeps the mesh on the ground.
  s.walkable.reserve(g.kinds.size());
  for (uint8_t k : g.kinds) s.walkable.push_back(k == ArenaGeometry::Ground ? 1 : 0);
  // The geometry is hollow: the ground inside an obstacle's walls would bake as walkable
  // (the obstacle's base merges with the ground span below it and the ground's area wins),
  // an island that a teleport or a spawn can reach and no enemy can leave or path into.
  // Ground under an obstacle that stands on it (its base lower than a tank is tall) is cut.
  const float tankHeight = NavBakeSettings{}.agentHeight;
  // Cuts the footprint as triangles because volumes have to be convex and a polygon obstacle may
  // not be. The cut starts far below the ground, so it does not depend on how deep the obstacle
  // reaches.
  auto cut = [&](const std::vector<Vector2>& fp, float top) {
    if (fp.size() < 3) return;
    std::vector<int> tris = TriangulatePolygon(fp);
    for (size_t t = 0; t + 2 < tris.size(); t += 3)
      s.volumes.push_back({{fp[size_t(tris[t])], fp[size_t(tris[t + 1])], fp[size_t(tris[t + 2])]},
                           a.groundHeight - 1000.0f, top, kAreaNotWalkable});
  };
  // The exact opposite of the drive-under test in SolidAt. Change both together, or spots that
  // SolidAt calls free would lose their navmesh, or the reverse.
  auto standsOnGround = [&](float base) { return base < a.groundHeight + tankHeight; };
  for (const ArenaObstacle& o : a.obstacles) {
    float base, top;
    if (o.shape == ObstacleShape::Polygon) {
      base = o.bottom;
      top = o.bottom + o.height;
    } else {
      float h = o.shape == ObstacleShape::Box ? o.size.y : o.height;
      base = o.center.y - h * 0.5f;
      top = o.center.y + h * 0.5f;
    }
    if (standsOnGround(base)) cut(Footprint(o), top);
  }
  // Border walls need no such test, as their base is the ground height by construction.
  for (const ArenaObstacle& w : BorderWalls(a)) cut(Footprint(w), w.center.y + w.size.y * 0.5f);
  for (const ArenaArea& ar : a.areas) {
    std::vector<int> tris = TriangulatePolygon(ar.points);
    // Convex means no corner turns right. The sign is meaningful because the points are stored
    // counter-clockwise, and the earlier self-intersection check rules out outlines that wind
    // round twice.
    bool convex = true;
    for (size_t i = 0; i < ar.points.size() && convex; ++i)
      convex = Cross2(ar.points[i], ar.points[(i + 1) % ar.points.size()], ar.points[(i + 2) % ar.points.size()]) >= 0;
    if (convex) {
      s.volumes.push_back({ar.points, ar.bottom, ar.top, ar.area});
      continue;
    }
    // A concave area becomes one volume per triangle, all with the same height range and area
    // type, so together they mark the same ground.
    for (size_t t = 0; t + 2 < tris.size(); t += 3)
      s.volumes.push_back({{ar.points[size_t(tris[t])], ar.points[size_t(tris[t + 1])], ar.points[size_t(tris[t + 2])]},
                           ar.bottom, ar.top, ar.area});
  }
  // Passed on in declaration order, the order AreaFromName numbers them by.
  s.extraAreaNames = a.areaTypes;
  return s;
}

}  // namespace ts
