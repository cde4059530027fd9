#!/usr/bin/env bash
# Checks the link order of the static libraries: each archive may need symbols of the archives before
# it in the list (lowest first), never one defined only by an archive after it. A symbol defined by no
# archive of the list comes from the system and is not ours to order. With --folders it also checks
# the sources: a file of a folder includes no header of a folder after it in FOLDERS (lowest first);
# the files named in ABOVE (relative to SRC, the program's own and those of the library that knows
# every module) sit above every folder.
#   check-layers.sh [--folders SRC "FOLDERS" "ABOVE"] ARCHIVE...
#                                   exit 0 when the order holds, 1 with the offenders listed
set -euo pipefail
NM="${NM:-nm}"
folders_src=""
if [ "${1:-}" = "--folders" ] && [ "$#" -ge 4 ]; then
    folders_src="$2"
    read -r -a folders <<<"$3"
    read -r -a above <<<"$4"
    shift 4
fi
if [ "$#" -lt 2 ]; then
    echo "usage: $0 [--folders SRC \"FOLDERS\" \"ABOVE\"] ARCHIVE ARCHIVE..." >&2
    exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failed=0
if [ -n "$folders_src" ]; then
    for i in "${!folders[@]}"; do
        for file in "$folders_src/${folders[$i]}"/*.cpp "$folders_src/${folders[$i]}"/*.h; do
            [ -e "$file" ] || continue
            name="${folders[$i]}/$(basename "$file")"
            skip=0
            for top in "${above[@]}"; do
                if [ "$top" = "$name" ]; then skip=1; fi
            done
            [ "$skip" -eq 0 ] || continue
            for j in "${!folders[@]}"; do
                [ "$j" -gt "$i" ] || continue
                if grep -nE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"${folders[$j]}/" "$file" > "$work/includes"; then
                    failed=1
                    while read -r line; do
                        echo "$name includes a header of ${folders[$j]}, a folder above it: line $line"
                    done < "$work/includes"
                fi
            done
        done
    done
fi

archives=("$@")
for i in "${!archives[@]}"; do
    # POSIX output: "name type ..."; member headers ("lib.a[file.o]:") and blank lines are skipped.
    "$NM" -g -P --defined-only "${archives[$i]}" | awk 'NF >= 2 && $1 !~ /:$/ {print $1}' | sort -u > "$work/def$i"
    "$NM" -g -P --undefined-only "${archives[$i]}" | awk 'NF >= 2 && $1 !~ /:$/ {print $1}' | sort -u \
        | comm -23 - "$work/def$i" > "$work/undef$i"
done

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
    echo "layering: ${#archives[@]} libraries${folders_src:+ and ${#folders[@]} source folders}, no upward dependency"
fi
exit "$failed"
