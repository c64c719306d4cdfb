# Sourced by the host tests, which have set wine_sh, prefix and arch and
# stand in a folder holding the worked example's files (made by
# worked_example_files.exe).  run_host EXE runs the host EXE under Wine and
# checks what it printed and wrote against the worked example.
run_host() {
    status=0
    sh "$wine_sh" "$prefix" "$arch" run "$1" >results.raw || status=$?
    tr -d '\r' <results.raw >results.txt
    if [ $status -ne 0 ] || [ "$(cat results.txt)" != "$(printf 'open 1\npage 1\nclose 1')" ]; then
        echo "FAIL $1 exited with $status, printing:"
        cat results.txt
        return 1
    fi
    if ! cmp worked-expected.pdf worked.pdf; then
        echo "FAIL $1 wrote another document than the worked example ($(wc -c <worked.pdf) bytes)"
        return 1
    fi
    echo "PASS $1 wrote the worked example's document, $(wc -c <worked.pdf) bytes"
    rm -f worked.pdf
}
