#!/bin/sh
# The command-line host's rooms keep their order.  Each folder of tools/
# is a room, listed below earliest first; Main.cpp, in tools/ itself, is
# the run and stands above them all.  A file may include the headers of
# its own room and of rooms listed before it, never of a later one; no
# files include each other, however long the way round (a file and its
# header count as one); only platform/ asks which system it is built for.
# A source file outside the listed rooms, or an include of the host's own
# that does not name its room ("tools/<room>/..."), fails the check too,
# so that a new room is placed in the order before anything goes into it.
#
#   check_host_layout.sh TOOLS_DIR
set -eu
rooms="platform io codec output input decide prepare pages cli"

# Over the source files, as paths inside tools/: lines "! problem", and
# the edges "from to" between files (without extension) for tsort.
# shellcheck disable=SC2016 # awk's fields, not the shell's
program='
    BEGIN {
        cRooms = split(rooms, aRoom, " ")
        for (i = 1; i <= cRooms; i++)
            rank[aRoom[i]] = i
    }
    # The rank of the room a path inside tools/ lies in: that of its first
    # folder, cRooms + 1 for a file of tools/ itself, 0 for no listed room.
    function rankOf(path,    parts) {
        if (split(path, parts, "/") == 1)
            return cRooms + 1
        return parts[1] in rank ? rank[parts[1]] : 0
    }
    function unit(path) {
        sub(/\.[^.\/]*$/, "", path)
        return path
    }
    FNR == 1 {
        file = FILENAME
        sub(/^\.\//, "", file)
        rFile = rankOf(file)
        if (rFile == 0)
            print "! " file ": not in a room of the order (" rooms ")"
    }
    /^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)[ \t(].*_WIN32/ && file !~ /^platform\// {
        print "! " file ":" FNR ": asks for the system outside platform/"
    }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
        header = $0
        sub(/^[^"]*"/, "", header)
        sub(/".*$/, "", header)
        if (header == "OrvImgPDF.h" || header == "tiff/TiffFormat.h" || header == "tiff/TiffDirectory.h" ||
            header == "tiff/FaxEdges.h" || header == "pdf/PageSize.h")
            next
        if (header !~ /^tools\//) {
            print "! " file ":" FNR ": includes \"" header "\", which names no room"
            next
        }
        sub(/^tools\//, "", header)
        rHeader = rankOf(header)
        if (rHeader == 0)
            print "! " file ":" FNR ": includes tools/" header ", of no room of the order"
        else if (rHeader > rFile)
            print "! " file ":" FNR ": includes tools/" header ", of a later room"
        if (unit(header) != unit(file))
            print unit(file), unit(header)
    }
'
cd "$1"
found=$(find . -type f \( -name '*.h' -o -name '*.c' -o -name '*.cpp' \) -exec awk -v rooms="$rooms" "$program" {} +)

status=0
problems=$(printf '%s\n' "$found" | sed -n 's/^! //p' | LC_ALL=C sort)
if [ -n "$problems" ]; then
    echo "the host's files break the order of its rooms ($rooms):" >&2
    printf '%s\n' "$problems" >&2
    status=1
fi
if ! loop=$(printf '%s\n' "$found" | grep -v '^!' | tsort 2>&1 >/dev/null); then
    echo "files of the host include each other:" >&2
    printf '%s\n' "$loop" >&2
    status=1
fi
[ $status -eq 0 ] || exit 1
echo "the host's files keep the order of its rooms: $rooms, then Main.cpp"
