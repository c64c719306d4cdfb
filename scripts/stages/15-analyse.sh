#!/usr/bin/env bash
# Static analysis of the library and the host: clang-tidy (the checks of
# .clang-tidy) and cppcheck (its suppressions in scripts/analyse) on every
# file under api/, pdf/, tiff/, platform/ and tools/ that the build
# compiles, as build/analyse/compile_commands.json gives them (preset
# analyse), each way it is compiled.  The files a Linux build does not
# compile, the Windows variants, are checked by cppcheck as Windows code.
# Any finding fails the stage.
set -euo pipefail
jobs=$(nproc)
build=build/analyse
cmake --preset analyse >/dev/null

# The compile commands of the library's and the host's files.
analysed=$build/analysed
mkdir -p "$analysed"
python3 - "$PWD" "$build/compile_commands.json" "$analysed" <<'PY'
import json, os, re, sys
root, database, out = sys.argv[1:]
ours = re.compile(re.escape(root) + r"/(api|pdf|jpeg|png|tiff|platform|tools)/")
commands = [c for c in json.load(open(database))
            if ours.match(os.path.normpath(os.path.join(c["directory"], c["file"])))]
json.dump(commands, open(os.path.join(out, "compile_commands.json"), "w"), indent=1)
with open(os.path.join(out, "files"), "w") as files:
    files.write("".join(sorted({os.path.normpath(os.path.join(c["directory"], c["file"])) + "\n"
                                for c in commands})))
PY
mapfile -t files <"$analysed/files"
mapfile -t others < <(find api pdf jpeg png tiff platform tools -name '*.cpp' -o -name '*.c' | sort |
    while read -r file; do grep -qxF "$PWD/$file" "$analysed/files" || echo "$file"; done)
echo "== clang-tidy and cppcheck: ${#files[@]} files as the build compiles them," \
    "${#others[@]} as Windows code (${others[*]})"

status=0
# clang-tidy, one process a file, all at once; its count of the warnings
# it was not asked for is left out.
printf '%s\n' "${files[@]}" |
    xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet \
        2> >(grep -vE '^[0-9]+ warnings? generated\.$' >&2) || status=1

cppcheck_args=(--enable=warning,style,performance,portability --std=c++17 --inline-suppr
    --suppressions-list=scripts/analyse/cppcheck-suppressions.txt --error-exitcode=1 -q
    --template=gcc -j "$jobs")
cppcheck "${cppcheck_args[@]}" --library=posix --project="$analysed/compile_commands.json" || status=1
if [ ${#others[@]} -gt 0 ]; then
    cppcheck "${cppcheck_args[@]}" --library=windows -D_WIN32 -DORVIMGPDF_BUILDING -I. "${others[@]}" ||
        status=1
fi

if [ $status -ne 0 ]; then
    echo "== findings above" >&2
    exit 1
fi
echo "== no findings"
