#!/usr/bin/env bash
# zovek-dev against stand-ins for dpkg-query, apt-get, sudo, id and cmake: what
# it installs, how, when it stops instead, and the exit code it ends with.
# Usage: zovek_dev_test.sh PATH/TO/zovek-dev
set -uo pipefail
script=$1
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
failures=0

# The stand-ins log each call, one line, to $log; dpkg-query answers from the
# file $installed, which apt-get install adds to.
fakes=$top/fakes
mkdir -p "$fakes"
for tool in bash sed dirname env true cat grep; do
    ln -s "$(type -P "$tool")" "$fakes/$tool"
done
cat >"$fakes/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
name=${!#}
grep -qx -- "$name" "$FAKE_STATE/installed" && printf installed || printf not-installed
FAKE
cat >"$fakes/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $* frontend=${DEBIAN_FRONTEND:-}" >>"$FAKE_STATE/log"
[ "$1" = install ] || exit 0
if [ -f "$FAKE_STATE/failing-installs" ]; then
    left=$(cat "$FAKE_STATE/failing-installs")
    if ((left > 0)); then
        echo $((left - 1)) >"$FAKE_STATE/failing-installs"
        exit 100
    fi
fi
for arg in "$@"; do
    case $arg in install | -*) ;; *) echo "$arg" >>"$FAKE_STATE/installed" ;; esac
done
FAKE
cat >"$fakes/sudo" <<'FAKE'
#!/usr/bin/env bash
[ "$1" = -n ] && shift
[ -f "$FAKE_STATE/sudo-refuses" ] && exit 1
echo "sudo $*" >>"$FAKE_STATE/log"
exec "$@"
FAKE
cat >"$fakes/id" <<'FAKE'
#!/usr/bin/env bash
cat "$FAKE_STATE/uid"
FAKE
cat >"$fakes/cmake" <<'FAKE'
#!/usr/bin/env bash
echo "cmake $*" >>"$FAKE_STATE/log"
exit 3
FAKE
chmod +x "$fakes"/*

# A clone with small lists of its own: build "a b", test "c".
clone=$top/clone
mkdir -p "$clone/tools/packages"
cp "$script" "$clone/zovek-dev"
printf '# the build\na\nb  # and a comment\n\n' >"$clone/tools/packages/build"
printf 'c\n' >"$clone/tools/packages/test"

# run NAME UID INSTALLED VERB [SETUP...]: a fresh state, then zovek-dev VERB.
run() {
    name=$1 uid=$2 have=$3 verb=$4
    shift 4
    export FAKE_STATE=$top/state
    rm -rf "$FAKE_STATE" "$fakes/sudo.off" && mkdir -p "$FAKE_STATE"
    echo "$uid" >"$FAKE_STATE/uid"
    : >"$FAKE_STATE/log"
    tr ' ' '\n' <<<"$have" >"$FAKE_STATE/installed"
    for setup in "$@"; do eval "$setup"; done
    PATH=$fakes "$clone/zovek-dev" "$verb" >"$FAKE_STATE/out" 2>"$FAKE_STATE/err" </dev/null
    status=$?
    for setup in "$@"; do
        # Tools taken away for a case come back for the next.
        case $setup in mv*) mv "$fakes/off" "$fakes/${setup##*/}" ;; esac
    done
}

expect() {
    local what=$1 got=$2 want=$3
    if [ "$got" != "$want" ]; then
        echo "FAIL $name: $what"
        echo "  want: $want"
        echo "  got:  $got"
        failures=$((failures + 1))
    fi
}

install="apt-get install -y --no-install-recommends"

run "all there: no apt-get, the workflow's exit code" 0 "a b c" test
expect status "$status" 3
expect calls "$(cat "$FAKE_STATE/log")" "cmake --workflow --preset test"

run "root installs only the missing, after an update" 0 "a" test
expect status "$status" 3
expect calls "$(cat "$FAKE_STATE/log")" "apt-get update -qq frontend=noninteractive
$install b c -qq frontend=noninteractive
cmake --workflow --preset test"

run "demo needs the build list only" 0 "a" demo
expect calls "$(cat "$FAKE_STATE/log")" "apt-get update -qq frontend=noninteractive
$install b -qq frontend=noninteractive
cmake --workflow --preset demo"

run "an install that fails once is tried again" 0 "a b" test 'echo 1 >"$FAKE_STATE/failing-installs"'
expect status "$status" 3
expect installs "$(grep -c "^$install c" "$FAKE_STATE/log")" 2

run "an install that fails twice stops with apt-get's status" 0 "a b" test \
    'echo 2 >"$FAKE_STATE/failing-installs"'
expect status "$status" 100
expect workflow "$(grep -c ^cmake "$FAKE_STATE/log")" 0

run "not root: through sudo" 1000 "a b" test
expect status "$status" 3
expect "apt-get calls" "$(grep apt-get "$FAKE_STATE/log")" "sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
apt-get update -qq frontend=noninteractive
sudo env DEBIAN_FRONTEND=noninteractive $install c -qq
$install c -qq frontend=noninteractive"

for how in "sudo refuses" "no sudo"; do
    if [ "$how" = "no sudo" ]; then setup='mv "$fakes/sudo" "$fakes/off"'; else setup='touch "$FAKE_STATE/sudo-refuses"'; fi
    run "not root, $how: one line naming the command, exit 1" 1000 "a" test "$setup"
    expect status "$status" 1
    expect calls "$(cat "$FAKE_STATE/log")" ""
    expect "standard error" "$(cat "$FAKE_STATE/err")" \
        "zovek-dev: test needs packages this machine lacks; as root, run: apt-get update && $install b c"
done

run "no dpkg: names the packages, runs the workflow anyway" 0 "" test 'mv "$fakes/dpkg-query" "$fakes/off"'
expect status "$status" 3
expect calls "$(cat "$FAKE_STATE/log")" "cmake --workflow --preset test"
expect "standard error" "$(cat "$FAKE_STATE/err")" \
    "zovek-dev: no dpkg on this host; test needs these Debian packages or their like: a b c"

if ((failures)); then
    exit 1
fi
echo "zovek-dev: all cases passed"
