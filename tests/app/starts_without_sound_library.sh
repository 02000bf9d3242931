#!/bin/sh
# A sound library that cannot be loaded (here a damaged file the loader finds first) costs the sound,
# not the start: one error line names the library, and the first frame is drawn and saved.
game="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/lib"
: >"$work/lib/libSDL2_mixer-2.0.so.0"
# Under AddressSanitizer the GL driver's allocations still held at exit would fail the run: not the
# concern here.
err=$(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" LD_LIBRARY_PATH="$work/lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" SDL_VIDEODRIVER=offscreen \
    SDL_AUDIODRIVER=dummy "$game" --level 0 --frames 3 --window 90x160 --data-dir "$work/data" \
    --screenshot "$work/shot.png" 2>&1 >/dev/null)
code=$?
if [ "$code" -ne 0 ] || [ ! -s "$work/shot.png" ]; then
    echo "exit $code, screenshot $(ls -l "$work/shot.png" 2>&1), stderr: $err"
    exit 1
fi
if [ "$(printf '%s\n' "$err" | grep -c 'Sound library libSDL2_mixer-2.0.so.0 could not be loaded')" -ne 1 ]; then
    echo "expected one error line naming the sound library, stderr: $err"
    exit 1
fi
