#!/usr/bin/env bash
# Runs a command under a private X display as the
# desktop tests need (each program gets its own session bus from the harness).
set -euo pipefail
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
