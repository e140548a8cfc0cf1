# Shared by the layer checkers: compares the violations a checker found with an optional
# allow-list file (one violation per line, as the checker prints it; blank lines and
# "#" comments ignored). A violation not on the list fails, and so does a list entry that
# no longer occurs, so a list only shrinks.
#
# usage (sourced): judge_violations ALLOW_FILE KEY_MODE NEW_LABEL KNOWN_LABEL VIOLATION...
#   KEY_MODE "reason": a violation's trailing " (reason)" is not part of its key; "whole":
#   the whole line is the key. Sets judged_failures to 0 or 1.
judge_violations() {
  local allow_file=$1 key_mode=$2 new_label=$3 known_label=$4
  shift 4
  local -a known=() keys=()
  local entry v k found
  if [[ -n "$allow_file" ]]; then
    while IFS= read -r entry; do
      [[ -z "$entry" || "$entry" == \#* ]] && continue
      known+=("$entry")
    done < "$allow_file"
  fi
  for v in "$@"; do
    if [[ $key_mode == reason ]]; then keys+=("${v% (*}"); else keys+=("$v"); fi
  done
  judged_failures=0
  local i=0
  for v in "$@"; do
    found=0
    for k in "${known[@]}"; do [[ "${keys[$i]}" == "$k" ]] && { found=1; break; }; done
    if [[ $found -eq 1 ]]; then
      echo "$known_label: $v"
    else
      echo "$new_label: $v"
      judged_failures=1
    fi
    i=$((i + 1))
  done
  for k in "${known[@]}"; do
    found=0
    for v in "${keys[@]}"; do [[ "$v" == "$k" ]] && { found=1; break; }; done
    if [[ $found -eq 0 ]]; then
      echo "stale entry in $allow_file (no longer a violation, remove it): $k"
      judged_failures=1
    fi
  done
}
