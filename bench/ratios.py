#!/usr/bin/env python3
"""The table of ratios from the Google Benchmark programs' JSON reports:
each figure beside its rival from the same run (medians of wall time; for
the frame rates, means over the slices).

Usage: ratios.py [--filtered] FOLDER, FOLDER holding one report per program,
PROGRAM.json, as --benchmark_out writes it (an empty file for a program whose
benchmarks a filter left out). --filtered says the programs ran with
arguments such as a filter, so that a row with neither side reported is
left out silently. Ends with status 1 if a benchmark reported an error or a
row is missing.
"""
import json
import os
import re
import sys

args = sys.argv[1:]
filtered = args[:1] == ["--filtered"]
if filtered:
    args = args[1:]
if len(args) != 1:
    sys.exit(__doc__)
out = args[0]
ran = set()  # the programs that wrote a report
median = {}
# FpsBench: the counters' means over the slices, and their spread (stddev / mean)
slices = {"mean": {}, "cv": {}}
mean, cv = slices["mean"], slices["cv"]
errors = {}  # SkipWithError, once per benchmark: the program still ends with status 0
for name in os.listdir(out):
    with open(os.path.join(out, name)) as f:
        text = f.read()
    # A program whose benchmarks a filter left out writes no report.
    if not text.strip():
        continue
    ran.add(name[:-len(".json")])
    for b in json.loads(text)["benchmarks"]:
        if b.get("error_occurred"):
            errors[f"{b['name']}: {b.get('error_message', '')}"] = None
        if b.get("aggregate_name") in slices and "/manual_time" in b["run_name"]:
            slices[b["aggregate_name"]][b["run_name"].replace("/iterations:1/manual_time", "")] = b
        if b.get("aggregate_name") == "median":
            # "BM_FreshLoad/2/iterations:10/manual_time" is BM_FreshLoad/2
            name = re.sub(r"/(real_time|manual_time|iterations:\d+)", "", b["run_name"])
            median[name] = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[b["time_unit"]]

missing = []  # rows whose benchmarks a program that ran did not report


def present(program, what, results, names):
    """True when `results` has every one of `names`; else the row is noted
    as missing if its program ran and either reported one of them or ran
    unfiltered (a renamed benchmark must not drop its ratio unseen)."""
    absent = [n for n in names if n not in results]
    if absent and program in ran and (not filtered or len(absent) < len(names)):
        missing.append(f"{what}: {program} reported no {', '.join(absent)}")
    return not absent


def row(program, what, ours, rival, sense):
    if present(program, what, median, (ours, rival)):
        a, b = median[ours], median[rival]
        ratio = b / a if sense == "faster" else a / b
        word = "x faster" if sense == "faster" else "x the time of"
        print(f"{what:58s} {a:9.2f} ms {b:9.2f} ms   {ratio:5.2f}{word}")

print(f"{'':58s} {'ours':>12s} {'rival':>12s}")
for k, label in enumerate(["24-bit raw", "32-bit RLE", "32-bit RLE, runs of 1-12", "8-bit mapped RLE", "8-bit grey"]):
    row("TGALoadBench", f"TGA load {label} vs floor", f"BM_Load/{k}", f"BM_Floor/{k}", "slower")
    row("TGALoadBench", f"TGA load {label} vs floor, fresh memory", f"BM_FreshLoad/{k}", f"BM_FreshFloor/{k}",
        "slower")
    row("TGALoadBench", f"TGA load {label} vs stb_image", f"BM_Load/{k}", f"BM_StbLoad/{k}", "faster")
    row("TGALoadBench", f"TGA load {label} vs SDL2_image", f"BM_Load/{k}", f"BM_SdlImageLoad/{k}", "faster")
row("TGALoadBench", "TGA load grey raw packets of one vs runs of one", "BM_Load/5", "BM_Load/6", "slower")
for rle, label in [(0, "raw"), (1, "RLE")]:
    row("TGASaveBench", f"TGA save {label} vs stb_image_write", f"BM_Save/rle:{rle}", f"BM_StbWriteTga/rle:{rle}", "faster")
for h in (512, 1024, 2048):
    row("DrawGlobeBench", f"DrawGlobe H={h} vs memcpy", f"BM_DrawGlobe/{h}", f"BM_Memcpy/{h}", "slower")
    row("DrawGlobeBench", f"DrawGlobe portable H={h} vs memcpy", f"BM_DrawGlobePortable/{h}", f"BM_Memcpy/{h}", "slower")
    row("DrawGlobeBench", f"DrawGlobe from memory H={h} vs memcpy", f"BM_DrawGlobeCold/{h}", f"BM_MemcpyCold/{h}", "slower")
for h in (512, 1024, 2048):
    row("ProjectionBench", f"BuildProjection H={h} vs H*H asin", f"BM_BuildProjection/{h}", f"BM_AsinOnly/{h}", "slower")
row("StartupBench", "Start-up to first frame vs bare SDL", "BM_StartupGlobe", "BM_StartupBare", "slower")
for program, prefix, where, h in [("FpsBench", "BM_Fps", "", 512), ("FpsBench", "BM_Fps", "", 1024),
                                  ("WebFpsBench", "BM_WebFps", " in Chromium", 512)]:
    g, b = f"{prefix}Globe/{h}", f"{prefix}Bare/{h}"
    if present(program, f"Frames per second{where} H={h}", mean, (g, b)):
        globe, bare = mean[g], mean[b]
        ratio = 100 * globe["fps"] / bare["fps"]
        spread = ""
        if g in cv and b in cv:
            spread = f" (slices' cv {100 * cv[g]['fps']:.1f}% / {100 * cv[b]['fps']:.1f}%)"
        print(f"{f'Frames per second{where} H={h} vs bare loop':58s} {globe['fps']:9.2f}/s {bare['fps']:9.2f}/s   {ratio:5.1f}% of its rate{spread}")
parts = [(h, p, mean[f"BM_Parts{p}/{h}"]) for h in (512, 1024) for p in ("Globe", "Bare")
         if present("FpsBench", f"Frame in parts {p} H={h}", mean, (f"BM_Parts{p}/{h}",))]
if parts:
    print(f"\n{'frame in parts (ms)':20s} {'draw':>8s} {'upload':>8s} {'present':>8s} {'pause':>8s}")
    for h, p, b in parts:
        print(f"{f'{p} H={h}':20s} " + " ".join(f"{b[k + '_ms']:8.3f}" for k in ("draw", "upload", "present", "pause")))
if errors:
    print("\nerrors:\n  " + "\n  ".join(errors))
if missing:
    print("\nmissing rows:\n  " + "\n  ".join(missing))
if errors or missing:
    sys.exit(1)
