#!/usr/bin/env bash
# Loads a VST 2 deliverable in real Linux hosts, headless: Ardour's plug-in scanner, Qtractor's
# scanner, and a whole Ardour session (dummy audio backend) that inserts the plug-in after a test
# signal, sets parameters, reads the latency, exports through it, saves, reloads and reads back.
#
# usage: realhost.sh PLUGIN.so NAME INPUTS OUTPUTS LATENCY SETS
#   NAME      the effect name the plug-in reports; INPUTS/OUTPUTS its largest channel counts
#   LATENCY   the latency Ardour must read; SETS "index=value,..." in normalised values
set -euo pipefail
plugin=$1 name=$2 inputs=$3 outputs=$4 latency=$5 sets=$6
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The hosts keep caches keyed by file time: give them a private cache and a copy a minute old.
mkdir -p "$work/vst" "$work/cache" "$work/config" "$work/data/scripts" "$work/export"
cp "$plugin" "$work/vst/"
module="$work/vst/$(basename "$plugin")"
touch -d '-1 minute' "$module"
cp "$here/signal.lua" "$work/data/scripts/solvane_signal.lua"
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" HOME="$work"

echo "== Ardour's VST scanner"
scan=$(LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst-scanner -f -v "$module" 2>&1) || true
echo "$scan" | grep -E "Found Plugin|VST2Info" || true
echo "$scan" | grep -q "Found Plugin: '.*' $name\$" || fail "Ardour's scanner did not find $name"
echo "$scan" | grep -q "n_inputs=\"$inputs\" n_outputs=\"$outputs\"" || fail "Ardour's scanner saw other channel counts"

echo "== Qtractor's scanner"
qscan=$(echo "VST2:$module" | QT_QPA_PLATFORM=offscreen /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan 2>&1) || true
echo "$qscan"
echo "$qscan" | grep -q "^VST|$name|$inputs:$outputs|" || fail "Qtractor's scanner did not list $name with $inputs:$outputs"

session() { # mode
  SOLVANE_MODE=$1 SOLVANE_SESSION_DIR="$work/session" SOLVANE_PLUGIN="$name" SOLVANE_EXPORT_DIR="$work/export" \
  SOLVANE_SETS="$sets" LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH="$work/data:/usr/share/ardour7" \
  ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH=/usr/lib/ardour7 VAMP_PATH=/usr/lib/ardour7/vamp \
  LXVST_PATH="$work/vst" timeout 300 /usr/lib/ardour7/luasession "$here/session.lua" 2>&1 |
    grep -E "^(PARAM|VALUE|LATENCY|EXPORT|ERROR|DONE)" || true
}

# Ardour's headless session runner sometimes corrupts its heap while it exports: the process then
# aborts when the exporter is freed, after the export or in close_session. It does so with no plug-in
# and no test signal in the session too, one run in eight on an idle machine and more under load, and
# more often still when one process exports twice. So each run exports once, and a run that stops
# early is tried again, up to eight times; each early stop is shown.
session_retrying() { # mode
  local out=""
  for attempt in 1 2 3 4 5 6 7 8; do
    [ "$1" = create ] && rm -rf "$work/session" "$work/export"/*
    out=$(session "$1")
    echo "$out" | grep -q "^DONE" && break
    echo "(Ardour stopped early in run $attempt of '$1'; trying again)" >&2
  done
  echo "$out"
}

echo "== Ardour session: create, set, export, save"
first=$(session_retrying create)
echo "$first"
echo "$first" | grep -q "^ERROR" && fail "the session reported an error"
echo "$first" | grep -q "^DONE" || fail "Ardour stopped before the session was saved"
echo "$first" | grep -q "^PARAM" || fail "Ardour listed no parameters"
echo "$first" | grep -q "^LATENCY	$latency\$" || fail "Ardour read another latency than $latency"
echo "== Ardour session: reload and read back"
second=$(session_retrying reload)
echo "$second"
echo "$second" | grep -q "^ERROR" && fail "the reloaded session reported an error"
echo "$second" | grep -q "^DONE" || fail "Ardour stopped while reloading the session"
[ "$(echo "$first" | grep '^VALUE')" = "$(echo "$second" | grep '^VALUE')" ] || fail "parameters changed across save and reload"
echo "$second" | grep -q "^LATENCY	$latency\$" || fail "the reloaded plug-in reports another latency"
for file in wet dry; do
  [ -s "$work/export/$file.wav" ] || fail "no $file export"
done
wet=$(sox "$work/export/wet.wav" -n stat 2>&1)
rms=$(echo "$wet" | awk '/RMS     amplitude/ {print $3}')
echo "wet RMS $rms"
echo "$wet" | grep -qiE "nan|inf" && fail "the export holds non-finite samples"
awk -v r="$rms" 'BEGIN { exit !(r > 0.001) }' || fail "the export through the plug-in is silent"
diff=$(sox -m -v 1 "$work/export/wet.wav" -v -1 "$work/export/dry.wav" -n stat 2>&1 | awk '/RMS     amplitude/ {print $3}')
echo "RMS of wet minus dry $diff"
awk -v r="$diff" 'BEGIN { exit !(r > 0.001) }' || fail "the plug-in does not change the signal"
echo "real hosts: 1 passed, 0 failed"
