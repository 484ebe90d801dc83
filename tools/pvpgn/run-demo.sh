#!/usr/bin/env bash
# Starts a real PvPGN bnetd on a loopback address in a folder of its own, a few scripted users
# on it who come and go, go away, refuse messages and whisper the demo account, and Vorn logged
# in as demo/demo with those users on its roster. Everything goes when Vorn ends.
#   tools/pvpgn/run-demo.sh          (./setup.sh demo --pvpgn builds first and runs this)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VORN_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
vorn=$build/vorn
password=$build/tools/vorn-password/vorn-password
for program in "$vorn" "$password"; do
  if [ ! -x "$program" ]; then
    echo "run-demo: $program is not built" >&2
    exit 1
  fi
done
pvpgn=$("$root/tools/pvpgn/build.sh")

home=$(mktemp -d "${TMPDIR:-/tmp}/vorn-pvpgn-demo.XXXXXX")
server=$home/server
pids=()
bnetd_pid=
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$bnetd_pid" ]; then
    kill "$bnetd_pid" 2>/dev/null || true
    wait "$bnetd_pid" 2>/dev/null || true
  fi
  rm -rf "$home"
}
trap cleanup EXIT

# A loopback address that nothing answers on, outside the range the tests take theirs from.
address=
for _ in $(seq 50); do
  candidate=127.0.120.$((RANDOM % 254 + 1))
  if ! (exec 3<>"/dev/tcp/$candidate/6112") 2>/dev/null; then
    address=$candidate
    break
  fi
done
if [ -z "$address" ]; then
  echo "run-demo: no free loopback address for the server" >&2
  exit 1
fi

mkdir -p "$server/etc"
cp -R "$pvpgn/conf/." "$server/etc/"
for sub in users clans teams files lua reports chanlogs userlogs bnmail ladders status; do
  mkdir -p "$server/var/$sub"
done
: >"$server/etc/empty-supportfile.conf"
conf=$server/etc/bnetd.conf
sed -i -e "s|/usr/local/var/pvpgn|$server/var|g" -e "s|/usr/local/etc/pvpgn|$server/etc|g" "$conf"
set_key() {
  if grep -q "^[[:space:]]*$1[[:space:]]*=" "$conf"; then
    sed -i "s|^[[:space:]]*$1[[:space:]]*=.*|$1 = $2|" "$conf"
  else
    echo "$1 = $2" >>"$conf"
  fi
}
set_key servaddrs "\"$address:6112\""
set_key w3routeaddr "\"$address:6200\""
set_key track 0
set_key supportfile "\"$server/etc/empty-supportfile.conf\""
set_key shutdown_delay 0
set_key servername "\"Vorn Demo Realm\""

# name:password; the first is the person's own account, the rest are played below.
accounts=(demo:demo grubby:orc x-Moon-x:night Kelly-Jane:kj Zer0_Cool:hack Nightmare:never)
userid=1
for account in "${accounts[@]}"; do
  name=${account%%:*}
  secret=${account#*:}
  {
    echo "\"BNET\\\\acct\\\\username\"=\"$name\""
    echo "\"BNET\\\\acct\\\\userid\"=\"$userid\""
    "$pvpgn/bin/bnpass" "${secret,,}"
    echo "\"BNET\\\\auth\\\\botlogin\"=\"true\""
  } >"$server/var/users/${name,,}"
  userid=$((userid + 1))
done

"$pvpgn/bin/bnetd" -f -c "$conf" >"$server/bnetd.out" 2>&1 &
bnetd_pid=$!
for _ in $(seq 100); do
  if ! kill -0 "$bnetd_pid" 2>/dev/null; then
    echo "run-demo: bnetd ended at start:" >&2
    tail -n 20 "$server/var/bnetd.log" "$server/bnetd.out" >&2 || true
    exit 1
  fi
  if (exec 3<>"/dev/tcp/$address/6112") 2>/dev/null; then
    break
  fi
  sleep 0.2
done

# The server side on its own first: the demo account logs in, as Vorn is about to.
exec 3<>"/dev/tcp/$address/6112"
printf '\003' >&3
sleep 0.3
printf 'demo\r\n' >&3
sleep 0.3
printf 'demo\r\n' >&3
if timeout 5 grep -q -m1 '^2010 NAME demo' <&3; then
  echo "run-demo: demo/demo logs in to bnetd on $address:6112" >&2
else
  echo "run-demo: demo/demo could not log in; bnetd's log is $server/var/bnetd.log" >&2
fi
exec 3>&-

# One scripted user: logs in, now and then goes away or refuses messages and back, whispers
# the demo account, logs out for a while and comes back. The gaps keep far below the server's
# flood quota.
play() {
  local name=$1 secret=$2 fd drain= gap=
  local away=0 dnd=0
  local -a notes=("hi there" "are you around?" "game later?" "brb" "gg" "check the ladder")
  local -a reasons=("lunch" "afk a minute" "phone" "making tea")
  trap 'kill $drain $gap 2>/dev/null; exit 0' TERM
  nap() {
    sleep "$1" &
    gap=$!
    wait "$gap" || true
  }
  say() { printf '%s\r\n' "$1" >&"$fd" 2>/dev/null || true; }
  nap $((RANDOM % 8 + 2))
  while :; do
    if ! exec {fd}<>"/dev/tcp/$address/6112"; then
      nap 5
      continue
    fi
    cat <&"$fd" >/dev/null &
    drain=$!
    printf '\003' >&"$fd" 2>/dev/null || true
    nap 0.3
    say "$name"
    nap 0.3
    say "$secret"
    for _ in $(seq $((RANDOM % 5 + 3))); do
      nap $((RANDOM % 15 + 6))
      case $((RANDOM % 4)) in
        0)
          if ((away)); then say "/away"; else say "/away ${reasons[RANDOM % ${#reasons[@]}]}"; fi
          away=$((1 - away)) ;;
        1)
          if ((dnd)); then say "/dnd"; else say "/dnd busy now"; fi
          dnd=$((1 - dnd)) ;;
        *) say "/w demo ${notes[RANDOM % ${#notes[@]}]}" ;;
      esac
    done
    kill "$drain" 2>/dev/null || true
    wait "$drain" 2>/dev/null || true
    drain=
    exec {fd}>&-
    away=0
    dnd=0
    nap $((RANDOM % 20 + 10))
  done
}

for account in "${accounts[@]:1:4}"; do
  play "${account%%:*}" "${account#*:}" &
  pids+=($!)
done

{
  printf '[Settings]\nGateway=%s\nAnonymous=0\nUser=demo\nDialect=pvpgn\n\n[Users]\n' "$address"
  echo "Count=$((${#accounts[@]} - 1))"
  for i in $(seq 1 $((${#accounts[@]} - 1))); do
    echo "$((i - 1))=${accounts[i]%%:*}"
  done
} >"$home/Vorn.ini"
# The demo account's password, stored as the settings dialog would (the key is the build's).
"$password" "$home/Vorn.ini" demo

echo "run-demo: bnetd on $address:6112 (its folder $server), Vorn's home is $home" >&2
VORN_HOME="$home" "$vorn"
