#!/usr/bin/env bash
# Checks the link order of the static libraries: each archive may need symbols of the archives before
# it in the list (lowest first), never one defined only by an archive after it. A symbol defined by no
# archive of the list comes from the system and is not ours to order.
#   check-layers.sh ARCHIVE...      exit 0 when the order holds, 1 with the offending symbols listed
set -euo pipefail
NM="${NM:-nm}"
if [ "$#" -lt 2 ]; then
    echo "usage: $0 ARCHIVE ARCHIVE..." >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

archives=("$@")
for i in "${!archives[@]}"; do
    # POSIX output: "name type ..."; member headers ("lib.a[file.o]:") and blank lines are skipped.
    "$NM" -g -P --defined-only "${archives[$i]}" | awk 'NF >= 2 && $1 !~ /:$/ {print $1}' | sort -u > "$work/def$i"
    "$NM" -g -P --undefined-only "${archives[$i]}" | awk 'NF >= 2 && $1 !~ /:$/ {print $1}' | sort -u \
        | comm -23 - "$work/def$i" > "$work/undef$i"
done

failed=0
below="$work/below"
: > "$below"
for i in "${!archives[@]}"; do
    sort -u "$below" "$work/def$i" -o "$below"
    above="$work/above"
    : > "$above"
    for j in "${!archives[@]}"; do
        if [ "$j" -gt "$i" ]; then cat "$work/def$j" >> "$above"; fi
    done
    sort -u "$above" -o "$above"
    # Needed, not defined here or below, defined above: an upward dependency.
    comm -23 "$work/undef$i" "$below" | comm -12 - "$above" > "$work/up$i"
    if [ -s "$work/up$i" ]; then
        failed=1
        echo "$(basename "${archives[$i]}") needs symbols defined only in a library above it:"
        while read -r symbol; do
            owner=""
            for j in "${!archives[@]}"; do
                if [ "$j" -gt "$i" ] && grep -qxF "$symbol" "$work/def$j"; then
                    owner="$(basename "${archives[$j]}")"
                    break
                fi
            done
            echo "  $(echo "$symbol" | c++filt)  (in $owner)"
        done < "$work/up$i"
    fi
done
if [ "$failed" -eq 0 ]; then
    echo "layering: ${#archives[@]} libraries, no upward dependency"
fi
exit "$failed"
