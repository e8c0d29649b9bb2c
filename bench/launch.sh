#!/usr/bin/env bash
# Launch and step latency of Ombrix against other viewers, measured from outside with the X11 probe
# of bench/openprobe on a private Xvfb 1920x1080.
#
#   bench/launch.sh [--rounds N] [--viewers "ombrix feh nsxiv"] [--pictures "jpeg24 png ..."]
#                   (pictures: jpeg24 jpeg24p png12 fax jpeg100 tiff100, and jpegbomb pngbomb for peak memory)
#                   [--settle MS] [--keep DIR] [--budget MB]
#                   (--settle: the quiet time that makes a picture stable, default 800 ms; at least
#                   2500 ms for the progressive JPEG, whose coarse first picture stays that long)
#   bench/launch.sh --memory [--pictures "jpegbomb pngbomb jpeg100 ..."] [--bad DIR] [--keep DIR]
#
# For each picture, every viewer is started by the probe, which reports the first changed pixels at
# the screen centre, the time the centre became stable (the picture finished), and the viewer's
# peak resident memory. Every round runs each viewer once per picture, the viewers in a different
# order each round. Then each viewer opens the first photo of a folder and the probe presses space
# (next picture in all of them) and times each step to a stable new picture. The table gives
# medians over the rounds and Ombrix / the best peer.
#
# The test pictures are made here, deterministically, in a temporary folder (--keep DIR keeps them
# there and reuses them on the next run). Ombrix runs from ./build (scripts/build.sh) with a private
# settings store. feh and nsxiv are installed through apt when missing; geeqie and qimgv join when
# they are installed and named in --viewers.
#
# --memory measures Ombrix's memory instead (peak and the level it returns to; the probe's -m): for
# each big picture a folder of four 6 MP photos with the big one in the middle, opened on the first
# photo and stepped through once (the level after moving on is read two photos past the big one,
# where the same kind of neighbours are decoded ahead as at the start); and a step through every
# file of a folder of damaged samples (--bad DIR, default tests/data/bad, copied to a temporary
# folder) behind one small photo, back to that photo. Peaks are the whole process's VmHWM, levels its
# resident and proportional set size.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

rounds=5
viewers="ombrix feh nsxiv"
pictures=""
settle=800
keep=""
memory=0
budget=256
bad="$root/tests/data/bad"
inner=0
while (($#)); do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --viewers) viewers="$2"; shift 2 ;;
    --pictures) pictures="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --keep) keep="$2"; shift 2 ;;
    --memory) memory=1; shift ;;
    --budget) budget="$2"; shift 2 ;;
    --bad) bad="$(cd "$2" && pwd)"; shift 2 ;;
    --inner) inner=1; shift ;;
    *) echo "usage: bench/launch.sh [--rounds N] [--viewers LIST] [--pictures LIST] [--settle MS] [--keep DIR] [--budget MB] [--memory [--bad DIR]]" >&2
       exit 2 ;;
  esac
done

if [[ -z "$pictures" ]]; then
  if ((memory)); then pictures="jpegbomb pngbomb jpeg100 tiff100"; else pictures="jpeg24 jpeg24p png12 fax jpeg100 tiff100"; fi
fi

if ((inner == 0)); then
  need=()
  for tool in feh:feh nsxiv:nsxiv Xvfb:xvfb xvfb-run:xvfb vips:libvips-tools convert:imagemagick cc:gcc python3:python3; do
    command -v "${tool%%:*}" >/dev/null 2>&1 || need+=("${tool#*:}")
  done
  [[ -f /usr/include/X11/extensions/XTest.h ]] || need+=(libxtst-dev)
  [[ -f /usr/include/X11/Xlib.h ]] || need+=(libx11-dev)
  if ((${#need[@]})); then
    sudo=""; [[ $(id -u) -ne 0 ]] && sudo=sudo
    echo "launch: installing ${need[*]}" >&2
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  fi
  [[ -x "$root/build/app/ombrix" ]] || { echo "launch: build Ombrix first (scripts/build.sh)" >&2; exit 2; }
  args=(--rounds "$rounds" --viewers "$viewers" --pictures "$pictures" --settle "$settle" --budget "$budget")
  [[ -n "$keep" ]] && args+=(--keep "$keep")
  ((memory)) && args+=(--memory --bad "$bad")
  exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$0" --inner "${args[@]}"
fi

# ---- inside the private X server ----
if [[ -n "$keep" ]]; then
  work="$keep"; mkdir -p "$work"
else
  work="$(mktemp -d /tmp/ombrix-launch-XXXXXX)"
  trap 'rm -rf "$work"' EXIT
fi
cc -O2 -o "$work/probe" "$root/bench/openprobe/probe.c" -lX11 -lXtst

# Test pictures: a seeded plasma scaled up with seeded noise on top (photo-like detail, so the
# codecs do real work), a text page for the fax.
make_pictures() {
  local p="$work/pictures"
  [[ -f "$p/done" ]] && return 0
  mkdir -p "$p/steps"
  convert -seed 17 -size 1200x800 plasma:fractal -depth 8 "$p/base.png"
  photo() {  # photo W H OUT.v
    local sx sy
    sx=$(python3 -c "print($1/1200)"); sy=$(python3 -c "print($2/800)")
    vips resize "$p/base.png" "$p/big.v" "$sx" --vscale "$sy" --kernel linear
    vips gaussnoise "$p/noise.v" "$1" "$2" --sigma 6 --mean 0 --seed 5
    vips bandjoin "$p/noise.v $p/noise.v $p/noise.v" "$p/noise3.v"
    vips add "$p/big.v" "$p/noise3.v" "$p/sum.v"
    vips cast "$p/sum.v" "$3" uchar
    rm -f "$p/big.v" "$p/noise.v" "$p/noise3.v" "$p/sum.v"
  }
  photo 6000 4000 "$p/p24.v"
  vips jpegsave "$p/p24.v" "$p/jpeg24.jpg" --Q 90
  vips jpegsave "$p/p24.v" "$p/jpeg24p.jpg" --Q 90 --interlace
  photo 4000 3000 "$p/p12.v"
  vips pngsave "$p/p12.v" "$p/png12.png" --compression 6
  photo 12240 8160 "$p/p100.v"
  vips jpegsave "$p/p100.v" "$p/jpeg100.jpg" --Q 90
  vips tiffsave "$p/p100.v" "$p/tiff100.tif" --compression lzw
  rm -f "$p/p24.v" "$p/p12.v" "$p/p100.v"
  # A two-page G4 fax of text lines at 200 x 200 dpi.
  python3 - "$p/fax.txt" <<'EOF'
import random, sys
random.seed(3)
words = "image viewer page fax line scan document paper print window folder picture quick brown fox".split()
with open(sys.argv[1], "w") as f:
    for _ in range(70):
        f.write(" ".join(random.choice(words) for _ in range(12)) + "\n")
EOF
  vips text "$p/text.v" "$(cat "$p/fax.txt")" --width 1600 --dpi 200 --font "DejaVu Sans 9"
  vips invert "$p/text.v" "$p/inv.v"
  vips embed "$p/inv.v" "$p/embed.v" 60 80 1728 2200 --extend white
  vips relational_const "$p/embed.v" "$p/page.png" moreeq 128
  rm -f "$p/text.v" "$p/inv.v" "$p/embed.v"
  convert "$p/page.png" "$p/page.png" -compress Group4 -density 200 "$p/fax.tif"
  # The step folder: 8 photos of 6 to 24 MP.
  local i=0
  for size in 3000x2000 4000x3000 6000x4000 3000x2000 4000x3000 6000x4000 3000x2000 4000x3000; do
    photo "${size%x*}" "${size#*x}" "$p/s.v"
    vips jpegsave "$p/s.v" "$p/steps/photo$i.jpg" --Q 90
    rm -f "$p/s.v"
    i=$((i + 1))
  done
  rm -f "$p/base.png" "$p/page.png" "$p/fax.txt"
  touch "$p/done"
}
# Memory bombs (opt-in: --pictures "jpegbomb pngbomb"): a tiny JPEG whose frame header declares
# 16000 x 16000, and a 16000 x 16000 black PNG that deflates to well under a megabyte.
make_bombs() {
  local p="$work/pictures"
  if [[ ! -f "$p/jpegbomb.jpg" ]]; then
    vips black "$p/small.v" 64 64 --bands 3
    vips jpegsave "$p/small.v" "$p/small.jpg" --Q 90
    python3 - "$p/small.jpg" "$p/jpegbomb.jpg" <<'EOF'
import struct, sys
d = bytearray(open(sys.argv[1], "rb").read())
i = 2
while i < len(d):
    marker, length = d[i + 1], struct.unpack(">H", d[i + 2:i + 4])[0]
    if 0xC0 <= marker <= 0xC2:
        d[i + 5:i + 9] = struct.pack(">HH", 16000, 16000)
        break
    i += 2 + length
open(sys.argv[2], "wb").write(d)
EOF
    rm -f "$p/small.v" "$p/small.jpg"
  fi
  [[ -f "$p/pngbomb.png" ]] || vips black "$p/pngbomb.png[compression=9]" 16000 16000 --bands 3
}
echo "launch: making the test pictures in $work" >&2
make_pictures
pics="$work/pictures"
case " $pictures " in *bomb*) make_bombs ;; esac

export OMBRIX_REGISTRY="$work/registry.sqlite"
rm -f "$OMBRIX_REGISTRY"
# Ombrix steps through the folder of a file named on the command line only with this option on (its
# settings live in the HKEY_LOCAL_MACHINE hive). It is off for the launches, where the other viewers
# are given the one file too, and on for the step runs.
step_option() {  # step_option 0|1
  "$root/build/app/ombrix-cli" reg set 'HKEY_LOCAL_MACHINE\Software\Zentrel\Ombrix 1\Option' \
    StepThroughFolderOfOpenedFile "$1" --type dword >/dev/null
}
# The memory Ombrix may hold for pictures decoded ahead (the step run's peak is set against it).
"$root/build/app/ombrix-cli" reg set 'HKEY_LOCAL_MACHINE\Software\Zentrel\Ombrix 1\Option' \
  PrefetchBudgetMB "$budget" --type dword >/dev/null

viewer_cmd() {  # viewer_cmd VIEWER FILE... -> the command line
  local v="$1"; shift
  case "$v" in
    ombrix) echo "$root/build/app/ombrix" "$1" ;;
    feh) echo feh -g 1920x1080+0+0 "$@" ;;
    nsxiv) echo nsxiv -g 1920x1080+0+0 "$@" ;;
    geeqie) echo geeqie "$1" ;;
    qimgv) echo qimgv "$1" ;;
  esac
}

picture_name() {
  case "$1" in
    jpeg24) echo "24 MP baseline JPEG" ;; jpeg24p) echo "24 MP progressive JPEG" ;; png12) echo "4000×3000 PNG" ;;
    fax) echo "1728×2200 G4 fax, page 1" ;; jpeg100) echo "100 MP baseline JPEG" ;; tiff100) echo "100 MP LZW TIFF" ;;
    jpegbomb) echo "JPEG declaring 16000×16000" ;; pngbomb) echo "16000×16000 PNG bomb" ;; *) echo "$1" ;;
  esac
}

file_of() {
  case "$1" in
    jpeg24) echo "$pics/jpeg24.jpg" ;; jpeg24p) echo "$pics/jpeg24p.jpg" ;; png12) echo "$pics/png12.png" ;;
    fax) echo "$pics/fax.tif" ;; jpeg100) echo "$pics/jpeg100.jpg" ;; tiff100) echo "$pics/tiff100.tif" ;;
    jpegbomb) echo "$pics/jpegbomb.jpg" ;; pngbomb) echo "$pics/pngbomb.png" ;;
  esac
}

# ---- memory runs (--memory) ----
memory_runs() {
  local m="$work/memory" out pic f
  rm -rf "$m"
  step_option 1
  echo "| picture | start RSS (PSS) MB | peak MB | after moving on RSS (PSS) MB | after − start MB |"
  echo "|---|---|---|---|---|"
  for pic in $pictures; do
    f="$(file_of "$pic")"
    mkdir -p "$m/$pic"
    # a b BIG d e: six-megapixel photos around the big picture.
    cp "$pics/steps/photo0.jpg" "$m/$pic/a.jpg"
    cp "$pics/steps/photo3.jpg" "$m/$pic/b.jpg"
    ln "$f" "$m/$pic/c.${f##*.}" 2>/dev/null || cp "$f" "$m/$pic/c.${f##*.}"
    cp "$pics/steps/photo6.jpg" "$m/$pic/d.jpg"
    cp "$pics/steps/photo0.jpg" "$m/$pic/e.jpg"
    out="$("$work/probe" -m -s "$settle" -t 60000 -k 4 -- "$root/build/app/ombrix" "$m/$pic/a.jpg" 2>/dev/null || true)"
    echo "$out" | awk -v name="$(picture_name "$pic")" '
      $1 == "mem" { hwm = $3; rss[$2] = $4; pss[$2] = $5; n = $2 }
      END {
        if (n < 4) { printf "| %s | — | — | — (the run stopped after %d of 4 steps) | — |\n", name, n; exit }
        printf "| %s | %.0f (%.0f) | %.0f | %.0f (%.0f) | %+.0f |\n", name, rss[0], pss[0], hwm, rss[4], pss[4], rss[4] - rss[0]
      }'
    rm -rf "${m:?}/$pic"
  done
  # Every file of the damaged samples, behind one small photo, and round to that photo again.
  mkdir -p "$m/bad"
  cp "$bad"/* "$m/bad/"
  vips resize "$pics/steps/photo6.jpg" "$m/bad/000-start.jpg" 0.25
  local count
  count=$(find "$m/bad" -maxdepth 1 -type f | wc -l)
  out="$("$work/probe" -m -s "$settle" -t 60000 -k "$count" -- "$root/build/app/ombrix" "$m/bad/000-start.jpg" 2>/dev/null || true)"
  echo "$out" | awk -v count="$count" '
    $1 == "mem" { hwm = $3; rss[$2] = $4; pss[$2] = $5; n = $2 }
    END {
      if (n < count) { printf "| every damaged sample (%d files) | — | — | — (the run stopped after %d steps) | — |\n", count - 1, n; exit }
      printf "| every damaged sample (%d files), back to the first | %.0f (%.0f) | %.0f | %.0f (%.0f) | %+.0f |\n",
             count - 1, rss[0], pss[0], hwm, rss[n], pss[n], rss[n] - rss[0]
    }'
  rm -rf "$m"
}

if ((memory)); then
  load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
  table="$(memory_runs)"
  load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
  echo "Ombrix's memory: a big picture opened between 6 MP photos and moved on from; the damaged samples stepped through"
  echo "machine: $(nproc) CPUs, load average $load_before before, $load_after after"
  echo
  echo "$table"
  exit 0
fi

results="$work/results.txt"
: >"$results"
read -r -a vlist <<<"$viewers"
n=${#vlist[@]}
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 0; r < rounds; r++)); do
  step_option 0
  for pic in $pictures; do
    f="$(file_of "$pic")"
    # A progressive picture's coarse first scans stay on the screen for most of a second: its
    # finished picture is the one after a longer quiet time.
    quiet="$settle"
    [[ "$pic" == jpeg24p && "$quiet" -lt 2500 ]] && quiet=2500
    for ((k = 0; k < n; k++)); do
      v="${vlist[$(((k + r) % n))]}"
      # shellcheck disable=SC2046
      out="$("$work/probe" -s "$quiet" -t 30000 -- $(viewer_cmd "$v" "$f") 2>/dev/null || true)"
      echo "$out" | awk -v p="$pic" -v v="$v" '{print p, v, $1, $2}' >>"$results"
    done
  done
  # Steps through the folder, starting at its first photo.
  step_option 1
  steps=(); for s in "$pics"/steps/*.jpg; do steps+=("$s"); done
  for ((k = 0; k < n; k++)); do
    v="${vlist[$(((k + r) % n))]}"
    # shellcheck disable=SC2046
    out="$("$work/probe" -s "$settle" -t 30000 -k 7 -- $(viewer_cmd "$v" "${steps[@]}") 2>/dev/null || true)"
    echo "$out" | awk -v v="$v" '$1 == "step" || $1 == "steppeak" {print "steps", v, $1, $2}' >>"$results"
  done
  echo "launch: round $((r + 1)) of $rounds done" >&2
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$results" "$pictures" "$viewers" "$load_before" "$load_after" "$(nproc)" "$rounds" "$budget" <<'EOF'
import statistics, sys
from collections import defaultdict
path, pictures, viewers, before, after, cpus, rounds, budget = sys.argv[1:9]
vals = defaultdict(list)
for line in open(path):
    f = line.split()
    if len(f) == 4:
        vals[(f[0], f[1], f[2])].append(float(f[3]))
med = lambda k: statistics.median(vals[k]) if vals.get(k) else None
names = {"jpeg24": "24 MP baseline JPEG", "jpeg24p": "24 MP progressive JPEG", "png12": "4000×3000 PNG",
         "fax": "1728×2200 G4 fax, page 1", "jpeg100": "100 MP baseline JPEG", "tiff100": "100 MP LZW TIFF",
         "jpegbomb": "JPEG declaring 16000×16000", "pngbomb": "16000×16000 PNG bomb"}
viewers = viewers.split()
peers = [v for v in viewers if v != "ombrix"]
fmt = lambda ms, mb: "—" if ms is None else f"{ms:.0f} ({mb:.0f})"
print(f"Launch → stable picture at the screen centre, median of {rounds} runs; ms (peak MB)")
print(f"machine: {cpus} CPUs, load average {before} before, {after} after\n")
print("| picture | Ombrix first pixels ms | Ombrix ms (MB) | best peer ms (MB) | Ombrix / best | " +
      " | ".join(peers) + " |")
print("|---|---|---|---|---|" + "---|" * len(peers))
for p in pictures.split():
    o = med((p, "ombrix", "stable"))
    first = med((p, "ombrix", "first"))
    best = None
    for v in peers:
        s = med((p, v, "stable"))
        if s is not None and (best is None or s < best[1]):
            best = (v, s)
    cells = [fmt(med((p, v, "stable")), med((p, v, "peak")) or 0) for v in peers]
    ratio = f"{o / best[1]:.2f}" if o is not None and best else "—"
    bestcell = f"{best[0]} {fmt(best[1], med((p, best[0], 'peak')) or 0)}" if best else "—"
    print(f"| {names.get(p, p)} | {'—' if first is None else f'{first:.0f}'} | "
          f"{fmt(o, med((p, 'ombrix', 'peak')) or 0)} | {bestcell} | {ratio} | " + " | ".join(cells) + " |")
print("\nStep (space → stable next picture, 6–24 MP photos), median ms over all steps (peak MB of the run);")
peerpeaks = [med(("steps", v, "steppeak")) for v in peers if vals.get(("steps", v, "step"))]
bestpeak = min(peerpeaks) if peerpeaks else None
limit = f"{bestpeak + float(budget):.0f}" if bestpeak is not None else "—"
print(f"Ombrix's prefetch budget {budget} MB: its peak is to stay within the best peer's peak + the budget = {limit} MB")
print("| viewer | median ms | steps | peak MB |")
print("|---|---|---|---|")
for v in viewers:
    st = vals.get(("steps", v, "step"), [])
    pk = med(("steps", v, "steppeak"))
    print(f"| {v} | {statistics.median(st):.0f} | {len(st)} | {pk or 0:.0f} |" if st else f"| {v} | — | 0 | — |")
EOF
