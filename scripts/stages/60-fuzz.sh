#!/usr/bin/env bash
# Bounded fuzzing: each libFuzzer target runs for FUZZ_SECONDS (60) from its
# seed corpus and kept regressions, all at once.  Any finding fails the
# stage; its input is left in build/fuzz/run/<target>/findings, to be kept
# in fuzz/regressions/<target> once the fault is understood.
set -euo pipefail
seconds=${FUZZ_SECONDS:-60}
targets=(fuzz_tiff_scan fuzz_page fuzz_cli_headers fuzz_fax fuzz_png fuzz_jpeg_file fuzz_tiff_page
    fuzz_lzw fuzz_packbits fuzz_inflate fuzz_png_codec fuzz_png_plan)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}"

run=build/fuzz/run
rm -rf "$run"
pids=()
for target in "${targets[@]}"; do
    mkdir -p "$run/$target/corpus" "$run/$target/findings"
    cp fuzz/corpus/"$target"/* "$run/$target/corpus/"
    if [ -d fuzz/regressions/"$target" ]; then
        cp fuzz/regressions/"$target"/* "$run/$target/corpus/"
    fi
    build/fuzz/fuzz/"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$run/$target/findings/" "$run/$target/corpus" \
        >"$run/$target/log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/$target/log")
        echo "== $target: $runs executions in $seconds s, no finding"
    else
        status=1
        tail -n 60 "$run/$target/log"
        echo "== $target: finding, input in $run/$target/findings" >&2
    fi
done
exit $status
