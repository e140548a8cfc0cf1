#!/usr/bin/env bash
# Prints how many test processes to run at once: the processors this process may run on
# (`nproc`, which follows the affinity mask), capped by the control group's processor
# quota where one is set (a container given 2 processors on a larger host sees all of the
# host's in its affinity mask, but is throttled to its quota).
#
#   ctest -j "$(bash scripts/jobs.sh)" ...
set -euo pipefail
jobs=$(nproc)
quota=""
period=""
# cgroup v2: this process's group (a line "0::/path"), or the namespace's root.
if [[ -r /proc/self/cgroup ]]; then
  group=$(sed -n 's/^0:://p' /proc/self/cgroup | head -n 1)
  for dir in "/sys/fs/cgroup$group" /sys/fs/cgroup; do
    if [[ -r "$dir/cpu.max" ]]; then
      read -r quota period < "$dir/cpu.max" || true
      break
    fi
  done
fi
# cgroup v1: the cpu controller's completely-fair-scheduler quota ("-1" when unlimited).
if [[ -z "$quota" && -r /proc/self/cgroup ]]; then
  group=$(sed -n 's/^[0-9]*:\([^:]*,\)\{0,1\}cpu\(,[^:]*\)\{0,1\}://p' /proc/self/cgroup | head -n 1)
  for dir in "/sys/fs/cgroup/cpu$group" /sys/fs/cgroup/cpu; do
    if [[ -r "$dir/cpu.cfs_quota_us" && -r "$dir/cpu.cfs_period_us" ]]; then
      quota=$(cat "$dir/cpu.cfs_quota_us")
      period=$(cat "$dir/cpu.cfs_period_us")
      break
    fi
  done
fi
if [[ "$quota" =~ ^[0-9]+$ && "$period" =~ ^[0-9]+$ && "$quota" -gt 0 && "$period" -gt 0 ]]; then
  allowed=$(( (quota + period - 1) / period ))
  (( allowed < jobs )) && jobs=$allowed
fi
echo "$jobs"
