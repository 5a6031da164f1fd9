# What the end-to-end runs share: a fresh copy of the demo data, the game started on the X
# server given by DISPLAY, its window, screenshots of it, real X input in design units
# (800 x 600, scaled to the window) and the exit pictures at the end.
# Sourced by the runs; each sets `name` (for messages), `bin` (cairnfall, mkdata, DATAS) and
# `shots` (where the screenshots stay) first.

fail() {
  echo "$name: $*" >&2
  exit 1
}

e2e_check_tools() {
  for tool in xdotool import compare convert; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing (scripts/setup installs it)"; exit 77; }
  done
  [ -n "${DISPLAY:-}" ] || { echo "$name: needs an X server"; exit 77; }
}

# Sets `key` (the cipher key of the game's own files), `work` (a temporary folder removed at
# exit) with a fresh copy of the demo data in $work/DATAS, and the exit pictures' time to 20 s
# each, so only clicks can bring the next one soon.
e2e_prepare() {
  key=$("$bin/mkdata" 2>&1 | sed -n 's/.*the game.s is \([0-9-]*\).*/\1/p' || true)
  [ -n "$key" ] || fail "mkdata does not name the game's key"
  work=$(mktemp -d)
  game=
  trap e2e_cleanup EXIT
  [ -n "${KEEP_WORK:-}" ] && trap - EXIT
  rm -rf "$shots" && mkdir -p "$shots"
  cp -r "$bin/DATAS" "$work/DATAS"
  mkdir -p "$work/run" "$work/ref"
  [ ! -e "$work/DATAS/FIRSTINT.CFG" ] || fail "the demo data must start as a first start"
  printf '3\r\n20\r\n20\r\nFALSE\r\n' >"$work/splash.txt"
  "$bin/mkdata" encipher "$key" SPLASH.TXT "$work/splash.txt" "$work/DATAS/SPLASH.TXT"
}

e2e_cleanup() {
  [ -n "$game" ] && kill -9 "$game" 2>/dev/null
  rm -rf "$work"
}

# The game's pictures as references, stretched over the 800 x 600 window: e2e_reference NAME...
# (names in GRAPHICS without .K7G).
e2e_reference() {
  for p in "$@"; do
    "$bin/mkdata" decipher "$key" "GRAPHICS\\$p.K7G" "$work/DATAS/GRAPHICS/$p.K7G" "$work/ref/$p.png"
    convert "$work/ref/$p.png" -resize "800x600!" "$work/ref/$p.png"
  done
}

# Starts the game on the copied data and waits for its window at its full size; sets `game`,
# `window`, X, Y, WIDTH and HEIGHT.
e2e_start() {
  CAIRNFALL_DATA="$work/DATAS" XDG_RUNTIME_DIR="$work/run" SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
    "$bin/cairnfall" 2>"$shots/stderr.txt" &
  game=$!
  window=
  WIDTH=0
  for _ in $(seq 200); do
    window=$(xdotool search --pid "$game" --name '^Cairnfall$' 2>/dev/null | head -1 || true)
    if [ -n "$window" ]; then
      eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null || true)"  # X Y WIDTH HEIGHT
      [ "$WIDTH" = 800 ] && break
    fi
    sleep 0.05
  done
  [ -n "$window" ] || fail "no window"
  [ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] || fail "the window is ${WIDTH} x ${HEIGHT}, not 800 x 600"
}

# The window's picture as the screen shows it (8 bits a channel).
shot() { import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -depth 8 "$1"; }

# How far a screenshot is from a reference picture (0 the same, 1 as far as can be).
distance() {
  { compare -metric RMSE "$1" "$work/ref/$2.png" null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/'
}
# The reference picture nearest to a screenshot.
nearest() {
  local best= bestScore=
  for p in "$work"/ref/*.png; do
    local s
    s=$(distance "$1" "$(basename "$p" .png)")
    if [ -z "$bestScore" ] || awk "BEGIN{exit !($s < $bestScore)}"; then
      best=$(basename "$p" .png)
      bestScore=$s
    fi
  done
  echo "$best"
}
# Waits (at most $2 seconds, 30 by default) until a screenshot's nearest reference is $1; the
# last screenshot stays in $work/now.ppm.
wait_for_picture() {
  local end=$((SECONDS + ${2:-30}))
  while [ $SECONDS -lt $end ]; do
    shot "$work/now.ppm"
    [ "$(nearest "$work/now.ppm")" = "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
# Mean brightness of a rectangle given in design units (800 x 600).
mean() {
  local x=$(($2 * WIDTH / 800)) y=$(($3 * HEIGHT / 600)) w=$(($4 * WIDTH / 800)) h=$(($5 * HEIGHT / 600))
  convert "$1" -crop "${w}x${h}+${x}+${y}" -colorspace gray -format "%[fx:mean]" info:
}

# The pointer to a design position and a click with the left button; the page then settles.
click_at() {
  xdotool mousemove --window "$window" $(($1 * WIDTH / 800)) $(($2 * HEIGHT / 600))
  sleep 0.3
  xdotool click 1
  sleep "${3:-1.5}"
}

# A key held for a while, as a finger holds it: the game reads the keyboard's state once a
# frame, and a press and release between two readings is not seen.
hold_key() {
  xdotool keydown "$1"
  sleep "${2:-0.25}"
  xdotool keyup "$1"
}

# The exit pictures 3, 2, 1 of language $2 (0 English, 1 German; references SPLASH<n>-<language>),
# each cut short by a click once it stands (at most 10 s each), saved as exit-<n>.png; prints
# when each stood, counted from $1 (milliseconds).
e2e_exit_pictures() {
  for n in 3 2 1; do
    local shown=
    for _ in $(seq 100); do
      shot "$work/exit.ppm"
      if awk "BEGIN{exit !($(distance "$work/exit.ppm" "SPLASH$n-${2:-0}") < 0.06)}"; then
        shown=1
        break
      fi
      sleep 0.1
    done
    convert "$work/exit.ppm" "$shots/exit-$n.png"
    [ -n "$shown" ] || fail "exit picture $n did not come"
    echo "exit picture $n stood $(($(date +%s%N) / 1000000 - $1)) ms after the way out began"
    sleep 0.3
    xdotool click 1
  done
}

# Waits (at most 10 s) for the program to end and fails unless it ended with status 0.
e2e_wait_status() {
  local status=
  for _ in $(seq 100); do
    if ! kill -0 "$game" 2>/dev/null; then
      wait "$game" && status=0 || status=$?
      break
    fi
    sleep 0.1
  done
  game=
  [ "$status" = 0 ] || fail "the program ended with status '$status'"
}

# A file the game left in its data folder, deciphered into lines (CR dropped): e2e_read NAME
# (as the game names it, with backslashes) ARRAY.
e2e_read() {
  local path="$work/DATAS/${1//\\//}"
  [ -e "$path" ] || fail "no file $1"
  "$bin/mkdata" decipher "$key" "$1" "$path" "$work/read.txt"
  mapfile -t "$2" < <(tr -d '\r' <"$work/read.txt")
}
