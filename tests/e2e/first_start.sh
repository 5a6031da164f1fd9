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
name=first_start
bin=$1
shots=$2
. "$(dirname "$0")/lib.sh"
e2e_check_tools
e2e_prepare
# The pictures the screen should show, as the game has them.
e2e_reference SPLASH LANGUAGE SPLASH3-0 SPLASH2-0 SPLASH1-0
e2e_start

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
hold_key Escape 0.3
sleep 0.5
shot "$shots/after-escape.png"
[ "$(nearest "$shots/after-escape.png")" = LANGUAGE ] || fail "Escape left the language page"

# Shift+I: the red readout in the top-left corner, gone with Shift (each key held a while).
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
e2e_exit_pictures "$closed"
e2e_wait_status
elapsed=$(($(date +%s%N) / 1000000 - closed))
echo "the program ended $elapsed ms after the close request"
[ $elapsed -lt 20000 ] || fail "the clicks did not cut the pictures short"

# The settings file of this run: the window it ran in, English, the defaults of a first start.
e2e_read FIRSTINT.CFG lines
printf '%s\r\n' "${lines[@]}" >"$shots/FIRSTINT.txt"
echo "settings written: ${lines[*]}"
[ ${#lines[@]} -eq 14 ] || fail "the settings file has ${#lines[@]} lines"
want=("9908000600" 0 0 0 1 0 39 -1 -1 0 0 -1 0 -1)
for i in "${!want[@]}"; do
  [ "${lines[$i]}" = "${want[$i]}" ] || fail "settings line $i is '${lines[$i]}', not '${want[$i]}'"
done
echo "first_start: ok (screenshots in $shots)"
