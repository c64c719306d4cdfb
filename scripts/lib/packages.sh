# packages.sh - installs the Debian packages a script needs, from the lists
# in scripts/deps.  Sourced by scripts/test, scripts/demo and bench/run:
#
#   . scripts/lib/packages.sh
#   install_packages CALLER NAME...
#
# For each NAME, scripts/deps/NAME.txt lists packages, separated by blanks
# or lines ("#" starts a comment), and scripts/deps/NAME.pre, if there, is
# run before apt-get update (for what apt must know first, such as another
# architecture).  Packages already installed are left alone, and so are
# those that an installed package provides (a nodejs that brings its own
# npm, for instance: apt would otherwise try to replace it).  The missing
# ones are installed when run as root; otherwise CALLER names them and
# exits with 1.  Paths are relative to the project's root; ORVIMGPDF_DEPS
# names another folder of lists (scripts/test's own tests use it).

install_packages() {
    local caller=$1 name pkg
    shift
    local deps=${ORVIMGPDF_DEPS:-scripts/deps}
    local wanted=() missing=() hooks=() provided=()
    for name in "$@"; do
        if [ ! -f "$deps/$name.txt" ]; then
            echo "$caller: $deps/$name.txt is missing" >&2
            exit 1
        fi
        mapfile -t -O "${#wanted[@]}" wanted < <(sed 's/#.*//' "$deps/$name.txt" | tr -s ' \t' '\n' | grep -v '^$')
        [ -f "$deps/$name.pre" ] && hooks+=("$deps/$name.pre")
    done
    mapfile -t wanted < <(printf '%s\n' "${wanted[@]}" | grep -v '^$' | sort -u)
    [ ${#wanted[@]} -eq 0 ] && return 0
    # What the installed packages provide: "a, b (= 1.0), c" each.
    mapfile -t provided < <(dpkg-query -W -f='${db:Status-Abbrev}|${Provides}\n' 2>/dev/null |
        sed -n 's/^ii *|//p' | tr ',' '\n' | sed 's/(.*//; s/^ *//; s/ *$//' | grep -v '^$' | sort -u)
    for pkg in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            printf '%s\n' "${provided[@]}" | grep -qxF "$pkg" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        echo "$caller: please install: ${missing[*]}  (as root: apt-get install ${missing[*]})" >&2
        exit 1
    fi
    echo "== installing ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    local hook
    for hook in "${hooks[@]}"; do
        bash "$hook"
    done
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
}
