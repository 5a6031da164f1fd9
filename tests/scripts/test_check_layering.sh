#!/usr/bin/env bash
# The layering check against small trees with one include each: what it must report, and what it
# must leave alone.
#   test_check_layering.sh PATH-TO-check-layering
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A tree with the folders the rules speak of and a header in each.
make_tree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/src/"{framework,sound,physics,game,app/menu,app/state,platform/win32,platform/audio}
  echo '#pragma once' >"$work/tree/src/game/u_MainGame.h"
  echo '#pragma once' >"$work/tree/src/app/menu/u_Menu.h"
  echo '#pragma once' >"$work/tree/src/app/state/u_Variables.h"
  echo '#pragma once' >"$work/tree/src/framework/u_scene.h"
}

# expect FILE INCLUDE-LINE WANTED: WANTED is "report" or "clean".
expect() {
  local file=$1 include=$2 wanted=$3
  make_tree
  mkdir -p "$(dirname "$work/tree/$file")"
  printf '// a unit\n#include <cstdio>\n%s\n' "$include" >>"$work/tree/$file"
  local out status
  out=$("$check" "$work/tree" 2>&1)
  status=$?
  if [ "$wanted" = report ]; then
    if [ $status -ne 1 ] || ! grep -qF "$file:3: includes" <<<"$out"; then
      echo "FAIL: $file with '$include' should be reported at line 3 (status $status): $out"
      failures=$((failures + 1))
    fi
  else
    if [ $status -ne 0 ] || [ -n "$out" ]; then
      echo "FAIL: $file with '$include' should pass (status $status): $out"
      failures=$((failures + 1))
    fi
  fi
}

while IFS='|' read -r file include wanted; do
  [ -n "$file" ] && expect "$file" "$include" "$wanted"
done <<'CASES'
src/framework/u_scene.cpp|#include <SDL.h>|report
src/framework/u_scene.cpp|#include "SDL_video.h"|report
src/sound/u_music.h|#include <SDL2/SDL_audio.h>|report
src/framework/u_scene.cpp|#include <GL/gl.h>|report
src/framework/u_scene.cpp|  #  include "GL/glext.h"|report
src/framework/u_scene.cpp|#include <EGL/egl.h>|report
src/physics/u_zrWorld.cpp|#include <btBulletDynamicsCommon.h>|report
src/physics/u_zrWorld.cpp|#include <BulletCollision/CollisionShapes/btBoxShape.h>|report
src/physics/u_zrWorld.cpp|#include <LinearMath/btVector3.h>|report
src/sound/u_music.h|#include <vorbis/vorbisfile.h>|report
src/sound/u_music.cpp|#include <ogg/ogg.h>|report
src/sound/u_music.cpp|#include <fluidsynth.h>|report
src/platform/audio/midi.cpp|#include <fluidsynth.h>|clean
src/app/Project1_main.cpp|#include <SDL.h>|report
src/game/u_MainGame.cpp|#include <GL/gl.h>|report
src/app/menu/u_Menu.cpp|#include "u_MainGame.h"|report
src/app/menu/u_Menu.cpp|#include "../../game/u_MainGame.h"|report
src/game/u_Level.cpp|#include "u_Menu.h"|report
src/game/sub/u_Tutorial.cpp|#include "u_Menu.h"|report
src/platform/win32/window.cpp|#include <SDL.h>|clean
src/platform/audio/ogg.cpp|#include <vorbis/vorbisfile.h>|clean
src/framework/u_scene.cpp|// #include <SDL.h>|clean
src/framework/u_scene.cpp|#include "win32/win32.h"|clean
src/framework/u_scene.cpp|#include "u_scene.h"|clean
src/app/menu/u_Menu.cpp|#include "u_Variables.h"|clean
src/app/menu/u_Menu.cpp|#include "u_scene.h"|clean
src/game/u_Level.cpp|#include "u_Variables.h"|clean
src/game/u_Level.cpp|#include "u_MainGame.h"|clean
src/app/Project1_main.cpp|#include "u_Menu.h"|clean
src/app/Project1_main.cpp|#include "u_MainGame.h"|clean
CASES

# Every finding is listed, not only the first one.
make_tree
printf '#include <SDL.h>\n#include <GL/gl.h>\n' >"$work/tree/src/framework/a.cpp"
printf '#include <btBulletCollisionCommon.h>\n' >"$work/tree/src/physics/b.cpp"
if [ "$("$check" "$work/tree" | wc -l)" -ne 3 ]; then
  echo "FAIL: three findings in two files should give three lines"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "layering check: every case as expected"
exit $((failures > 0))
