#!/usr/bin/env bash
# Runs the engine on a game folder. The shipped program takes its own folder as the
# game folder, so the game is staged beside a copy of the program (under the build
# folder; the game's saves stay there between runs). With a display it runs until the
# window closes; without one it runs under a virtual X server for a few seconds and is
# then ended, so that this never hangs.
set -euo pipefail
program=$(realpath "$1")
game=$(realpath "$2")
stage="$(dirname "$program")/../run/$(basename "$game")"
mkdir -p "$stage"
cp -a "$game/." "$stage/"
cp "$program" "$stage/velmora"
# Movies play through the decoder module that lies beside the program.
cp "$(dirname "$program")/velmora-movie.so" "$stage/"
cd "$stage"
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec ./velmora
fi
echo "run-sample: no display; running under xvfb-run for a few seconds"
status=0
# The inner timeout asks the program alone to end (it closes its window as on a close
# request) while the X server still runs; the outer one guards against a hang.
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} timeout --signal=INT --kill-after=5 20 \
  xvfb-run -a -s "-screen 0 1280x1024x24" timeout --signal=TERM --kill-after=5 8 ./velmora || status=$?
# 124 is timeout's own report that it ended the run.
[[ $status -eq 0 || $status -eq 124 ]] || exit "$status"
