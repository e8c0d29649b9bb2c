#!/usr/bin/env bash
# run_x11.sh WM PROGRAM SCREENSHOT — starts a private Xvfb (and the window manager WM unless it is
# "none"), runs PROGRAM on it with the xcb platform, and ends what it started.
# Exit 77 (skipped) when Xvfb is missing or cannot start.
set -uo pipefail
wm="$1" program="$2" shot="$3"
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }
# The rest is installed by scripts/bootstrap.sh: missing, it is a failure, not a reason to skip.
command -v xprop >/dev/null || { echo "xprop (x11-utils) is not installed: run scripts/bootstrap.sh"; exit 1; }
if [[ "$wm" != none ]] && ! command -v "$wm" >/dev/null; then
  echo "$wm is not installed: run scripts/bootstrap.sh"
  exit 1
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to descriptor 3 (two runs at once never
# share a server). -noreset: without it the server resets when its last client (the xprop probe)
# disconnects, and a client connecting during the reset (the window manager) is refused.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=""
for _ in $(seq 1 200); do
  if [[ -s "$work/display" ]]; then display=":$(head -n1 "$work/display" | tr -d '[:space:]')"; break; fi
  sleep 0.05
done
[[ -n "$display" ]] && DISPLAY="$display" xprop -root >/dev/null 2>&1 ||
  { echo "skipped: Xvfb did not start"; cat "$work/xvfb.log"; exit 77; }

if [[ "$wm" != none ]]; then
  DISPLAY="$display" "$wm" >"$work/wm.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
  done
  DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    { echo "$wm did not start"; cat "$work/wm.log"; exit 1; }
fi

DISPLAY="$display" QT_QPA_PLATFORM=xcb OMBRIX_REGISTRY="$work/registry.sqlite" XDG_RUNTIME_DIR="$work" \
  OMBRIX_EXPECT_WM="$([[ $wm == none ]] && echo 0 || echo 1)" OMBRIX_SCREENSHOT="$shot" "$program"
