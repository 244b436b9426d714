#!/usr/bin/env bash
# The checks Debian runs on every package, on one release, run by 55-debian-qa.sh on this
# machine's own release and by 60-releases.sh in each release's chroot:
#
#   debian-qa.bash tools [PACKAGE...]
#       installs the tools of scripts/packages/ci/debian-qa.txt (CI installs them, scripts/dev
#       not), or only the packages named
#   debian-qa.bash first-alternatives CONTROL
#       the build dependencies of a debian/control as Debian's build daemons install them: the
#       first alternative of each, for this architecture and no build profile, one a line
#       with its version (for apt-get satisfy)
#   debian-qa.bash hardening BUILD-LOG
#       blhc on a dpkg-buildpackage log, with every hardening flag that the release's
#       dpkg-buildflags offers required of every compiler and linker call
#   debian-qa.bash autopkgtest DIR
#       the package's as-installed tests (debian/tests/) on this system, autopkgtest's null runner:
#       the .deb of DIR installed with apt, with only its declared dependencies and the tests'
#       own, and removed again afterwards
#   debian-qa.bash reprotest DIR USER
#       reprotest with its default variations: the binary packages of DIR (the build that the
#       package step made) are the control build, and one more build of DIR's source package
#       varies everything reprotest varies; they must be identical, else diffoscope says where.
#       USER is a second user for the user and group variation, or "none" where there is none
#   debian-qa.bash previous SOURCE-REPO CACHE
#       the binary package of the previous tag, or else of the previous commit, for the upgrade
#       test, in CACHE/latest: built without its tests into CACHE/COMMIT unless an earlier run
#       built it there already. Its version is put below this one's where it is not already below
#   debian-qa.bash piuparts RELEASE MIRROR BASE-CHROOT DIR PREVIOUS-DIR
#       piuparts on the .deb of DIR: install into a copy of the fresh minimal chroot BASE-CHROOT,
#       remove and purge; then install the previous package from a repository of its own,
#       upgrade to this one and purge. Any error, or any file left behind, fails.
#
# DIR holds what dpkg-buildpackage wrote: novenix_*.deb, novenix-dbgsym_*.deb, the .dsc and its
# tarball, and the build's log as build.log.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
export DEBIAN_FRONTEND=noninteractive
arch=$(dpkg --print-architecture)

# The one file of DIR matching a pattern.
one() { # DIR PATTERN
    # shellcheck disable=SC2206 # the pattern is globbed on purpose
    local found=("$1"/$2)
    [ ${#found[@]} -eq 1 ] && [ -e "${found[0]}" ] || { echo "not one $2 in $1: ${found[*]}" >&2; exit 1; }
    echo "${found[0]}"
}

mode=${1:-}
shift || true
case "$mode" in
tools)
    tools=("$@")
    ((${#tools[@]})) ||
        mapfile -t tools < <(sed 's/#.*//' "$here/../../scripts/packages/ci/debian-qa.txt" | tr -s ' \t' '\n' | grep -v '^$')
    log=$(mktemp)
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${tools[@]}" >"$log" 2>&1 ||
        { cat "$log" >&2; rm -f "$log"; exit 1; }
    rm -f "$log"
    ;;

first-alternatives)
    perl -MDpkg::Control::Info -MDpkg::Deps -e '
        my $source = Dpkg::Control::Info->new($ARGV[0])->get_source();
        my $deps = deps_parse(join(", ", grep { defined } map { $source->{$_} }
                qw(Build-Depends Build-Depends-Arch Build-Depends-Indep)),
            build_dep => 1, reduce_restrictions => 1, build_profiles => []);
        for my $dep ($deps->get_deps()) {
            ($dep) = $dep->get_deps() if $dep->isa("Dpkg::Deps::OR");
            print $dep->output(), "\n";
        }' "$1"
    ;;

hardening)
    log=$1
    # What this release's dpkg-buildflags offers, all of it asked for by debian/rules.
    features=$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --query-features hardening |
        awk '/^Feature:/ { f = $2 } /^Enabled: yes/ { printf "%s ", f }')
    echo "   hardening features of dpkg-buildflags $(dpkg-query -W -f='${Version}' dpkg-dev): $features"
    # --all: bindnow and pie are checked too, not only when the log seems to ask for them;
    # --debian: Debian's compiler makes position independent executables by default, with no
    # flag on the command line.
    # CMake's progress lines ("[ 14%] Building CXX object ...") go; the commands stay. In a
    # parallel build another job's command can stand between such a line and its own, and blhc
    # then takes the line for a command built without showing its flags. A build that shows no
    # commands at all still fails: blhc finds no compiler command in it.
    status=0
    grep -Ev '^\[ *[0-9]+%\] Building (C|CXX) object ' "$log" >"$log.commands" || true
    blhc --all --debian "$log.commands" >"$log.blhc" 2>&1 || status=$?
    echo "   blhc $(dpkg-query -W -f='${Version}' blhc): $([ -s "$log.blhc" ] || echo "nothing to say")"
    sed 's/^/   /' "$log.blhc" | head -n 40
    [ "$status" -eq 0 ] || { echo "blhc: flags missing from the build (status $status)" >&2; exit 1; }
    ;;

autopkgtest)
    dir=$1
    deb=$(one "$dir" "novenix_*_$arch.deb")
    dsc=$(one "$dir" "novenix_*.dsc")
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
    status=0
    autopkgtest --output-dir "$out/out" "$deb" "$dsc" -- null >"$out/log" 2>&1 || status=$?
    # The testbed is this system: what autopkgtest installed for the package goes again.
    apt-get purge -y -qq novenix >/dev/null 2>&1 || true
    echo "   autopkgtest $(dpkg-query -W -f='${Version}' autopkgtest), null runner:"
    # The summary, as autopkgtest writes it into its output folder, or else as it prints it at
    # the end of its log (the two ways differ between releases).
    if [ -s "$out/out/summary" ]; then
        sed 's/^/     /' "$out/out/summary"
    else
        awk '/@@@@ summary$/ { on = 1; next } on && /^autopkgtest \[/ { on = 0 } on { print "     " $0 }' "$out/log"
    fi
    cp "$out/log" "$dir/autopkgtest.log"
    if [ "$status" -ne 0 ]; then
        grep -E '^(FAIL|PASS|game output)|^autopkgtest.*(error|ERROR)' "$out/log" | tail -n 30 >&2 || true
        echo "autopkgtest failed (status $status); the log is $dir/autopkgtest.log" >&2
        exit 1
    fi
    ;;

reprotest)
    dir=$1
    user=$2
    dsc=$(one "$dir" "novenix_*.dsc")
    work=$(mktemp -d /var/tmp/novenix-qa-reprotest.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    chmod 755 "$work"
    # The control build, where reprotest looks for a build's results of a source package.
    mkdir -p "$work/control/source-root" "$work/source"
    cp "$(one "$dir" "novenix_*_$arch.deb")" "$(one "$dir" "novenix-dbgsym_*_$arch.deb")" "$work/control/source-root/"
    cp "$dsc" "$(one "$dir" "novenix_*.tar.*")" "$work/source/"
    # Every variation reprotest has, less the user and group one where there is no second user.
    variations=+all
    if [ "$user" = none ]; then
        variations+=,-user_group
    else
        # With a second user, reprotest varies the host and domain names through sudo as well.
        variations+=",user_group.available+=$user:$(id -gn "$user"),domain_host.use_sudo=1"
    fi
    # The varied build skips the tests: the package step's build ran them, and what the
    # package holds must not depend on whether they ran.
    status=0
    (cd "$work/source" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
        reprotest --min-cpus="$(nproc)" --variations="$variations" --control-build "$work/control" \
        --store-dir "$work/out" "$(basename "$dsc")" -- null) >"$work/log" 2>&1 || status=$?
    cp "$work/log" "$dir/reprotest.log"
    echo "   reprotest $(dpkg-query -W -f='${Version}' reprotest), variations $variations:"
    grep -E '^WARNING:reprotest' "$work/log" | sed 's/^/     /' || true
    if [ "$status" -ne 0 ]; then
        if [ -f "$work/out/experiment-1.diffoscope.out" ]; then
            cp "$work/out/experiment-1.diffoscope.out" "$dir/reprotest.diffoscope.txt"
            head -n 150 "$work/out/experiment-1.diffoscope.out" >&2
            echo "reprotest: the two builds differ; diffoscope's full report is $dir/reprotest.diffoscope.txt" >&2
        else
            tail -n 60 "$work/log" >&2
            echo "reprotest failed (status $status)" >&2
        fi
        exit 1
    fi
    echo "     the varied build is identical to the control build, SHA-256:"
    grep -E '^[0-9a-f]{64} ' "$work/log" | sed 's/^/     /'
    ;;

previous)
    repo=$1
    cache=$2
    work=$(mktemp -d /var/tmp/novenix-qa-previous.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    # The clone may belong to another user (the chroot's player): the upload-pack that git
    # starts on it is told it is safe.
    git clone --quiet --no-local --no-hardlinks --upload-pack="git -c safe.directory='*' upload-pack" \
        "$repo" "$work/novenix"
    cd "$work/novenix"
    version=$(dpkg-parsechangelog -S Version)
    previous=
    if tag=$(git describe --tags --abbrev=0 HEAD^ 2>/dev/null) && git cat-file -e "$tag:debian/control" 2>/dev/null; then
        previous=$tag
    fi
    [ -n "$previous" ] || previous=$(git rev-parse HEAD^)
    git cat-file -e "$previous:debian/control" 2>/dev/null || { echo "$previous has no Debian package to upgrade from" >&2; exit 1; }
    git checkout --quiet "$previous"
    commit=$(git rev-parse HEAD)
    what="$(git log -1 --format='%h %s' | cut -c1-72)"
    if ls "$cache/$commit"/novenix_*.deb >/dev/null 2>&1; then
        ln -sfn "$commit" "$cache/latest"
        echo "   the previous package, built by an earlier run: $(basename "$cache/$commit"/novenix_*.deb) ($what)"
        exit 0
    fi
    old=$(dpkg-parsechangelog -S Version)
    if ! dpkg --compare-versions "$old" lt "$version"; then
        old=$version~git${commit:0:7}
        { printf 'novenix (%s) unstable; urgency=medium\n\n  * The package of commit %s, for the upgrade test.\n\n -- %s  %s\n\n' \
            "$old" "${commit:0:7}" "$(dpkg-parsechangelog -S Maintainer)" "$(dpkg-parsechangelog -S Date)"
          cat debian/changelog; } >debian/changelog.new
        mv debian/changelog.new debian/changelog
    fi
    DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1 ||
        { tail -n 60 "$work/build.log" >&2; echo "the package of $what did not build" >&2; exit 1; }
    # Only the package of the commit wanted now is kept.
    mkdir -p "$cache"
    find "$cache" -mindepth 1 -maxdepth 1 ! -name "$commit" -exec rm -rf {} +
    mkdir -p "$cache/$commit"
    cp "$work/novenix_${old}_$arch.deb" "$cache/$commit/"
    ln -sfn "$commit" "$cache/latest"
    echo "   the previous package, built now: novenix_${old}_$arch.deb ($what)"
    ;;

piuparts)
    release=$1
    mirror=$2
    base=$3
    dir=$4
    previous=$5
    deb=$(one "$dir" "novenix_*_$arch.deb")
    old=$(one "$previous" "novenix_*_$arch.deb")
    work=$(mktemp -d /var/tmp/novenix-qa-piuparts.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    # The previous package in a repository of its own, so that piuparts installs it with apt
    # and then upgrades to this one.
    mkdir "$work/repo"
    cp "$old" "$work/repo/"
    (cd "$work/repo" && dpkg-scanpackages --multiversion . >Packages 2>/dev/null)
    status=0
    # /var/cache/debconf/tmp.ci/ is debconf's own scratch folder, which Debian 13's debconf
    # leaves behind whatever package it configures (and which piuparts of Debian 12 does not
    # yet know to ignore).
    piuparts --existing-chroot="$base" --distribution="$release" --mirror="$mirror" \
        --ignore=/var/cache/debconf/tmp.ci/ \
        --bindmount="$work/repo" --extra-repo="deb [trusted=yes] file://$work/repo ./" \
        --tmpdir=/var/tmp --log-file="$work/piuparts.log" "$deb" >/dev/null 2>&1 || status=$?
    cp "$work/piuparts.log" "$dir/piuparts-$release.log"
    echo "   piuparts $(dpkg-query -W -f='${Version}' piuparts), $release, upgrade from $(basename "$old"):"
    grep -E 'INFO: (PASS|FAIL)|ERROR:|WARN' "$work/piuparts.log" | sed 's/^[0-9m.s]* /     /'
    [ "$status" -eq 0 ] || { tail -n 40 "$work/piuparts.log" >&2; echo "piuparts failed on $release (status $status)" >&2; exit 1; }
    grep -q 'PASS: Installation, upgrade and purging tests' "$work/piuparts.log" ||
        { echo "piuparts did not test the upgrade from the previous package" >&2; exit 1; }
    ;;

*)
    echo "usage: debian-qa.bash tools|hardening|autopkgtest|reprotest|previous|piuparts ..." >&2
    exit 2
    ;;
esac
