#!/usr/bin/env bash
# Runs a command under a private X display and a private session bus, as the
# desktop tests need (the program is single-instance per session bus).
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- "$@"
