#!/usr/bin/env bash
# Fake tool: prints the number of each descriptor it was started with, one
# per line. The listing runs in a fresh shell so that the descriptor bash
# keeps on this script is gone, and the one used to read the listing is
# closed again by the time each entry is checked.
exec bash -c 'for fd in /proc/$$/fd/*; do [ -e "$fd" ] && echo "${fd##*/}"; done; true'
