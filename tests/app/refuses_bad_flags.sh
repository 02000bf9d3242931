#!/bin/sh
# Each command line must exit 2 with the usage text on standard error and nothing started.
game="$1"
status=0
for args in "--bogus" "--windw 600x800" "--headless --bogus" "--headless --frames 99999999999" \
    "--headless --frames 4294967416" "--level 0 --script" "--check-levels --bogus" "--seed -1"; do
    # shellcheck disable=SC2086
    err=$("$game" $args 2>&1 >/dev/null)
    code=$?
    if [ "$code" -ne 2 ] || ! printf '%s' "$err" | grep -q "^usage: streetscribe"; then
        echo "streetscribe $args: exit $code, stderr: $err"
        status=1
    fi
done
exit $status
