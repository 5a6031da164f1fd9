#!/usr/bin/env bash
# The game played as a player meets it, on a fresh copy of the demo data, on the X server given
# by DISPLAY, with real X input (xdotool) and watched through screenshots:
#   - a first start: the language page, German chosen, the main menu;
#   - the level page before any record; START GAME opens the manual, read to its last page;
#   - the first level played with the space bar alone: each stone let go where it appears (the
#     screenshot tells when one is in hand, as a player's eye does), until the tower stands and
#     the level is solved and its record written; a round that fails is played again;
#   - Escape from the next level: the level page, level 1 now showing its record, the next level
#     chosen, back to the main menu, EXIT with its exit pictures, status 0;
#   - the settings, progress and record files left behind read back with the values of this run.
#   play_through.sh BIN-DIR SHOTS-DIR STONE-FINDER
# BIN-DIR holds cairnfall, mkdata and DATAS; the screenshots are left in SHOTS-DIR.
set -euo pipefail
name=play_through
bin=$1
shots=$2
finder=$3
. "$(dirname "$0")/lib.sh"
e2e_check_tools
e2e_prepare
e2e_reference LANGUAGE M-1 SPLASH3-1 SPLASH2-1 SPLASH1-1
e2e_start

# Where things are on the pages, in design units.
language_german="400 255"
main_start="639 37"; main_level="639 120"; main_exit="639 320"
level_back="400 58"; level_next="580 250"; level_previous="580 310"
manual_next="707 570"
# The level page's readout of the chosen level: number, points, record holder.
readout="650 110 150 140"

crop() {  # crop SHOT X Y W H OUT, in design units
  convert "$1" -crop "$(($4 * WIDTH / 800))x$(($5 * HEIGHT / 600))+$(($2 * WIDTH / 800))+$(($3 * HEIGHT / 600))" +repage "$6"
}
green() {  # green SHOT: how many pixels of the readout's green text
  convert "$1" -fx '(g > 0.6 && r < 0.4 && b < 0.4) ? 1 : 0' -format '%[fx:mean*w*h]' info:
}
differ() {  # differ A B: the two pictures are not alike
  awk "BEGIN{exit !($({ compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/') > 0.01)}"
}

# 1. A first start ends its loading on the language page.
wait_for_picture LANGUAGE 120 || fail "loading did not end on the language page"
sleep 2
shot "$shots/01-language.png"
xdotool windowfocus "$window" 2>/dev/null || true

# 2. German; the main menu.
click_at $language_german 3
wait_for_picture M-1 20 || fail "the language choice did not lead to the main menu"
sleep 1
shot "$shots/02-main-menu.png"

# 3. The level page before any record is set.
click_at $main_level
shot "$shots/03-level-page.png"
crop "$shots/03-level-page.png" $readout "$work/readout-before.png"
click_at $level_back
wait_for_picture M-1 10 || fail "the level page's back item did not lead to the main menu"

# 4. START GAME: a first game opens the manual; its pages to the last, whose item starts play.
click_at $main_start 2.5
shot "$shots/04-manual-1.png"
differ "$shots/04-manual-1.png" "$work/ref/M-1.png" || fail "START GAME stayed on the main menu"
page=1
previous="$shots/04-manual-1.png"
while [ $page -lt 5 ]; do
  page=$((page + 1))
  click_at $manual_next 2
  shot "$shots/04-manual-$page.png"
  differ "$shots/04-manual-$page.png" "$previous" || fail "manual page $page is page $((page - 1)) again"
  previous="$shots/04-manual-$page.png"
done
# The last page's item starts play; the pointer stays where it clicked (moving it now would
# carry the first stone off the socket once it is in hand).
click_at $manual_next 1

# 5. The first level. The finder looks below the coach's message, right of the column of stones
# to come and above the countdown's line: the stone in hand is the upper band of stone colours,
# the tower the next.
# The last ten looks are kept, numbered, so the screens around the end can be saved afterwards.
looks=0
look() {
  looks=$((looks + 1))
  rm -f "$work/look-$((looks - 10)).ppm"
  shot "$work/look-$looks.ppm"
  now=$("$finder" "$work/look-$looks.ppm" 150 175 700 540)
}
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
# The coach's message in red: a stone fell, the round starts again.
failed() {
  awk "BEGIN{exit !($(crop "$work/look-$looks.ppm" 200 75 400 90 miff:- |
    convert - -fx '(r > 0.18 && r > 1.7*g && r > 2*b) ? 1 : 0' -format '%[fx:mean]' info:) > 0.5)}"
}
# The countdown's line at the bottom: the tower meets the goal and must now stand; a player lets
# nothing more go.
counting() {
  awk "BEGIN{exit !($(crop "$work/look-$looks.ppm" 180 545 440 40 miff:- |
    convert - -fx '(b > 0.6 && b > r + 0.2 && b > g + 0.15) ? 1 : 0' -format '%[fx:mean*w*h]' info:) > 300)}"
}
record="$work/DATAS/LEVELS/MAIN/HISCORE/1.REC"
end=$((SECONDS + 300))
seen=
until [ -n "$seen" ] || [ $SECONDS -ge $end ]; do
  look
  [ -n "$(field held "$now")" ] && seen=1 || sleep 0.5
done
[ -n "$seen" ] || fail "no stone in hand on the play screen"
sleep 3  # the camera's flight in
# Closer, for the screenshots: the Up key brings the camera as near as it comes (the keys do
# nothing until the flight has ended).
for _ in 1 2; do
  hold_key Up 1.5
  sleep 0.5
done
shot "$shots/05-play-start.png"
drops=0       # stones let go in all
round=0       # in this round
failures=0
solved=
while [ $SECONDS -lt $end ]; do
  [ -e "$record" ] && { solved=1; break; }
  look
  held=$(field held "$now")
  top=$(field top "$now")
  if failed; then
    [ $round -gt 0 ] && failures=$((failures + 1)) && convert "$work/look-$looks.ppm" "$shots/06-play-failed-$failures.png"
    round=0
    sleep 1
    continue
  fi
  # Nothing in hand: between rounds, or the next stone still fading in. One band alone after a
  # drop is the tower, the stone in hand not there yet; before the first drop it is the stone
  # over the empty socket, where a new stone always starts. And nothing while the countdown runs.
  if [ -z "$held" ] || { [ -z "$top" ] && [ $round -gt 0 ]; } || counting; then
    sleep 0.5
    continue
  fi
  echo "look $looks: $now, drop" >>"$shots/play.log"
  hold_key space
  drops=$((drops + 1))
  round=$((round + 1))
  sleep 1
  shot "$shots/06-play-drop-$(printf %02d $drops).png"
  sleep 1.5  # the stone falls and rests
done
[ -n "$solved" ] || fail "the first level was not solved in time ($drops stones let go, $failures rounds failed)"
echo "the first level was solved: $drops stones let go, $failures rounds failed"
# The record is written when the solved round ends, three seconds after the tower was judged:
# one of the last looks shows the solved screen with the coach's message in green.
solvedLook=
for ((i = looks; i > 0 && i > looks - 10; --i)); do
  if awk "BEGIN{exit !($(crop "$work/look-$i.ppm" 180 65 440 110 miff:- |
    convert - -fx '(g > 0.6 && r < 0.5 && b < 0.5) ? 1 : 0' -format '%[fx:mean*w*h]' info:) > 1000)}"; then
    solvedLook=$i
    break
  fi
done
[ -n "$solvedLook" ] || fail "the solved round showed no message in green"
convert "$work/look-$solvedLook.ppm" "$shots/07-solved.png"

# 6. The next level comes; Escape leads to the level page.
sleep 4
shot "$shots/08-next-level.png"
hold_key Escape
sleep 3
shot "$shots/09-level-page-after.png"
click_at $level_previous
shot "$shots/10-level-1-record.png"
crop "$shots/10-level-1-record.png" $readout "$work/readout-after.png"
# The readout's green text: level, points and, with a record, its holder's name.
before=$(green "$work/readout-before.png")
after=$(green "$work/readout-after.png")
echo "the level page's readout of level 1: $before green pixels before the record, $after after"
awk "BEGIN{exit !($after > $before + 100)}" || fail "the level page shows no record for level 1"
click_at $level_next
shot "$shots/11-level-2-chosen.png"
crop "$shots/11-level-2-chosen.png" $readout "$work/readout-next.png"
differ "$work/readout-after.png" "$work/readout-next.png" || fail "the next level was not chosen"
click_at $level_back
wait_for_picture M-1 10 || fail "the level page's back item did not lead to the main menu"
shot "$shots/12-main-menu-level-2.png"

# 7. EXIT: the exit pictures, each cut short by a click, and status 0.
click_at $main_exit 0
e2e_exit_pictures "$(($(date +%s%N) / 1000000))" 1
e2e_wait_status

# 8. What the run left behind.
e2e_read FIRSTINT.CFG settings
echo "settings: ${settings[*]}"
[ ${#settings[@]} -eq 14 ] || fail "the settings file has ${#settings[@]} lines"
[ "${settings[0]}" = 9908000600 ] || fail "settings: screen '${settings[0]}', not the 800 x 600 window"
[ "${settings[1]}" = 1 ] || fail "settings: language '${settings[1]}', not German"
e2e_read CAIRNFALL.CFG progress
echo "progress: ${progress[*]}"
[ ${#progress[@]} -ge 5 ] || fail "the progress file has ${#progress[@]} lines"
[ "${progress[0]}" = MAIN ] || fail "progress: level set '${progress[0]}'"
[ "${progress[1]}" = 2 ] || fail "progress: level '${progress[1]}', not the one chosen last"
[ "${progress[2]}" = "JOHN DOE" ] || fail "progress: player '${progress[2]}'"
e2e_read 'LEVELS\MAIN\HISCORE\1.REC' rec
echo "record: height ${rec[0]}, ${rec[1]} stones, ${rec[2]} points, by ${rec[3]}"
stones=${rec[1]}
[ "$stones" -ge 2 ] && [ "$stones" -le "$drops" ] || fail "record: $stones stones of $drops let go"
[ "${rec[4]}" = "$stones" ] || fail "record: the stone counts differ (${rec[1]}, ${rec[4]})"
[ "${rec[2]}" -gt 0 ] || fail "record: no points"
[ "${rec[3]}" = "JOHN DOE" ] || fail "record: holder '${rec[3]}'"
awk "BEGIN{exit !(${rec[0]} >= 2.5)}" || fail "record: height ${rec[0]} is below the goal"
[ ${#rec[@]} -eq $((21 + 17 * stones)) ] || fail "record: ${#rec[@]} lines for $stones stones"
echo "play_through: ok (screenshots in $shots)"
