#!/usr/bin/env bash
# Deliberately not executable: starting it must fail.
exit 0
