#!/usr/bin/env python3
"""Builds the benchmark table from the JSON files the benchmark programs wrote.

Every row puts one of our hot paths beside its peer measured in the same run:
a peer library linked into the same 32-bit program, or (for per-frame and
per-block costs) the time budget itself. The ratio is ours / peer in
throughput, so above 1 means ours is faster (or fits the budget that many
times). Each figure is the median of its repetitions: the programs' own
median aggregates, or, for a benchmark run once a process (NAME.<n>.json),
the median process. Prints the table and writes bench.csv and bench.md beside
the inputs, and with --doc the page docs/benchmarks.md.

    report.py RESULTS_DIR --emulator PATH_OR_EMPTY --min-time S --header LINE... [--doc PAGE]
"""
import argparse
import csv
import json
import os
import glob
import re
import statistics
import sys

FRAME_MS = 1000.0 / 60.0          # one frame at 60 frames per second
BLOCK_US = 128 / 48000.0 * 1e6    # one 128-sample block at 48000 Hz

# The page's opening, above the run's own lines and table.
DOC_HEAD = """# Benchmarks

Written by `tools/bench` (do not edit by hand: the next run replaces it). Each
row sets one of our hot paths beside a peer doing the same work on the same
input in the same run: a peer library (libmpeg2, libyuv, LZ4, glibc) linked
into the same 32-bit program, or, where no library does the work, a time
budget (real time for sound decoding, a 128-sample block for the sound
renderer, the 16.7 ms frame for per-frame costs). The ratio is ours / peer in
throughput: above 1, ours is faster, or fits the budget that many times. Each
figure is the median of its repetitions, run in random order, so one slow
stretch of a shared machine does not decide a row. The lines below say on what
machine, at what load, and whether the programs ran natively or through the
emulator; figures from another machine or load differ. How the programs
measure, and the notes of earlier single runs, are in
[benchmark-notes.md](benchmark-notes.md).

"""

UNIT_TO_S = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


class Results:
    def __init__(self, folder):
        self.folder = folder
        self.files = {}
        self.problems = []

    @staticmethod
    def _key(name):
        # Names carry "/min_time:...", "/iterations:N", "/real_time" or
        # "/manual_time" when the program sets them per benchmark; rows name
        # the benchmark without.
        return re.sub(r"/(min_time:[0-9.]+|iterations:[0-9]+|real_time|manual_time)", "", name)

    def _read(self, path):
        """One program's run: its benchmarks by name, each the median
        aggregate of its repetitions; a benchmark without one (run once, or
        failed) keeps its first run and its error."""
        with open(path) as f:
            data = json.load(f)
        runs = {}
        for b in data.get("benchmarks", []):
            if b.get("run_type") != "aggregate":
                runs.setdefault(self._key(b["name"]), b)
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
                runs[self._key(b["run_name"])] = b
        return runs

    def load(self, name):
        if name not in self.files:
            path = os.path.join(self.folder, name + ".json")
            # A benchmark repeated as processes: NAME.1.json, NAME.2.json ...
            reps = sorted(p for p in glob.glob(os.path.join(glob.escape(self.folder), glob.escape(name) + ".*.json"))
                          if re.fullmatch(r"[0-9]+", p[len(path) - 4:-5]))
            if os.path.exists(path) or not reps:
                reps = [path]
            runs = []
            for p in reps:
                try:
                    runs.append(self._read(p))
                except (OSError, ValueError) as e:
                    self.problems.append("%s: %s" % (p, e))
            if len(reps) == 1:
                self.files[name] = runs[0] if runs else {}
            else:
                self.files[name] = median_runs(runs)
        return self.files[name]

    def get(self, name, bench):
        b = self.load(name).get(bench)
        if b is None:
            return None, "%s not run" % bench
        if b.get("error_occurred"):
            return None, "%s: %s" % (bench, b.get("error_message", "failed"))
        return b, None


def median_runs(processes):
    """For each benchmark, the process whose run is the median one (by its
    frame time where it has one, else its CPU time; the lower middle of an
    even count), so that a row's parts come from one run; the row notes how
    many processes it is the median of."""
    merged = {}
    for bench in sorted({k for p in processes for k in p}):
        runs = [p[bench] for p in processes if bench in p and not p[bench].get("error_occurred")]
        if not runs:
            merged[bench] = next(p[bench] for p in processes if bench in p)
            continue
        runs.sort(key=lambda b: b.get("frame_ms", b.get("cpu_time", 0)))
        chosen = dict(runs[(len(runs) - 1) // 2])
        chosen["repetitions"] = len(runs)
        merged[bench] = chosen
    return merged


def cpu_seconds(b):
    return b["cpu_time"] * UNIT_TO_S[b.get("time_unit", "ns")]


# Metric readers: each returns a value where larger is better unless stated.
def counter(key):
    return lambda b: b[key]


def per_second(b):
    return 1.0 / cpu_seconds(b)


def mb_per_s(b):
    return b["bytes_per_second"] / 1e6


def mops(b):
    return b["items_per_second"] / 1e6


def ms_per_iter(b):
    return cpu_seconds(b) * 1e3


def us_per_iter(b):
    return cpu_seconds(b) * 1e6


def fmt(v, unit):
    if v is None:
        return "-"
    if abs(v) >= 1000:
        s = "%.0f" % v
    elif abs(v) >= 100:
        s = "%.1f" % v
    elif abs(v) >= 1:
        s = "%.2f" % v
    else:
        s = "%.3f" % v
    return s + (" " + unit if unit else "")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("results")
    ap.add_argument("--emulator", default="")
    ap.add_argument("--min-time", default="")
    ap.add_argument("--header", action="append", default=[])
    ap.add_argument("--doc", default="", help="also write the table as this Markdown page")
    args = ap.parse_args()
    r = Results(args.results)
    emulated = bool(args.emulator.strip())
    where = "emulated (%s)" % os.path.basename(args.emulator.strip()) if emulated else "native 32-bit"
    one = where + ", 1 thread"
    gl = where + ", 1 thread, Mesa llvmpipe on the calling thread"
    rows = []

    def add(path, ours, peer, unit, cond, peer_unit=None, note="", ratio=None, inverse=False):
        """ours/peer: (value, problem). inverse: smaller is better (times)."""
        ov, oerr = ours
        pv, perr = peer if peer is not None else (None, None)
        if ratio is None and ov is not None and pv is not None and ov > 0 and pv > 0:
            ratio = pv / ov if inverse else ov / pv
        problems = [p for p in (oerr, perr) if p]
        rows.append({
            "hot path": path,
            "ours": fmt(ov, unit),
            "peer": (fmt(pv, peer_unit if peer_unit is not None else unit)) if peer is not None else "no peer",
            "ratio": "%.2f" % ratio if ratio is not None else "-",
            "conditions": cond + ("; " + note if note else "") + ("; " + "; ".join(problems) if problems else ""),
        })

    def val(name, bench, metric):
        b, err = r.get(name, bench)
        if b is None:
            return None, err
        try:
            return metric(b), None
        except (KeyError, ZeroDivisionError) as e:
            return None, "%s: no %s" % (bench, e)

    # The emulator factor: the same libmpeg2 decode, 32-bit emulated and
    # native 64-bit, in this run.
    emu = val("mpvdec_bench", "BM_Libmpeg2Decode640x480", counter("fps"))
    nat = (None, "native helper did not run")
    nat_accel = "?"
    natives = []
    for path in sorted(glob.glob(os.path.join(glob.escape(args.results), "libmpeg2_native.*.json"))):
        try:
            with open(path) as f:
                natives.append(json.load(f))
        except (OSError, ValueError) as e:
            r.problems.append("%s: %s" % (path, e))
    natives = [n for n in natives if "fps" in n]
    if natives:
        nat = (statistics.median_low(n["fps"] for n in natives), None)
        nat_accel = natives[0].get("accel", "?")
    emu_b, _ = r.get("mpvdec_bench", "BM_Libmpeg2Decode640x480")
    emu_accel = int(emu_b["accel"]) if emu_b else "?"
    if emulated:
        add("Emulator factor: libmpeg2 decode 640x480 (ours = 32-bit emulated, peer = 64-bit native)",
            emu, nat, "fps", "emulated vs native, 1 thread",
            note="emulated runs at %s of native speed; libmpeg2 accel mask %s emulated, %s native"
            % ("%.0f%%" % (100 * emu[0] / nat[0]) if emu[0] and nat[0] else "?", emu_accel, nat_accel))
    else:
        add("Emulator factor: libmpeg2 decode 640x480 (no emulator: 32-bit and 64-bit both native)",
            emu, nat, "fps", "native, 1 thread", ratio=1.0,
            note="no emulator on this machine, factor 1 by definition")

    # MPEG-1 decode against libmpeg2, with the pictures compared.
    def psnr(prog):
        b, _ = r.get(prog, "BM_Libmpeg2Decode640x480")
        if b is None:
            return "pictures not compared"
        return "%d frames compared: worst PSNR %.2f dB, largest difference %d" % (
            b.get("frames_compared", 0), b["psnr_worst_db"], b["max_abs_diff"])
    ours_fps = val("mpvdec_bench", "BM_MpvDecode640x480", counter("fps"))
    add("MPEG-1 decode 640x480 IPB vs libmpeg2, accelerated paths (mask %s)" % emu_accel, ours_fps, emu, "fps", one, note=psnr("mpvdec_bench"))
    add("MPEG-1 decode 640x480 IPB vs libmpeg2, plain C paths", ours_fps,
        val("mpvdec_bench.c", "BM_Libmpeg2Decode640x480", counter("fps")), "fps", one, note=psnr("mpvdec_bench.c"))

    # Colour conversion of one 640 x 480 frame.
    add("Colour conversion 640x480 I420 to RGBA8888 vs libyuv I420ToARGB",
        val("movie_cft_bench", "BM_Rgba8888ByCombi", per_second),
        val("movie_cft_bench", "BM_LibyuvI420ToARGB", per_second), "frames/s", one)
    add("Colour conversion 640x480 I420 to RGB565 vs libyuv I420ToRGB565",
        val("movie_cft_bench", "BM_Rgb565ByBitLayout", per_second),
        val("movie_cft_bench", "BM_LibyuvI420ToRGB565", per_second), "frames/s", one)

    # LLZ against LZ4 and memcpy, MB/s of output.
    memcpy_v = val("llz_bench", "BM_MemcpyOutputSize", mb_per_s)
    for arg, kind in ((0, "text"), (1, "runs"), (2, "random")):
        ours = val("llz_bench", "BM_LlzDecompress/text0_runs1_random2:%d" % arg, mb_per_s)
        add("LLZ decompress 1 MiB %s vs LZ4_decompress_safe" % kind, ours,
            val("llz_bench", "BM_Lz4DecompressSafe/text0_runs1_random2:%d" % arg, mb_per_s), "MB/s", one)
        add("LLZ decompress 1 MiB %s vs memcpy of the output" % kind, ours, memcpy_v, "MB/s", one)

    # Block heap against glibc malloc/free.
    for slots in (64, 512):
        add("Block heap: slot replacement, %d live blocks, vs glibc malloc/free" % slots,
            val("iz_heap_bench", "BM_HeapArea/%d" % slots, mops),
            val("iz_heap_bench", "BM_SystemAllocator/%d" % slots, mops), "M ops/s", one)
        add("Block heap, global interface: slot replacement, %d live blocks, vs glibc malloc/free" % slots,
            val("iz_heap_bench", "BM_GlobalInterfaceSystemBlocks/%d" % slots, mops),
            val("iz_heap_bench", "BM_SystemAllocator/%d" % slots, mops), "M ops/s", one)
    add("Block heap: game frame of 512 mixed blocks freed out of order, vs glibc malloc/free",
        val("iz_heap_bench", "BM_HeapAreaGameFrame", mops),
        val("iz_heap_bench", "BM_SystemAllocatorGameFrame", mops), "M allocs/s", one)

    # The depth sort's two orders against std::stable_sort of the same keys.
    add("Depth sort: both orders of 4096 entries in 4 groups vs std::stable_sort of the same keys",
        val("hy_env_sort_bench", "BM_DepthSortOrders4096", us_per_iter),
        val("hy_env_sort_bench", "BM_DepthSortStdStableSort4096", us_per_iter), "us", one, inverse=True,
        note="each iteration restores the unsorted entries first (both sides)")

    # Sound: real-time factors and the block budget.
    realtime = (1.0, None)
    for bench, label in (("BM_DecodeMono4", "KDX ADPCM decode, mono block decoder"),
                         ("BM_DecodeSte4", "KDX ADPCM decode, stereo block decoder"),
                         ("BM_BasicDecoderJobs/1", "KDX basic decoder jobs, mono"),
                         ("BM_BasicDecoderJobs/2", "KDX basic decoder jobs, stereo")):
        add(label + ": real-time factor per channel vs real time", val("kdx_xpnd_bench", bench,
            counter("realtime_x_per_ch")), realtime, "x", one, note="peer: real time (1x)")
    busy = val("kelsr_render_bench", "BM_RenderBusyScene", us_per_iter)
    share = ("%.1f%% of the block's duration; real-time factor %.2f for 32 voices, %.1f per voice"
             % (100 * busy[0] / BLOCK_US, BLOCK_US / busy[0], 32 * BLOCK_US / busy[0])) if busy[0] else ""
    add("Sound renderer: 128-sample block, 32 voices with filters, sends, reverb, echo vs block duration",
        busy, (BLOCK_US, None), "us", one, inverse=True, note=share)
    chain = val("psm_chain_bench", "BM_ChainPeriod", ms_per_iter)
    add("Sound output chain: one 16.7 ms period, 16 channels into 6 outputs vs period",
        chain, (FRAME_MS, None), "ms", one, inverse=True,
        note=("%.1f%% of the period; real-time factor %.1f for 16 channels, %.0f per channel"
              % (100 * chain[0] / FRAME_MS, FRAME_MS / chain[0], 16 * FRAME_MS / chain[0])) if chain[0] else "")

    # Per-frame engine costs against the frame budget.
    frame_rows = (
        ("hy_object3d_bench", "BM_Object3DFrameMotion200", "Model drawing: 200 objects posed by motion", gl, True),
        ("hy_object3d_bench", "BM_Object3DFrameNodeMatrices200", "Model drawing: 200 objects, node matrices", gl, True),
        ("hy_font_bench", "BM_FontFrame2000", "Font: 2000 characters, the texture changing at every one (no GL context: GL calls are no-ops)", one, False),
        ("hy_font_bench", "BM_FontFrame2000GL", "Font: 2000 characters, the texture changing at every one", gl, True),
        ("hy_font_bench", "BM_FontFrame2000Words", "Font: 2000 characters in words of 8 from one texture (no GL context: GL calls are no-ops)", one, False),
        ("hy_font_bench", "BM_FontFrame2000WordsGL", "Font: 2000 characters in words of 8 from one texture", gl, True),
        ("hy_env_sort_bench", "BM_EnvRender4096", "Depth sort: 4096 entries (no GL context)", one, False),
        ("hy_env_sort_bench", "BM_EnvRender4096GL", "Depth sort: 4096 entries", gl, True),
        ("acm_particle_bench", "BM_HeavyEffectFrame", "Effect: heavy particle branch, 300 leaves with two emitters each (to the draw queue)", one, False),
        ("acm_particle_bench", "BM_HeavyEffectFrameGL", "Effect: heavy particle branch, 300 leaves with two emitters each, drawn", gl, True),
        ("cs_player_bench", "BM_CellSpriteFrame200Casts", "Cell sprites: 200-cast scene (to the draw queue)", one, False),
        ("cs_player_bench", "BM_CellSpriteFrame200CastsGL", "Cell sprites: 200-cast scene drawn", gl, True),
        ("acr_play_bench", "BM_AcrPlayers128", "Effect players: 128 players of a six-quad effect, Pre, Draw, Post and layer render (no GL context)", one, False),
        ("acr_play_bench", "BM_DirectTrunks128", "Effect trunks: the same 128 effects driven directly, no manager (no GL context)", one, False),
        ("screen_pass_bench", "BM_GlareAndDoFFrame", "Screen passes: main-scene paste, 4 glare and 3 depth-of-field passes, RenderEnv(-1) to glFinish", gl, True),
        ("screen_pass_bench", "BM_MainScenePasteFrame", "Screen passes, peer frame: the same main-scene paste alone", gl, True),
        ("ml_task_bench", "BM_TaskFrame/1000", "Task walk: 1000 tasks", one, False),
        ("ml_task_bench", "BM_TaskFrame/4000", "Task walk: 4000 tasks", one, False),
        ("boss_cloth_bench", "BM_BossClothFullSet", "Boss cloth: all 14 pieces against 12 body capsules", one, False),
        ("boss_cloth_bench", "BM_BossClothInGame", "Boss cloth: the boss's 2 stepped pieces with the joint scan", one, False),
        ("enemy_mgr_bench", "BM_EnemyMgrFrame512", "Enemy manager: 512 close enemies, Main, separation and camera centre", one, False),
        ("enemy_mgr_bench", "BM_EnemySeparation512", "Enemy manager: separation of 512 close enemies", one, False),
        ("enemy_mgr_bench", "BM_EnemyCenter512", "Enemy manager: camera centre of 512 enemies", one, False),
        ("game_ui_bench", "BM_GameUIBusyFrame", "Interface: busy two-player mini game (gauge, counters, combos, life, time, 200 stars, 2 add-life flights), Main, Draw, Post and layers 16-21", gl, True),
        ("game_ui_bench", "BM_GameUIDrawOnly", "Interface, peer frame: the same elements, Draw, Post and layers 16-21 without Main", gl, True),
        ("lastboss3_bench", "BM_LastBoss3BattleFrame", "Last boss, third phase: battle frame, 18 fire balls, ice ball, shield, shot test (to the draw queue)", one, False),
        ("lastboss3_bench", "BM_LastBoss3DrawOnly", "Last boss, third phase, peer frame: the same entries queued by the draw pass alone", one, False),
        ("gungame02_bench", "BM_GunGame02LoopFrame", "Mini game 1: LOOP frame, 2 lit zombies, 84-member crowd, 3 lights, 6 fireworks (to the draw queue)", one, False),
        ("gungame02_bench", "BM_GunGame02DrawOnly", "Mini game 1, peer frame: the same entries queued by the draw pass alone", one, False),
        ("gungame08_bench", "BM_GunGame08PlayFrame", "Mini game 7: play frame in stage 3, 2 players, 300 dropped hearts, 50 pickups, 6 enemies, 3 lances (to the draw queue)", one, False),
        ("gungame08_bench", "BM_GunGame08DrawOnly", "Mini game 7, peer frame: the same entries queued by the draw pass alone", one, False),
        ("spider_mgr_bench", "BM_SpiderManagerFrame", "Spider manager: 150 walking, 40 dying, 200 splats, Main and Draw (to the draw queue)", one, False),
        ("spider_mgr_bench", "BM_SpiderManagerDrawOnly", "Spider manager, peer frame: the same entries queued by Draw alone", one, False),
    )
    for prog, bench, label, cond, has_split in frame_rows:
        b, err = r.get(prog, bench)
        if b is None and "not run" in (err or "") and bench.endswith("GL"):
            continue
        note = ""
        if b is not None and has_split and "renderer_ms" in b:
            note = "engine and GL calls %.2f ms, GL driver finishing %.2f ms" % (b["engine_ms"], b["renderer_ms"])
        add(label + ": CPU time per frame vs 16.7 ms budget", val(prog, bench, ms_per_iter),
            (FRAME_MS, None), "ms", cond, inverse=True, note=note)

    # Whole game frames in four scenes, against the frame budget; the logic
    # and draw submission scaled by the emulator factor show what they would
    # cost natively (the GL driver's finishing is Mesa's, not ours).
    factor = (emu[0] / nat[0] if emu[0] and nat[0] else None) if emulated else 1.0
    # Each scene is a process of its own (tools/bench): game_frame_bench.<scene>.json.
    for scene, label in (("Title", "title screen of the attract loop"),
                         ("Stage1Boss", "stage 1's boss in play with its enemies"),
                         ("GunGame", "gun mini game 4 in play"),
                         ("LastBoss", "the last boss in play")):
        bench = "BM_GameFrame" + scene
        b, err = r.get("game_frame_bench." + scene, bench)
        note = ""
        if b is not None:
            own = b["logic_ms"] + b["submit_ms"]
            note = ("logic %.2f ms, engine and GL calls %.2f ms, GL driver finishing %.2f ms; %d frames from "
                    "frame %d of the run; the median of %d processes" % (
                        b["logic_ms"], b["submit_ms"], b["finish_ms"], b["frames"], b["reached_at_frame"],
                        b.get("repetitions", 1)))
            if factor:
                native = own * factor
                note += ("; logic and submission natively about %.2f ms (x emulator factor %.2f), %.0f%% of the "
                         "budget" % (native, factor, 100 * native / FRAME_MS))
        add("Game frame, %s: game thread CPU time per frame vs 16.7 ms budget" % label,
            (b["frame_ms"], None) if b is not None else (None, err), (FRAME_MS, None), "ms", gl, inverse=True,
            note=note)

    # The player manager's own cost: the same 128 effects with and without it.
    add("Effect players: 128 managed players vs the same trunks driven directly",
        val("acr_play_bench", "BM_AcrPlayers128", ms_per_iter),
        val("acr_play_bench", "BM_DirectTrunks128", ms_per_iter), "ms", one, inverse=True,
        note="ratio below 1 is the share the tasks and the manager add")

    # The games' own frame logic: each frame beside the same frame's drawing alone.
    for prog, ours, peer, label, cond in (
            ("lastboss3_bench", "BM_LastBoss3BattleFrame", "BM_LastBoss3DrawOnly",
             "Last boss, third phase: battle frame vs its draw pass alone", one),
            ("gungame02_bench", "BM_GunGame02LoopFrame", "BM_GunGame02DrawOnly",
             "Mini game 1: LOOP frame vs its draw pass alone", one),
            ("gungame08_bench", "BM_GunGame08PlayFrame", "BM_GunGame08DrawOnly",
             "Mini game 7: play frame vs its draw pass alone", one),
            ("spider_mgr_bench", "BM_SpiderManagerFrame", "BM_SpiderManagerDrawOnly",
             "Spider manager: frame vs its draw pass alone", one),
            ("game_ui_bench", "BM_GameUIBusyFrame", "BM_GameUIDrawOnly",
             "Interface: busy frame vs the same frame without Main", gl)):
        add(label, val(prog, ours, ms_per_iter), val(prog, peer, ms_per_iter), "ms", cond, inverse=True,
            note="ratio = peer / ours: the share of the frame the drawing alone takes; the rest is the game's own logic")

    # Everything else the programs measure, without a peer.
    covered = {"mpvdec_bench", "mpvdec_bench.c", "movie_cft_bench", "llz_bench", "iz_heap_bench", "kdx_xpnd_bench",
               "kelsr_render_bench", "psm_chain_bench", "hy_object3d_bench", "hy_font_bench", "hy_env_sort_bench",
               "acm_particle_bench", "cs_player_bench", "ml_task_bench", "acr_play_bench",
               "screen_pass_bench", "boss_cloth_bench", "enemy_mgr_bench", "game_ui_bench",
               "lastboss3_bench", "gungame02_bench", "gungame08_bench", "spider_mgr_bench",
               "game_frame_bench.Title", "game_frame_bench.Stage1Boss", "game_frame_bench.GunGame",
               "game_frame_bench.LastBoss"}
    progs = sorted({re.sub(r"\.[0-9]+$", "", f[:-5]) for f in os.listdir(args.results) if f.endswith(".json")})
    for prog in progs:
        if prog == "libmpeg2_native":
            continue
        for bench, b in r.load(prog).items():
            if prog in covered and bench not in ("BM_FrameConverter", "BM_RenderSilence"):
                continue
            if b.get("error_occurred"):
                add("%s %s" % (prog, bench), (None, b.get("error_message")), None, "", one)
                continue
            add("%s %s" % (prog, bench), (us_per_iter(b), None), None, "us", one,
                note="no peer library does this work")

    cols = ["hot path", "ours", "peer", "ratio", "conditions"]
    os.makedirs(args.results, exist_ok=True)
    with open(os.path.join(args.results, "bench.csv"), "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=cols)
        w.writeheader()
        w.writerows(rows)
    table = ["| " + " | ".join(cols) + " |", "|" + "|".join(["---", "---:", "---:", "---:", "---"]) + "|"]
    table += ["| " + " | ".join(row[c].replace("|", "/") for c in cols) + " |" for row in rows]
    with open(os.path.join(args.results, "bench.md"), "w") as f:
        f.write("".join(line + "  \n" for line in args.header) + "\n" + "\n".join(table) + "\n")
    if args.doc:
        os.makedirs(os.path.dirname(os.path.abspath(args.doc)), exist_ok=True)
        with open(args.doc, "w") as f:
            f.write(DOC_HEAD + "".join(line + "  \n" for line in args.header) + "\n" + "\n".join(table) + "\n")
            if r.problems:
                f.write("\nProblems of this run:\n\n" + "".join("- %s\n" % p for p in r.problems))
    widths = {c: max(len(c), *(len(row[c]) for row in rows)) for c in cols[:4]}
    for line in args.header:
        print(line)
    print()
    print("  ".join(c.ljust(widths[c]) if c == "hot path" else c.rjust(widths[c]) for c in cols[:4]) + "  conditions")
    for row in rows:
        print("  ".join(row[c].ljust(widths[c]) if c == "hot path" else row[c].rjust(widths[c]) for c in cols[:4])
              + "  " + row["conditions"])
    for p in r.problems:
        print("problem: " + p, file=sys.stderr)
    print("\nwritten: %s, %s%s" % (os.path.join(args.results, "bench.csv"), os.path.join(args.results, "bench.md"),
                                  ", " + args.doc if args.doc else ""))


if __name__ == "__main__":
    main()
