#!/usr/bin/env bash
# A first start of the game on a fresh copy of the demo data (no settings file), on the X server
# given by DISPLAY, driven by real X input (xdotool) and watched through screenshots:
#   - the splash shows while loading, and two screenshots taken at different moments differ in
#     the progress bar, which only grows;
#   - loading ends on the language page (two languages, no settings file);
#   - Escape there does nothing; Shift+I shows the frames-per-second readout;
#   - the window's close request starts the exit pictures (3, 2, 1 in English), each click cuts
#     one short (they would stand 20 s each), and the program ends with status 0;
#   - the settings file written at exit deciphers and reads back with the values of this run.
#   first_start.sh BIN-DIR SHOTS-DIR
# BIN-DIR holds cairnfall, mkdata and DATAS; the screenshots are left in SHOTS-DIR.
set -euo pipefail
bin=$1
shots=$2
for tool in xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "first_start: $tool is missing (scripts/setup installs it)"; exit 77; }
done
[ -n "${DISPLAY:-}" ] || { echo "first_start: needs an X server"; exit 77; }

key=$("$bin/mkdata" 2>&1 | sed -n 's/.*the game.s is \([0-9-]*\).*/\1/p' || true)
[ -n "$key" ] || { echo "first_start: mkdata does not name the game's key"; exit 1; }
work=$(mktemp -d)
game=
cleanup() {
  [ -n "$game" ] && kill -9 "$game" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "${KEEP_WORK:-}" ] && trap - EXIT
rm -rf "$shots" && mkdir -p "$shots"
cp -r "$bin/DATAS" "$work/DATAS"
mkdir -p "$work/run" "$work/ref"
[ ! -e "$work/DATAS/FIRSTINT.CFG" ] || { echo "the demo data must start as a first start"; exit 1; }
fail() {
  echo "first_start: $*" >&2
  exit 1
}

# The pictures the screen should show, as the game has them, stretched over the 800 x 600
# window a first start opens.
for p in SPLASH LANGUAGE SPLASH3-0 SPLASH2-0 SPLASH1-0; do
  "$bin/mkdata" decipher "$key" "GRAPHICS\\$p.K7G" "$work/DATAS/GRAPHICS/$p.K7G" "$work/ref/$p.png"
  convert "$work/ref/$p.png" -resize "800x600!" "$work/ref/$p.png"
done

# In this run each exit picture stands 20 s, so only clicks can bring the next one soon.
printf '3\r\n20\r\n20\r\nFALSE\r\n' >"$work/splash.txt"
"$bin/mkdata" encipher "$key" SPLASH.TXT "$work/splash.txt" "$work/DATAS/SPLASH.TXT"

CAIRNFALL_DATA="$work/DATAS" XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
  "$bin/cairnfall" 2>"$shots/stderr.txt" &
game=$!

# The game's window once it has its size (it may be made smaller first).
window=
WIDTH=0
for _ in $(seq 200); do
  window=$(xdotool search --pid "$game" --name '^Cairnfall$' 2>/dev/null | head -1 || true)
  if [ -n "$window" ]; then
    eval "$(xdotool getwindowgeometry --shell "$window")"  # X Y WIDTH HEIGHT
    [ "$WIDTH" = 800 ] && break
  fi
  sleep 0.05
done
[ -n "$window" ] || fail "no window"
[ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] || fail "the window is ${WIDTH} x ${HEIGHT}, not 800 x 600"

shot() { import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"; }
# The reference picture nearest to a screenshot.
nearest() {
  local best= bestScore=
  for p in "$work"/ref/*.png; do
    local s
    s=$({ compare -metric RMSE "$1" "$p" null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/')
    if [ -z "$bestScore" ] || awk "BEGIN{exit !($s < $bestScore)}"; then
      best=$(basename "$p" .png)
      bestScore=$s
    fi
  done
  echo "$best"
}
# How far a screenshot is from a reference picture (0 the same, 1 as far as can be).
distance() {
  { compare -metric RMSE "$1" "$work/ref/$2.png" null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/'
}
# Mean brightness of a rectangle given in design units (800 x 600).
mean() {
  local x=$(($2 * WIDTH / 800)) y=$(($3 * HEIGHT / 600)) w=$(($4 * WIDTH / 800)) h=$(($5 * HEIGHT / 600))
  convert "$1" -crop "${w}x${h}+${x}+${y}" -colorspace gray -format "%[fx:mean]" info:
}

# Loading: screenshots as fast as they come until the splash's title has gone (at most a
# minute), looked at afterwards.
n=0
seen=
splash=()
end=$((SECONDS + 60))
while [ $SECONDS -lt $end ]; do
  f="$work/load-$(printf %04d $n).ppm"
  shot "$f"
  n=$((n + 1))
  title=$(mean "$f" 250 90 300 70)
  if awk "BEGIN{exit !($title > 0.4)}"; then
    seen=1
    splash+=("$f")
  elif [ -n "$seen" ]; then
    break
  fi
done
# The bright title marks the splash; a screenshot counts as the splash standing still when its
# upper half (everything above the bar) matches the picture itself, which the first frames of
# the page's corner rotation do not.
convert "$work/ref/SPLASH.png" -crop 800x480+0+0 +repage "$work/splash-top.png"
bars=()
for f in "${splash[@]}"; do
  d=$(convert "$f" -crop 800x480+0+0 +repage miff:- | { compare -metric RMSE - "$work/splash-top.png" null: 2>&1 || true; } |
    sed 's/.*(\(.*\))/\1/')
  awk "BEGIN{exit !($d < 0.06)}" || continue
  bars+=("$(mean "$f" 365 500 390 30)")
  convert "$f" "$shots/splash-${#bars[@]}.png"
done
echo "bar brightness while loading: ${bars[*]}"
[ ${#bars[@]} -ge 2 ] || fail "fewer than two screenshots of the splash"
first=${bars[0]}
last=${bars[${#bars[@]} - 1]}
awk "BEGIN{exit !($last > $first + 0.05)}" || fail "the bar did not grow between the screenshots ($first, $last)"
prev=0
for b in "${bars[@]}"; do
  awk "BEGIN{exit !($b + 0.01 >= $prev)}" || fail "the bar shrank ($prev to $b)"
  prev=$b
done

# The language page, once its corner rotation has ended.
sleep 2
shot "$shots/language-page.png"
[ "$(nearest "$shots/language-page.png")" = LANGUAGE ] || fail "loading did not end on the language page"

# Escape does nothing on the language page.
xdotool mousemove --window "$window" $((WIDTH / 2)) $((HEIGHT / 2))
xdotool windowfocus "$window" 2>/dev/null || true
sleep 0.5  # the game takes the keyboard when it sees the focus; keys before that are not its own
xdotool keydown Escape
sleep 0.3
xdotool keyup Escape
sleep 0.5
shot "$shots/after-escape.png"
[ "$(nearest "$shots/after-escape.png")" = LANGUAGE ] || fail "Escape left the language page"

# Shift+I: the red readout in the top-left corner, gone with Shift.
# Each key stays down for a while, as a finger holds it: the game reads the keyboard's state
# once a frame, and a press and release between two readings is not seen.
xdotool keydown shift
sleep 0.2
xdotool keydown i
sleep 0.3
xdotool keyup i
sleep 0.3
shot "$shots/fps.png"
xdotool keyup shift
sleep 0.5
shot "$shots/no-fps.png"
red() {
  convert "$1" -crop 120x24+0+0 +repage -fx "(r > 0.6 && g < 0.3 && b < 0.3) ? 1 : 0" -format "%[fx:mean*w*h]" info:
}
fps=$(red "$shots/fps.png")
nofps=$(red "$shots/no-fps.png")
echo "red readout pixels: $fps with Shift+I, $nofps without"
awk "BEGIN{exit !($fps > 20 && $nofps < 5)}" || fail "no readout on Shift+I"

# The close request: the exit pictures 3, 2, 1, each cut short by a click once it stands.
kill -TERM "$game"
closed=$(($(date +%s%N) / 1000000))
for n in 3 2 1; do
  # Until the picture stands on screen (at most 10 s), a little longer for the end of its
  # transition, then the click.
  shown=
  for _ in $(seq 100); do
    shot "$work/exit.ppm"
    if awk "BEGIN{exit !($(distance "$work/exit.ppm" "SPLASH$n-0") < 0.06)}"; then
      shown=1
      break
    fi
    sleep 0.1
  done
  convert "$work/exit.ppm" "$shots/exit-$n.png"
  [ -n "$shown" ] || fail "exit picture $n did not come"
  echo "exit picture $n stood $(($(date +%s%N) / 1000000 - closed)) ms after the close request"
  sleep 0.3
  xdotool click 1
done
status=
for _ in $(seq 100); do
  if ! kill -0 "$game" 2>/dev/null; then
    wait "$game" && status=0 || status=$?
    break
  fi
  sleep 0.1
done
game=
[ "$status" = 0 ] || fail "the program ended with status '$status'"
elapsed=$(($(date +%s%N) / 1000000 - closed))
echo "the program ended $elapsed ms after the close request"
[ $elapsed -lt 20000 ] || fail "the clicks did not cut the pictures short"

# The settings file of this run: the window it ran in, English, the defaults of a first start.
[ -e "$work/DATAS/FIRSTINT.CFG" ] || fail "no settings file written at exit"
"$bin/mkdata" decipher "$key" FIRSTINT.CFG "$work/DATAS/FIRSTINT.CFG" "$shots/FIRSTINT.txt"
mapfile -t lines < <(tr -d '\r' <"$shots/FIRSTINT.txt")
echo "settings written: ${lines[*]}"
[ ${#lines[@]} -eq 14 ] || fail "the settings file has ${#lines[@]} lines"
want=("9908000600" 0 0 0 1 0 39 -1 -1 0 0 -1 0 -1)
for i in "${!want[@]}"; do
  [ "${lines[$i]}" = "${want[$i]}" ] || fail "settings line $i is '${lines[$i]}', not '${want[$i]}'"
done
echo "first_start: ok (screenshots in $shots)"
