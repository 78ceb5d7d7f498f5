#!/usr/bin/env bash
# Throughput and peak memory of `cadenzo --fetch` against `curl -o`, side by side, from one loopback
# content server, for a 20 MB and a 200 MB file.
#
#   bench/fetch_vs_curl.sh [BUILD_DIR]        (default: build)
#
# FETCH_CMD replaces the fetching program (default: BUILD_DIR/cadenzo); it is called as
#   $FETCH_CMD --fetch URL --out PATH
# RUNS sets the runs per tool and size (default 5; the best run counts).
set -euo pipefail

BUILD_DIR=${1:-build}
FETCH_CMD=${FETCH_CMD:-$BUILD_DIR/cadenzo}
SERVER=$BUILD_DIR/tools/content_server
RUNS=${RUNS:-5}

for tool in "$SERVER" curl /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

work=$(mktemp -d)
server_pid=
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/root" "$work/out"
head -c $((20 * 1000 * 1000)) /dev/urandom >"$work/root/f20"
head -c $((200 * 1000 * 1000)) /dev/urandom >"$work/root/f200"

"$SERVER" --root "$work/root" --port 0 >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
    grep -q "^Serving" "$work/server.log" && break
    sleep 0.05
done
base=$(sed -n 's/^Serving .* at \(http[^ ]*\)$/\1/p' "$work/server.log" | head -1)
base=${base%/}
[ -n "$base" ] || { echo "content server did not start" >&2; cat "$work/server.log" >&2; exit 2; }

# run NAME OUT COMMAND...: prints "seconds peak_kib" of the best (fastest) run; checks the copy.
run() {
    local name=$1 src=$2 out=$3
    shift 3
    local best_s= best_kib=
    for _ in $(seq "$RUNS"); do
        rm -f "$out" "$out.temp"
        sync
        local t0=$EPOCHREALTIME
        /usr/bin/time -f "%M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
            echo "$name failed:" >&2
            cat "$work/err" >&2
            exit 1
        }
        local t1=$EPOCHREALTIME
        cmp -s "$src" "$out" || { echo "$name: copy differs from the source" >&2; exit 1; }
        local s kib
        s=$(awk "BEGIN{print $t1 - $t0}")
        read -r kib <"$work/time"
        if [ -z "$best_s" ] || awk "BEGIN{exit !($s < $best_s)}"; then best_s=$s; fi
        if [ -z "$best_kib" ] || [ "$kib" -gt "$best_kib" ]; then best_kib=$kib; fi
    done
    echo "$best_s $best_kib"
}

printf "%-6s %-14s %10s %10s %12s\n" size tool seconds MB/s "peak RSS MiB"
for size in 20 200; do
    src=$work/root/f$size
    read -r curl_s curl_kib < <(run curl "$src" "$work/out/curl$size" curl -s -o "$work/out/curl$size" "$base/f$size")
    read -r fetch_s fetch_kib < <(run fetch "$src" "$work/out/fetch$size" \
        "$FETCH_CMD" --fetch "$base/f$size" --out "$work/out/fetch$size")
    for row in "curl $curl_s $curl_kib" "fetch $fetch_s $fetch_kib"; do
        set -- $row
        printf "%-6s %-14s %10.3f %10.0f %12.1f\n" "${size}MB" "$1" "$2" \
            "$(awk "BEGIN{print $size / ($2 > 0 ? $2 : 0.001)}")" "$(awk "BEGIN{print $3 / 1024}")"
    done
    printf "%-6s fetch/curl throughput: %.2f\n" "${size}MB" "$(awk "BEGIN{print $curl_s / ($fetch_s > 0 ? $fetch_s : 0.001)}")"
    eval "fetch_kib_$size=$fetch_kib"
done
printf "fetch peak RSS 200MB/20MB: %.2f\n" "$(awk "BEGIN{print $fetch_kib_200 / $fetch_kib_20}")"
