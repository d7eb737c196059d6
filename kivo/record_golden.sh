#!/usr/bin/env bash
# Records the golden files of the nine cases from the tool as built:
# tests/golden/kivo/<case>.exitcode for each case and list_empty.stdout.
# Each run gets a fresh home with an empty .claude/kivory, as the cases do.
# Usage: kivo/record_golden.sh [path/to/kivo.exe]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
tool="${1:-$root/target/debug/kivo.exe}"
out="$root/tests/golden/kivo"
mkdir -p "$out"

# record NAME COMMAND...: runs COMMAND in a fresh home, keeps its exit code
# (and, for list_empty, its stdout).
record() {
  local name="$1"
  shift
  local home
  home="$(mktemp -d)"
  mkdir -p "$home/.claude/kivory"
  local status=0
  HOME="$home" "$@" >"$home/stdout" 2>/dev/null </dev/null || status=$?
  echo "$status" >"$out/$name.exitcode"
  if [ "$name" = list_empty ]; then cp "$home/stdout" "$out/list_empty.stdout"; fi
  rm -rf "$home"
}

deliver_to_recvr() {
  "$tool" setup recvr 2>/dev/null
  echo 'hello world' | "$tool" deliver recvr senderid
}

record cleanup_session_empty "$tool" cleanup-session
record deliver deliver_to_recvr
record deliver_no_target bash -c "echo 'msg' | '$tool' deliver nosuchid fromid"
record list_empty "$tool" list
record session_resume_empty "$tool" session-resume
record setup "$tool" setup testid
record stop_all "$tool" stop --all
record stop_nonexistent "$tool" stop nosuchid
record unknown_cmd "$tool" foobar
