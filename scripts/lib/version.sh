# version.sh - the project's version for scripts, read from its one home,
# the project() line of CMakeLists.txt.  Sourced:
#
#   . scripts/lib/version.sh
#   project_version        prints it, e.g. 2.0.0
#
# Paths are relative to the project's root.

project_version() {
    local version
    version=$(sed -n 's/^project(OrvImgPDF VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
    if [ -z "$version" ]; then
        echo "no project(OrvImgPDF VERSION ...) in CMakeLists.txt" >&2
        return 1
    fi
    echo "$version"
}
