#!/usr/bin/env bash
# ORBIQ_Client_Start end to end for the sanitizer build: its whole start-up
# on a virtual X display, a registry and program folders of the run's own,
# up to the start of the client, which is the launcher's test stub under the
# client's name; the network meter is a stub too and shows a window. The
# client is then told to end, and the launcher closes the meter's window and
# ends itself.
#
#   scripts/e2e-launcher.sh [BUILD_DIR]      (default build-asan)
#
# The launcher and the stubs write their AddressSanitizer and UBSan reports
# (leaks included) into the run's folder; the run fails on any report, on a
# client that was not started, or on a launcher that did not end with 0.
set -euo pipefail
source "$(dirname "$0")/e2e-common.sh"
e2e_setup "$0" 1280x1024x24 "$@"
e2e_start launcher

# The registry: English, the network meter started with the client.
export ZEM_REGISTRY_DIR=$RUN/registry
mkdir -p "$ZEM_REGISTRY_DIR" "$RUN/app" "$RUN/pf/NetMeter" "$RUN/sys" "$RUN/win"
cp "$BIN/launcher_stub_v3" "$RUN/app/ZEM-C2"
cp "$BIN/launcher_stub_v3" "$RUN/pf/NetMeter/NetMeter"
{
  "$BIN/platform_reg_helper" dword 'SOFTWARE\KESTRO\Common\1.0' language 0 &&
    "$BIN/platform_reg_helper" set 'Software\Vuzadi_Zavevi_Zideduz' chkNetMeterAutomaticStart vbChecked &&
    "$BIN/platform_reg_helper" set 'Software\Vuzadi_Zavevi_Zideduz' chkDisableCtrlS vbChecked
} >"$RUN/seed.log" 2>&1 || e2e_fail "the registry seed failed"

export ZEM_LAUNCHER_APP_DIR=$RUN/app ZEM_LAUNCHER_PF_DIR=$RUN/pf ZEM_LAUNCHER_SYS_DIR=$RUN/sys
export ZEM_LAUNCHER_REGASM=$RUN/win/RegAsm
export ZEM_STUB_LOG=$RUN/stub.log ZEM_STUB_MODE=exit
export ZEM_STUB_RELEASE=$RUN/client-may-end ZEM_STUB_MODE_NetMeter=x11window ZEM_STUB_TITLE=NetMeter
# The client's stub waits for the release file (a name with a hyphen, so
# through env).
env "ZEM_STUB_MODE_ZEM-C2=file" "$BIN/ORBIQ_Client_Start" >"$RUN/launcher.log" 2>&1 &
LAUNCHER=$!

echo "e2e: waiting for the client's start"
wait_for_line "$RUN/stub.log" "^ZEM-C2" 120 || e2e_fail "the client was not started (log: $(tail -5 "$RUN/launcher.log"))"
wait_for_line "$RUN/stub.log" "^NetMeter" 60 || e2e_fail "the network meter was not started"
end=$((SECONDS + 30))
while [ $SECONDS -lt $end ] && ! xdotool search --name '^NetMeter$' >/dev/null 2>&1; do
  sleep 0.2
done
sleep 2
kill -0 "$LAUNCHER" 2>/dev/null || e2e_fail "the launcher ended while the client ran"
echo "e2e: the client ends"
echo go >"$ZEM_STUB_RELEASE"
wait_for_exit "$LAUNCHER" 120 || e2e_fail "the launcher did not end"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the launcher ended with status $E2E_STATUS (log: $(tail -5 "$RUN/launcher.log"))"
wait_for_line "$RUN/stub.log" "^NetMeter[|]closed$" 30 || e2e_fail "the meter's window was not closed"
e2e_finish
