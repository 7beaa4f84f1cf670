#!/bin/sh
# Starts the Windows program under Wine many times, several at once, beside
# CPU-heavy jobs, and counts the runs the system ended by a signal. Each run
# gets "isready" and "quit", or (with closed) no standard input at all.
# Usage: wine_parallel_starts.sh PROGRAM.exe [rounds] [at_once] [load_jobs] [piped|closed]
# Prints the counts; exits 1 when any run ended by a signal or without its
# expected output.
exe=$1
rounds=${2:-100}
at_once=${3:-8}
load=${4:-4}
input=${5:-piped}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
dir=$(mktemp -d)
cd "$dir" || exit 1
trap 'for p in $loaders; do kill "$p"; done; rm -rf "$dir"' EXIT

loaders=
i=0
while [ "$i" -lt "$load" ]; do
    yes >/dev/null &
    loaders="$loaders $!"
    i=$((i + 1))
done

# One run: its exit status, then whether the whole output came.
run_one() {
    if [ "$input" = closed ]; then
        wine "$exe" <&- >"$dir/out.$1" 2>/dev/null
    else
        printf 'isready\nquit\n' | wine "$exe" >"$dir/out.$1" 2>/dev/null
    fi
    echo $? >"$dir/rc.$1"
}

signalled=0 failed=0 incomplete=0 runs=0
r=0
while [ "$r" -lt "$rounds" ]; do
    k=0 runners=
    while [ "$k" -lt "$at_once" ]; do
        run_one "$k" &
        runners="$runners $!"
        k=$((k + 1))
    done
    wait $runners
    k=0
    while [ "$k" -lt "$at_once" ]; do
        rc=$(cat "$dir/rc.$k")
        runs=$((runs + 1))
        if [ "$input" = closed ]; then want="calibration nps"; else want=readyok; fi
        grep -q "$want" "$dir/out.$k" || incomplete=$((incomplete + 1))
        if [ "$rc" -gt 128 ]; then
            signalled=$((signalled + 1))
            echo "round $r run $k: ended by signal $((rc - 128))"
        elif [ "$rc" -ne 0 ]; then
            failed=$((failed + 1))
            echo "round $r run $k: exit code $rc"
        fi
        k=$((k + 1))
    done
    r=$((r + 1))
done
echo "runs $runs, ended by a signal $signalled, other failures $failed, without the expected output $incomplete"
[ "$signalled" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$incomplete" -eq 0 ]
