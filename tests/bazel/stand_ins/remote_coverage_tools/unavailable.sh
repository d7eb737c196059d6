#!/bin/sh
echo "coverage tools are not available in this workspace" >&2
exit 1
