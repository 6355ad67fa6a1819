#!/usr/bin/env python3
"""Writes the "waves" part of data/levels/LevelN.json for levels 4-20 from a difficulty curve.

Usage: scripts/gen_waves.py [REPO_DIR] [LEVEL ...]   (default: this checkout, levels 4-20)
GEN_ADJ='{"7": 1.4}' overrides a level's tuning factor (the shipped factors are below).
Everything else of a level file (arena, hero entry, light, session) stays as it is.
"""
import json, random, sys, os

args = sys.argv[1:]
REPO = args.pop(0) if args and not args[0].isdigit() else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
LEVELS = [int(a) for a in args] or list(range(4, 21))

# kind -> (first level, base share, share growth per level after the first, role)
KINDS = {
    "LineTank":      (1, 3.0, -0.12, "line"),
    "Scout":         (2, 1.6, -0.05, "flank"),
    "Burner":        (3, 1.4, 0.00, "melee"),
    "Sniper":        (4, 1.0, 0.06, "sniper"),
    "HeavyLineTank": (5, 0.8, 0.06, "heavy"),
    "Raider":        (7, 0.9, 0.08, "flank"),
    "Marksman":      (9, 0.7, 0.07, "sniper"),
    "Scorcher":      (11, 0.6, 0.07, "melee"),
    "Vanguard":      (8, 0.8, 0.12, "line"),
    "MissileCarrier": (8, 0.6, 0.06, "missile"),
    "DynamiteTruck": (9, 0.6, 0.05, "demolition"),
    "Wrecker":       (11, 0.5, 0.05, "heavy"),
    "RocketBattery": (13, 0.4, 0.06, "missile"),
    "BlastHauler":   (14, 0.4, 0.05, "demolition"),
    "Bruiser":       (10, 0.6, 0.06, "heavy"),
}
# Leaders that close a level: one enters with the last wave's final group, with line
# tanks beside it for its escort.
LEADERS = json.loads(os.environ.get("GEN_LEADERS", '{"15": "General", "18": "General", "20": "Warlord"}'))
LEADERS = {int(k): v for k, v in LEADERS.items()}
# Bosses that close a level on their own: one enters with the last wave's final group.
BOSSES = json.loads(os.environ.get("GEN_BOSSES", '{"5": "Juggernaut", "10": "IronJuggernaut", "12": "Artemis"}'))
BOSSES = {int(k): v for k, v in BOSSES.items()}
# kinds that may appear once the level allows them, with a cap per group
EXTRA = json.loads(os.environ.get("GEN_EXTRA", "{}"))
KINDS.update({k: tuple(v) for k, v in EXTRA.items()})

NAMES = ["pincer", "column", "swarm", "vanguard", "screen", "hammer", "probe", "flood", "crossfire",
         "ambush", "wedge", "siege"]


def lerp(a, b, t):
    return a + (b - a) * t


# Each level's tuning factor, set against 20-seed bot runs (treadstorm sim).
SHIPPED_ADJ = {4: 1.1, 5: 1.15, 6: 1.1, 7: 1.4, 8: 1.45, 9: 1.5, 10: 1.3, 11: 1.35, 12: 1.5, 13: 1.45,
               14: 0.85, 15: 1.1, 16: 0.95, 17: 0.85, 18: 1.1, 19: 0.8, 20: 1.0}
ADJ = dict(SHIPPED_ADJ)
ADJ.update({int(k): v for k, v in json.loads(os.environ.get("GEN_ADJ", "{}")).items()})
P = json.loads(os.environ.get("GEN_P", "{}"))


def p(name, default):
    return P.get(name, default)


def level_plan(L):
    t = (L - 4) / 16.0  # 0 at level 4, 1 at level 20
    waves = p("wbands", {"4": 4, "10": 5})
    W = max(v for k, v in waves.items() if L >= int(k))
    total = lerp(p("tot0", 16), p("tot1", 44), t)
    dur = lerp(p("dur0", 34), p("dur1", 24), t)
    pause = lerp(p("pause0", 6), p("pause1", 3.5), t)
    gsize = lerp(p("g0", 2.5), p("g1", 4.5), t)
    hard = lerp(p("h0", 0.10), p("h1", 0.35), t)
    adj = ADJ.get(L, 1.0)
    hard *= adj
    total *= adj ** 0.5
    return W, total, dur, pause, gsize, hard


HARD = ("HeavyLineTank", "Vanguard", "Bruiser")


def kind_weights(L):
    w = {}
    for k, (first, base, growth, role) in KINDS.items():
        if L >= first:
            w[k] = max(0.15, base + growth * (L - first))
    return w


def quota(n, weights):
    tot = sum(weights.values())
    raw = {k: n * w / tot for k, w in weights.items()}
    out = {k: int(v) for k, v in raw.items()}
    rest = sorted(raw, key=lambda k: (raw[k] - out[k], weights[k]), reverse=True)
    for k in rest[: n - sum(out.values())]:
        out[k] += 1
    return {k: v for k, v in out.items() if v > 0}


def split_groups(rng, comp, gsize, order_hard_last):
    # One list of tanks, the hard ones towards the end, then cut into groups.
    soft = [k for k, c in sorted(comp.items()) for _ in range(c) if k not in HARD]
    hard = [k for k, c in sorted(comp.items()) for _ in range(c) if k in HARD]
    rng.shuffle(soft)
    rng.shuffle(hard)
    seq = []
    if order_hard_last:
        seq = soft + hard
    else:  # hard ones spread through the wave
        step = max(1, len(soft) // (len(hard) + 1)) if hard else 0
        s = list(soft)
        for h in hard:
            s.insert(min(len(s), step), h)
            step += max(1, len(soft) // (len(hard) + 1)) + 1
        seq = s
    groups = []
    i = 0
    while i < len(seq):
        g = max(1, int(round(rng.uniform(gsize - 0.6, gsize + 0.6))))
        groups.append(seq[i:i + g])
        i += g
    return groups


def waves_for(L):
    W, total, dur, pause, gsize, hard = level_plan(L)
    weights = {k: v for k, v in kind_weights(L).items() if k not in HARD}
    hard_kinds = {k: v for k, v in kind_weights(L).items() if k in HARD}
    rng = random.Random(1000 + L)
    out = []
    for wi in range(W):
        f = wi / max(1, W - 1)
        n = int(round(total / W * lerp(p("ramp0", 0.7), p("ramp1", 1.3), f)))
        nh = int(round(n * hard * lerp(0.4, 1.6, f))) if hard_kinds else 0
        comp = quota(n - nh, weights)
        for k, c in quota(nh, hard_kinds).items():
            comp[k] = comp.get(k, 0) + c
        names = rng.sample(NAMES, 2)
        presets = []
        for j in range(2):
            groups = split_groups(rng, comp, gsize, j == 0)
            pg = []
            for g in groups:
                slots = {}
                for k in g:
                    slots[k] = slots.get(k, 0) + 1
                pt = max(2, round(rng.uniform(pause - 1, pause + 1)))
                pg.append({"groupSpawnPauseTime": pt,
                           "presetGroup": [{"tank": k, "count": c} for k, c in sorted(slots.items())]})
            if wi == W - 1 and L in LEADERS:
                pg.append({"groupSpawnPauseTime": max(2, round(pause)),
                           "presetGroup": [{"tank": LEADERS[L], "count": 1}, {"tank": "LineTank", "count": 3}]})
            if wi == W - 1 and L in BOSSES:
                pg.append({"groupSpawnPauseTime": max(2, round(pause)),
                           "presetGroup": [{"tank": BOSSES[L], "count": 1}]})
            presets.append({"name": f"L{L} wave {wi + 1} {names[j]}", "presetGroups": pg})
        out.append({"waveDuration": int(round(dur + wi * p("durStep", 2))), "randomWavesContainer": presets})
    return out


for L in LEVELS:
    path = os.path.join(REPO, "data", "levels", f"Level{L}.json")
    d = json.load(open(path))
    d["waves"]["waves"] = waves_for(L)
    with open(path, "w") as fh:
        json.dump(d, fh, indent=2)
        fh.write("\n")
    tot = sum(sum(s["count"] for g in w["randomWavesContainer"][0]["presetGroups"] for s in g["presetGroup"])
              for w in d["waves"]["waves"])
    print(f"L{L}: {len(d['waves']['waves'])} waves, ~{tot} enemies", file=sys.stderr)
