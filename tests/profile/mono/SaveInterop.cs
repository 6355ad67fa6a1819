// Writes and reads the save files with the standard BinaryFormatter, for the
// interoperability tests. Usage: SaveInterop write DIR | read DIR
// "read" prints each file as compact JSON on one line: inventory, garage, progress.
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[assembly: AssemblyVersion("1.0.0.0")]

[Serializable] public class ChestData { public string name; public int count; public int level; }
public class BoosterData { public string name; public int count; }
[Serializable] public class InventoryData {
  public int gold; public int gems;
  public Dictionary<string, int> cards = new Dictionary<string, int>();
  public List<ChestData> chests; public List<BoosterData> boosters;
}
[Serializable] public class TankSavedData { public string id = "unknown"; public int level; public int countCards; }
[Serializable] public class GarageData { public List<TankSavedData> tanks; public string selectedGarageTankId; public string selectedPlayTankId; }
[Serializable] public class GameProgressData { public int countCompleteLevels; public int currentLevel = 1; }

public static class SaveInterop {
  static void Save(string path, object o) { using (var f = File.Create(path)) new BinaryFormatter().Serialize(f, o); }
  static object Load(string path) { using (var f = File.OpenRead(path)) return new BinaryFormatter().Deserialize(f); }

  static void Write(string dir) {
    // typical: a few cards, chests with a repeated name and a null, a long null run.
    var inv = new InventoryData { gold = 1234, gems = 56 };
    inv.cards["Tank1"] = 7; inv.cards["Tank2"] = 0; inv.cards["Танк-α"] = -3;
    inv.chests = new List<ChestData>(600);
    inv.chests.Add(new ChestData { name = "Drop", count = 2, level = 0 });
    inv.chests.Add(null);
    inv.chests.Add(new ChestData { name = "Drop", count = -1, level = 19 });
    Save(Path.Combine(dir, "typical.Inventory.gd"), inv);

    // extreme: int32 limits, 150 cards, no chests list.
    var big = new InventoryData { gold = int.MaxValue, gems = int.MinValue };
    for (int i = 0; i < 150; i++) big.cards["tank" + i] = i % 2 == 0 ? i : -i;
    Save(Path.Combine(dir, "extreme.Inventory.gd"), big);

    // fresh: an unused dictionary (three members) and an empty chest list.
    var fresh = new InventoryData();
    fresh.chests = new List<ChestData>();
    Save(Path.Combine(dir, "fresh.Inventory.gd"), fresh);

    var g = new GarageData { tanks = new List<TankSavedData>(), selectedGarageTankId = "Tank1", selectedPlayTankId = null };
    for (int i = 1; i <= 9; i++) g.tanks.Add(new TankSavedData { id = "Tank" + i, level = i % 3, countCards = 0 });
    g.tanks.Add(new TankSavedData());
    g.tanks.Add(null);
    Save(Path.Combine(dir, "typical.Garage.gd"), g);
    Save(Path.Combine(dir, "fresh.Garage.gd"), new GarageData { selectedGarageTankId = "" });

    Save(Path.Combine(dir, "typical.GameProgress.gd"), new GameProgressData { countCompleteLevels = 7, currentLevel = 8 });
  }

  static string Str(string s) {
    if (s == null) return "null";
    var b = new StringBuilder("\"");
    foreach (char c in s) {
      if (c == '"' || c == '\\') b.Append('\\').Append(c);
      else if (c < 0x20) b.AppendFormat("\\u{0:x4}", (int)c);
      else b.Append(c);
    }
    return b.Append('"').ToString();
  }

  static string Json(object o) {
    if (o is InventoryData) {
      var v = (InventoryData)o;
      var b = new StringBuilder("{\"gold\":" + v.gold + ",\"gems\":" + v.gems + ",\"cards\":");
      if (v.cards == null) b.Append("null");
      else { b.Append('{'); bool first = true; foreach (var kv in v.cards) { if (!first) b.Append(','); first = false; b.Append(Str(kv.Key) + ":" + kv.Value); } b.Append('}'); }
      b.Append(",\"chests\":");
      if (v.chests == null) b.Append("null");
      else { b.Append('['); for (int i = 0; i < v.chests.Count; i++) { if (i > 0) b.Append(','); var c = v.chests[i]; b.Append(c == null ? "null" : "{\"name\":" + Str(c.name) + ",\"count\":" + c.count + ",\"level\":" + c.level + "}"); } b.Append(']'); }
      return b.Append(",\"boosters\":null}").ToString();
    }
    if (o is GarageData) {
      var v = (GarageData)o;
      var b = new StringBuilder("{\"tanks\":");
      if (v.tanks == null) b.Append("null");
      else { b.Append('['); for (int i = 0; i < v.tanks.Count; i++) { if (i > 0) b.Append(','); var t = v.tanks[i]; b.Append(t == null ? "null" : "{\"id\":" + Str(t.id) + ",\"level\":" + t.level + ",\"countCards\":" + t.countCards + "}"); } b.Append(']'); }
      return b.Append(",\"selectedGarageTankId\":" + Str(v.selectedGarageTankId) + ",\"selectedPlayTankId\":" + Str(v.selectedPlayTankId) + "}").ToString();
    }
    var p = (GameProgressData)o;
    return "{\"countCompleteLevels\":" + p.countCompleteLevels + ",\"currentLevel\":" + p.currentLevel + "}";
  }

  public static int Main(string[] args) {
    Console.OutputEncoding = new UTF8Encoding(false);
    if (args.Length == 2 && args[0] == "write") { Write(args[1]); return 0; }
    if (args.Length == 2 && args[0] == "read") {
      foreach (var name in new[] { "Inventory.gd", "Garage.gd", "GameProgress.gd" })
        Console.WriteLine(Json(Load(Path.Combine(args[1], name))));
      return 0;
    }
    Console.Error.WriteLine("usage: SaveInterop write DIR | read DIR");
    return 2;
  }
}
